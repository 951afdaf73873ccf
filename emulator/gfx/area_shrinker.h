// Exact area averaging, fed one source row at a time: every output pixel is the mean of
// the source area it covers, partly covered source pixels weighted by their share.
// Streaming lets a decoder shrink while it decodes, never holding the full-size image.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

class Surface;

namespace emu {

class AreaShrinker {
public:
    // Shrinks srcW x srcH into out, resized to dstW x dstH (each 1..the source's).
    bool Start(int srcW, int srcH, int dstW, int dstH, Surface* out);
    // Only the part `window` (within 0, 0, dstW, dstH) of that shrunk picture, into out
    // resized to the window's size: its pixels are those the whole would hold there, and
    // source rows and columns that feed no pixel of it are skipped.
    bool Start(int srcW, int srcH, int dstW, int dstH, const RECT& window, Surface* out);
    // The next source row: srcW premultiplied ARGB pixels. Rows past the last are ignored.
    void PushRow(const uint32_t* row);
    // True when every output row was written.
    bool Done() const;

private:
    struct Tap {
        int first = 0;                  // first source index
        std::vector<uint32_t> weights;  // one per source index from first on
    };
    // The taps of output pixels first..end-1 of srcLen shrunk to dstLen.
    static std::vector<Tap> Taps(int srcLen, int dstLen, int first, int end);

    Surface* m_out = nullptr;
    int m_srcW = 0, m_srcH = 0, m_dstW = 0, m_dstH = 0;  // m_dstW, m_dstH: the window's size
    int m_srcY = 0, m_outY = 0;
    std::vector<Tap> m_xTaps, m_yTaps;
    std::vector<uint32_t> m_row;  // a source row averaged horizontally, channels x kOne
    std::vector<uint32_t> m_acc;  // the output row being summed
};

}  // namespace emu
