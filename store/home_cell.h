// The home screen's cell, in pixels: a widget of n x m cells is n * kCellWidth wide and
// m * kCellHeight tall. The widget and the settings program's preview both size by it.
#pragma once

constexpr int kCellWidth = 116;
constexpr int kCellHeight = 138;
