#include "platform/toolkit/imaging_helper.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>

#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "emulator/gfx/decode_cache.h"
#include "emulator/gfx/decoders.h"
#include "emulator/gfx/resampler.h"
#include "emulator/toolkit/imaging/imaging_helper_impl.h"
#include "emulator/toolkit/imaging/picture_failures.h"

namespace {

// A rectangle costs what shows of it, so its sides may run far past any surface.
constexpr int64_t kMaxDrawSide = int64_t{1} << 30;
constexpr int64_t kMaxKeptPixels = 4 * 1024 * 1024;

// A probe of an unchanged file is answered from what the last one found; refusals are not
// kept (they are rare, and cheap to find again).
bool Probe(std::u16string_view path, emu::BoundedFileReader& file, emu::ImageInfo* info) {
    emu::DecodeCache& cache = emu::DecodeCache::Instance();
    const std::u16string key(path);
    if (cache.FindProbe(key, file.Stamp(), info)) return true;
    if (!emu::ProbeImage(file, info)) return false;
    cache.KeepProbe(key, file.Stamp(), *info);
    return true;
}

}  // namespace

int ImagingHelperImpl::Load(LPCWSTR path, bool orient, bool deferred, bool thumbnails) {
    Unload();
    std::u16string_view text = emu::TextOf(path);
    if (text.empty()) return 0;
    emu::BoundedFileReader file;
    if (!file.Open(text) || !Probe(text, file, &m_info)) {
        emu::NotePictureLoad(text, false);
        return 0;
    }
    if (!orient) m_info.orientation = 1;
    m_path = text;
    m_stamp = file.Stamp();
    m_orient = orient;
    m_thumbnails = thumbnails;
    emu::UprightSize(m_info.orientation, m_info.width, m_info.height, &m_width, &m_height);
    m_loaded = true;
    if (!deferred && !FullSurface()) {
        Unload();
        emu::NotePictureLoad(text, false);
        return 0;
    }
    emu::NotePictureLoad(text, true);
    return 1;
}

void ImagingHelperImpl::Unload() {
    m_loaded = false;
    m_path.clear();
    m_stamp = emu::FileStamp();
    m_info = emu::ImageInfo();
    m_width = m_height = 0;
    m_full.reset();
    m_kept.Resize(0, 0);
}

bool ImagingHelperImpl::OpenCurrent(emu::BoundedFileReader* file) {
    if (!file->Open(m_path)) return false;
    if (file->Stamp() == m_stamp) return true;
    // Changed since the load: decoded as it now is.
    emu::ImageInfo info;
    if (!Probe(m_path, *file, &info)) return false;
    if (!m_orient) info.orientation = 1;
    m_info = info;
    m_stamp = file->Stamp();
    emu::UprightSize(m_info.orientation, m_info.width, m_info.height, &m_width, &m_height);
    return true;
}

std::shared_ptr<const Surface> ImagingHelperImpl::Decoded(emu::BoundedFileReader& file, int tw,
                                                          int th, bool allowThumbnail) {
    m_lastError.clear();
    const emu::ImageInfo& i = m_info;
    bool thumbnail = false;
    if (allowThumbnail && tw > 0 && th > 0 && i.thumbnailLength > 0 &&
        i.thumbnailWidth >= tw && i.thumbnailHeight >= th) {
        // Same proportions within one thumbnail pixel, else it is cropped or letterboxed.
        const int64_t cross = static_cast<int64_t>(i.thumbnailWidth) * i.height -
                              static_cast<int64_t>(i.thumbnailHeight) * i.width;
        thumbnail = std::llabs(cross) <= std::max(i.width, i.height);
    }
    emu::DecodeCache& cache = emu::DecodeCache::Instance();
    const emu::DecodeKey key{m_path, file.Stamp(), tw, th, thumbnail};
    if (std::shared_ptr<const Surface> kept = cache.Find(key)) return kept;
    auto out = std::make_shared<Surface>();
    bool ok = false;
    if (thumbnail) {
        emu::SliceSource bytes(file, i.thumbnailOffset, i.thumbnailLength);
        ok = emu::DecodeJpeg(bytes, tw, th, out.get(), &m_lastError);
    }
    if (!ok) ok = emu::DecodeImage(file, i, tw, th, out.get(), &m_lastError);
    if (!ok) return nullptr;
    cache.Keep(key, out);
    return out;
}

int ImagingHelperImpl::Draw(HDC hdc, const RECT* rect, bool blend, bool keep) {
    if (!m_loaded || !hdc || !rect || hdc->IsEmpty()) return 0;
    const int64_t w64 = int64_t{rect->right} - rect->left, h64 = int64_t{rect->bottom} - rect->top;
    if (w64 <= 0 || h64 <= 0 || w64 > kMaxDrawSide || h64 > kMaxDrawSide) return 0;
    const int dw = static_cast<int>(w64), dh = static_cast<int>(h64);
    // What of the rectangle shows: a rectangle larger than the surface costs only that.
    const RECT clip = hdc->Clip();
    const RECT shown = {std::max(clip.left, rect->left), std::max(clip.top, rect->top),
                        std::min(clip.right, rect->right), std::min(clip.bottom, rect->bottom)};
    if (shown.left >= shown.right || shown.top >= shown.bottom) return 0;
    if (m_full) return emu::DrawScaled(*hdc, *rect, *m_full, 1, blend) ? 1 : 0;
    // The part kept for a following Draw: the whole scaled picture when it is of modest size
    // and no larger than the surface (a list repainting its thumbnails, however clipped);
    // otherwise only what shows now.
    const RECT needed = {shown.left - rect->left, shown.top - rect->top, shown.right - rect->left,
                         shown.bottom - rect->top};
    const bool whole = w64 * h64 <= kMaxKeptPixels && dw <= hdc->Width() && dh <= hdc->Height();
    const RECT part = whole ? RECT{0, 0, dw, dh} : needed;
    keep = keep && int64_t{part.right - part.left} * (part.bottom - part.top) <= kMaxKeptPixels;

    emu::FileStamp now;
    if (!m_kept.IsEmpty() && m_keptW == dw && m_keptH == dh && m_keptPart.left <= needed.left &&
        m_keptPart.top <= needed.top && m_keptPart.right >= needed.right &&
        m_keptPart.bottom >= needed.bottom && emu::BoundedFileReader::StampOf(m_path, &now) &&
        now == m_keptStamp) {
        int drawn = DrawKept(hdc, rect, blend);
        if (!keep) m_kept.Resize(0, 0);
        return drawn;
    }
    m_kept.Resize(0, 0);

    std::shared_ptr<const Surface> decoded;
    {
        emu::BoundedFileReader file;
        if (!OpenCurrent(&file)) return 0;
        const bool swap = m_info.orientation >= 5;
        decoded = Decoded(file, swap ? dh : dw, swap ? dw : dh, m_thumbnails);
        if (!decoded) return 0;
    }  // the file is closed before resampling
    if (!keep) return emu::DrawScaled(*hdc, *rect, *decoded, m_info.orientation, blend) ? 1 : 0;
    // The kept part at its own origin: the whole rectangle drawn shifted, clipped to it.
    const RECT shifted = {-part.left, -part.top, dw - part.left,
                          dh - part.top};
    if (!m_kept.Resize(part.right - part.left, part.bottom - part.top) ||
        !emu::DrawScaled(m_kept, shifted, *decoded, m_info.orientation, false))
        return 0;
    m_keptStamp = m_stamp;
    m_keptW = dw;
    m_keptH = dh;
    m_keptPart = part;
    return DrawKept(hdc, rect, blend);
}

int ImagingHelperImpl::DrawKept(HDC hdc, const RECT* rect, bool blend) {
    const RECT at = {rect->left + m_keptPart.left, rect->top + m_keptPart.top,
                     rect->left + m_keptPart.right, rect->top + m_keptPart.bottom};
    return emu::DrawScaled(*hdc, at, m_kept, 1, blend) ? 1 : 0;
}

Surface* ImagingHelperImpl::FullSurface() {
    if (!m_loaded) return nullptr;
    if (m_full) return m_full.get();
    std::shared_ptr<const Surface> decoded;
    {
        emu::BoundedFileReader file;
        if (!OpenCurrent(&file) || !(decoded = Decoded(file, 0, 0, false))) return nullptr;
    }
    // A copy: the caller draws on it, and the kept pixels stay clean for the next load.
    auto full = std::make_unique<Surface>();
    if (m_info.orientation == 1) {
        if (!emu::CopySurface(*decoded, full.get())) return nullptr;
    } else {
        int uw, uh;
        emu::UprightSize(m_info.orientation, decoded->Width(), decoded->Height(), &uw, &uh);
        if (!full->Resize(uw, uh) ||
            !emu::DrawScaled(*full, {0, 0, uw, uh}, *decoded, m_info.orientation, false))
            return nullptr;
    }
    // The decoder's size is the truth (a file may lie in its headers about nothing else).
    m_width = full->Width();
    m_height = full->Height();
    m_kept.Resize(0, 0);
    m_full = std::move(full);
    return m_full.get();
}

// Nothing thrown inside (an allocation failing) crosses into the system.
ImagingHelper::ImagingHelper() : m_impl(new (std::nothrow) ImagingHelperImpl) {}
ImagingHelper::~ImagingHelper() { delete m_impl; }

int ImagingHelper::LoadImageW(LPCWSTR path, bool orient, bool deferred, bool thumbnails) {
    if (!m_impl) return 0;
    try {
        return m_impl->Load(path, orient, deferred, thumbnails);
    } catch (...) {
        m_impl->Unload();
        return 0;
    }
}
void ImagingHelper::UnloadImage() {
    if (m_impl) m_impl->Unload();
}
int ImagingHelper::GetImageWidth() { return m_impl ? m_impl->Width() : 0; }
int ImagingHelper::GetImageHeight() { return m_impl ? m_impl->Height() : 0; }
int ImagingHelper::Draw(HDC hdc, RECT* rect, bool blend, bool keep) {
    if (!m_impl) return 0;
    try {
        return m_impl->Draw(hdc, rect, blend, keep);
    } catch (...) {
        return 0;
    }
}
HDC ImagingHelper::GetDC() {
    if (!m_impl) return nullptr;
    try {
        return m_impl->FullSurface();
    } catch (...) {
        return nullptr;
    }
}
