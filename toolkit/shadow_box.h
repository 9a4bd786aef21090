// A single-line box with two edge colours, a shadow and an optional caption row.
#pragma once

#include <string_view>

void DrawShadowBox(int left, int top, int right, int bottom, int kind, int background,
                   int topLeftColor, int bottomRightColor, std::string_view caption);
