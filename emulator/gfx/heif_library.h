// libheif, loaded on the first HEIF file rather than at every process start: its plugins
// (HEVC and AV1 codecs) cost each app about 5 ms to initialise, and few photos are HEIF.
#pragma once

#include <libheif/heif.h>

#include <cstdint>

#include "emulator/gfx/byte_source.h"

namespace emu {

struct HeifLibrary {
    decltype(&heif_check_filetype) check_filetype;
    decltype(&heif_have_decoder_for_format) have_decoder_for_format;
    decltype(&heif_context_alloc) context_alloc;
    decltype(&heif_context_free) context_free;
    decltype(&heif_context_read_from_reader) context_read_from_reader;
    decltype(&heif_context_set_maximum_image_size_limit) context_set_maximum_image_size_limit;
    decltype(&heif_context_get_primary_image_handle) context_get_primary_image_handle;
    decltype(&heif_image_handle_get_width) image_handle_get_width;
    decltype(&heif_image_handle_get_height) image_handle_get_height;
    decltype(&heif_image_handle_has_alpha_channel) image_handle_has_alpha_channel;
    decltype(&heif_image_handle_get_luma_bits_per_pixel) image_handle_get_luma_bits_per_pixel;
    decltype(&heif_image_handle_release) image_handle_release;
    decltype(&heif_decoding_options_alloc) decoding_options_alloc;
    decltype(&heif_decoding_options_free) decoding_options_free;
    decltype(&heif_decode_image) decode_image;
    decltype(&heif_image_get_width) image_get_width;
    decltype(&heif_image_get_height) image_get_height;
    decltype(&heif_image_get_plane_readonly) image_get_plane_readonly;
    decltype(&heif_image_get_bits_per_pixel) image_get_bits_per_pixel;
    decltype(&heif_image_get_bits_per_pixel_range) image_get_bits_per_pixel_range;
    decltype(&heif_image_release) image_release;
};

// Feeds libheif from a source, so that it reads only the boxes it needs.
struct HeifSourceReader {
    explicit HeifSourceReader(ByteSource& s) : source(s) {}
    ByteSource& source;
    int64_t position = 0;
    static const heif_reader kReader;
};

// A context reading from the source, limited to the decode budget; null on failure.
heif_context* OpenHeif(const HeifLibrary& heif, HeifSourceReader* reader);

// The bits a pixel of the image takes as libheif decodes it, for the work bound: three
// samples (chroma counted at full resolution), four with alpha, of 8 or 16 bits.
int HeifBitsPerPixel(const HeifLibrary& heif, const heif_image_handle* handle);

// The library, loaded once (thread-safe); null when it is not installed or incomplete.
const HeifLibrary* Heif();

}  // namespace emu
