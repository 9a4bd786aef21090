// The fixed screens: backdrop, banner, main screen, about page and the
// bottom-row key prompt.
#pragma once

#include <string>
#include <vector>

void DrawBackdrop();
void DrawBanner();
void DrawMainScreen();
void ShowAboutPage();
// The about page's lines as text, without the logo beside them: where a
// line is the logo alone, an empty one.
std::vector<std::string> AboutPageWords();
void WaitForEnter();
