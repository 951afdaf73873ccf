#include "emulator/toolkit/imaging/heif_library.h"

#include <dlfcn.h>

namespace emu {
namespace {

template <typename F>
bool Bind(void* lib, const char* name, F* fn) {
    *fn = reinterpret_cast<F>(dlsym(lib, name));
    return *fn != nullptr;
}

const HeifLibrary* Load() {
    void* lib = dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static HeifLibrary h;
    const bool ok =
        Bind(lib, "heif_check_filetype", &h.check_filetype) &&
        Bind(lib, "heif_have_decoder_for_format", &h.have_decoder_for_format) &&
        Bind(lib, "heif_context_alloc", &h.context_alloc) &&
        Bind(lib, "heif_context_free", &h.context_free) &&
        Bind(lib, "heif_context_read_from_memory_without_copy",
             &h.context_read_from_memory_without_copy) &&
        Bind(lib, "heif_context_get_primary_image_handle", &h.context_get_primary_image_handle) &&
        Bind(lib, "heif_image_handle_get_width", &h.image_handle_get_width) &&
        Bind(lib, "heif_image_handle_get_height", &h.image_handle_get_height) &&
        Bind(lib, "heif_image_handle_has_alpha_channel", &h.image_handle_has_alpha_channel) &&
        Bind(lib, "heif_image_handle_release", &h.image_handle_release) &&
        Bind(lib, "heif_decoding_options_alloc", &h.decoding_options_alloc) &&
        Bind(lib, "heif_decoding_options_free", &h.decoding_options_free) &&
        Bind(lib, "heif_decode_image", &h.decode_image) &&
        Bind(lib, "heif_image_get_width", &h.image_get_width) &&
        Bind(lib, "heif_image_get_height", &h.image_get_height) &&
        Bind(lib, "heif_image_get_plane_readonly", &h.image_get_plane_readonly) &&
        Bind(lib, "heif_image_release", &h.image_release);
    // The library stays loaded for the process's life once any of it was used.
    return ok ? &h : nullptr;
}

}  // namespace

const HeifLibrary* Heif() {
    static const HeifLibrary* library = Load();
    return library;
}

}  // namespace emu
