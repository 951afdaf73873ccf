// Decimal numbers in UTF-16 texts, as the settings forms show and read them.
#pragma once

#include "platform/toolkit/mz_string.h"
#include "platform/types.h"

// "%d" of value: plain decimal, a minus sign when negative.
CMzStringW FormatDecimal(int value);

// prefix + "%d" of value + suffix (either may be null).
CMzStringW FormatWithNumber(const char16_t* prefix, int value, const char16_t* suffix);

// The number given by the text's leading decimal digits: white space before them is
// skipped and one sign is allowed; no leading digits gives 0; anything after the digits
// is ignored. Full-width digits (U+FF10 to U+FF19) and the full-width plus and minus
// (U+FF0B, U+FF0D) read as their ASCII twins, in any mix with them. Values beyond the
// 32-bit range are held to its bounds.
int ParseLeadingInt(LPCWSTR text);
