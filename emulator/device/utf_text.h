// Conversions between the system's UTF-16 text and the host's UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace emu {

// nullopt when the text holds a lone surrogate.
std::optional<std::string> ToUtf8(std::u16string_view text);
// The same, with a lone surrogate written as U+FFFD (for display and logs).
std::string ToUtf8Lossy(std::u16string_view text);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string ToUtf16(std::string_view text);

// The units of a zero-terminated text; an empty view for null.
std::u16string_view TextOf(LPCWSTR text);

}  // namespace emu
