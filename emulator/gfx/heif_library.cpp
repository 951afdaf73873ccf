/*
 * Binds libheif at run time and opens HEIF sources with it. Heif() hands out one table of function
 * pointers, filled by Load on the first call, or null if the library or one of its functions is
 * missing. OpenHeif uses the table to create a context that reads through HeifSourceReader's
 * callbacks, so the reader must outlive the context. HeifBitsPerPixel supplies the pixel cost that
 * callers check against the decode budget.
 */
#include "emulator/gfx/heif_library.h"

#include <dlfcn.h>

#include <cmath>

#include "emulator/gfx/image_limits.h"

namespace emu {
namespace {

// F is deduced from the table's field, so the pointer is cast to exactly that field's type.
template <typename F>
bool Bind(void* lib, const char* name, F* fn) {
    *fn = reinterpret_cast<F>(dlsym(lib, name));
    return *fn != nullptr;
}

const HeifLibrary* Load() {
    // RTLD_NOW makes unresolved symbols fail here, as a null, instead of at some later call.
    void* lib = dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    // Static, because the returned pointer is used long after this call. Binding stops at the
    // first missing name, and the partly filled table is then never handed out.
    static HeifLibrary h;
    const bool ok =
        Bind(lib, "heif_check_filetype", &h.check_filetype) &&
        Bind(lib, "heif_have_decoder_for_format", &h.have_decoder_for_format) &&
        Bind(lib, "heif_context_alloc", &h.context_alloc) &&
        Bind(lib, "heif_context_free", &h.context_free) &&
        Bind(lib, "heif_context_read_from_reader", &h.context_read_from_reader) &&
        Bind(lib, "heif_context_set_maximum_image_size_limit",
             &h.context_set_maximum_image_size_limit) &&
        Bind(lib, "heif_context_get_primary_image_handle", &h.context_get_primary_image_handle) &&
        Bind(lib, "heif_image_handle_get_width", &h.image_handle_get_width) &&
        Bind(lib, "heif_image_handle_get_height", &h.image_handle_get_height) &&
        Bind(lib, "heif_image_handle_has_alpha_channel", &h.image_handle_has_alpha_channel) &&
        Bind(lib, "heif_image_handle_get_luma_bits_per_pixel",
             &h.image_handle_get_luma_bits_per_pixel) &&
        Bind(lib, "heif_image_handle_release", &h.image_handle_release) &&
        Bind(lib, "heif_decoding_options_alloc", &h.decoding_options_alloc) &&
        Bind(lib, "heif_decoding_options_free", &h.decoding_options_free) &&
        Bind(lib, "heif_decode_image", &h.decode_image) &&
        Bind(lib, "heif_image_get_width", &h.image_get_width) &&
        Bind(lib, "heif_image_get_height", &h.image_get_height) &&
        Bind(lib, "heif_image_get_plane_readonly", &h.image_get_plane_readonly) &&
        Bind(lib, "heif_image_get_bits_per_pixel", &h.image_get_bits_per_pixel) &&
        Bind(lib, "heif_image_get_bits_per_pixel_range", &h.image_get_bits_per_pixel_range) &&
        Bind(lib, "heif_image_release", &h.image_release);
    // The library stays loaded for the process's life once any of it was used.
    return ok ? &h : nullptr;
}

}  // namespace

// The fields are positional: version, get position, read, seek, wait for size. The lambdas capture
// nothing, so they convert to C function pointers, and their state arrives through u.
const heif_reader HeifSourceReader::kReader = {
    1,
    [](void* u) -> int64_t { return static_cast<HeifSourceReader*>(u)->position; },
    [](void* data, size_t size, void* u) -> int {
        auto* r = static_cast<HeifSourceReader*>(u);
        // A read is all or nothing: the position moves only after every byte has arrived.
        if (r->position < 0 || !r->source.ReadExact(static_cast<uint64_t>(r->position), data, size))
            return 1;
        r->position += static_cast<int64_t>(size);
        return 0;
    },
    [](int64_t position, void* u) -> int {
        auto* r = static_cast<HeifSourceReader*>(u);
        // Seeking to the very end is allowed; one byte further is refused.
        if (position < 0 || static_cast<uint64_t>(position) > r->source.Size()) return 1;
        r->position = position;
        return 0;
    },
    [](int64_t target, void* u) -> heif_reader_grow_status {
        auto* r = static_cast<HeifSourceReader*>(u);
        // The source's size is final, so there is no waiting: with 1000 bytes, target 1000 is
        // reached and 1001 is beyond the end.
        return target >= 0 && static_cast<uint64_t>(target) <= r->source.Size()
                   ? heif_reader_grow_status_size_reached
                   : heif_reader_grow_status_size_beyond_eof;
    },
};

heif_context* OpenHeif(const HeifLibrary& heif, HeifSourceReader* reader) {
    // The caller frees the returned context; on failure it is freed here. The size limit is set
    // before reading so that it already holds while the file is parsed. At 4 bytes a pixel, a
    // budget of 64 MiB, for example, would give a side of 4096.
    heif_context* ctx = heif.context_alloc();
    if (!ctx) return nullptr;
    // libheif's limit is a square side: the image it decodes must fit the budget.
    heif.context_set_maximum_image_size_limit(
        ctx, static_cast<int>(std::sqrt(static_cast<double>(kDecodeBudgetBytes / 4))));
    if (heif.context_read_from_reader(ctx, &HeifSourceReader::kReader, reader, nullptr).code !=
        heif_error_Ok) {
        heif.context_free(ctx);
        return nullptr;
    }
    return ctx;
}

// Samples deeper than 8 bits count as 16: 10-bit with alpha gives 64, 8-bit opaque gives 24.
int HeifBitsPerPixel(const HeifLibrary& heif, const heif_image_handle* handle) {
    const int samples = heif.image_handle_has_alpha_channel(handle) ? 4 : 3;
    return samples * (heif.image_handle_get_luma_bits_per_pixel(handle) > 8 ? 16 : 8);
}

const HeifLibrary* Heif() {
    // Initialised once, even with several threads calling. A null is kept too, so a failed load is
    // not tried again.
    static const HeifLibrary* library = Load();
    return library;
}

}  // namespace emu
