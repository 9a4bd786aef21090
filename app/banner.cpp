#include "banner.h"

// Screens still to be drawn return at once.
void DrawBackdrop() {}
void DrawBanner() {}
void DrawMainScreen() {}
void ShowAboutPage() {}
void WaitForEnter() {}
