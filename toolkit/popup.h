// Framed pop-up windows: nine line styles, a title, an L-shaped shadow, and
// the inside of the frame as the console window.
#pragma once

#include <string_view>

#include "video.h"

using FrameStyle = int;
// The styles drawn from the frame table: 1 single lines, 2 double, 3 to 6 the
// shades and the block, 7 single across and double down, 8 (every pop-up the
// program opens) double across and single down.
constexpr FrameStyle DoubleAcrossFrame = 8;

void SetColors(int foreground, int background);
void DrawFrame(FrameStyle style, int left, int top, int right, int bottom, std::string_view title,
               int foreground, int background, bool shadow);
void OpenPopup(SaveBuffer& buffer, int left, int top, int right, int bottom, int foreground,
               int background, FrameStyle style, std::string_view title, bool shadow);
