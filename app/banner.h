// The fixed screens: backdrop, banner, main screen, about page and the
// bottom-row key prompt.
#pragma once

void DrawBackdrop();
void DrawBanner();
void DrawMainScreen();
void ShowAboutPage();
void WaitForEnter();
