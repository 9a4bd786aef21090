// Framed pop-up windows: nine line styles, a title, an L-shaped shadow, and
// the inside of the frame as the console window.
#pragma once

#include <string_view>

#include "video.h"

using FrameStyle = int;

void SetColors(int foreground, int background);
void DrawFrame(FrameStyle style, int left, int top, int right, int bottom, std::string_view title,
               int foreground, int background, bool shadow);
void OpenPopup(SaveBuffer& buffer, int left, int top, int right, int bottom, int foreground,
               int background, FrameStyle style, std::string_view title, bool shadow);
