// Colours and metrics shared by the controls: a light settings look, readable at 480 x 720.
#pragma once

#include <cstdint>

namespace emu::style {

// Colours are non-premultiplied 0xAARRGGBB.
constexpr uint32_t kWindowBack = 0xFFF2F2F7;    // grouped background behind cards
constexpr uint32_t kCardBack = 0xFFFFFFFF;
constexpr uint32_t kCardBorder = 0xFFD9D9DE;
constexpr uint32_t kPressedBack = 0xFFE3E3E8;
constexpr uint32_t kSeparator = 0xFFD1D1D6;
constexpr uint32_t kText = 0xFF1C1C1E;
constexpr uint32_t kTextSecondary = 0xFF8E8E93;
constexpr uint32_t kTextHint = 0xFFB4B4BA;
constexpr uint32_t kTextLabel = 0xFF3A3A3C;
constexpr uint32_t kAccent = 0xFF007AFF;
constexpr uint32_t kAccentPressed = 0xFF0051A8;
constexpr uint32_t kDisabled = 0xFFC4C4C9;
constexpr uint32_t kDanger = 0xFFFF3B30;
constexpr uint32_t kDangerPressed = 0xFFC9281F;
constexpr uint32_t kToolbarBack = 0xFFF9F9FB;
constexpr uint32_t kCaptionBack = 0xFFF2F2F7;
constexpr uint32_t kKeypadBack = 0xFFD1D4DB;
constexpr uint32_t kKeyBack = 0xFFFFFFFF;
constexpr uint32_t kKeyFunctionBack = 0xFFADB3BE;
constexpr uint32_t kKeyShadow = 0xFF898A8D;
constexpr uint32_t kScrim = 0x66000000;        // dims what lies under a pop-up
constexpr uint32_t kProgressTrack = 0xFFE5E5EA;

// Text sizes in pixels (the em height handed to the text renderer).
constexpr int kTextSize = 22;
constexpr int kTextSizeSmall = 17;
constexpr int kTextSizeTitle = 22;
constexpr int kTextSizeToolbar = 22;

constexpr int kCornerRadius = 10;
constexpr int kToolbarHeight = 65;

}  // namespace emu::style
