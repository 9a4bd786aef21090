/*
 * Sets the shared editor's colours and turns upper-casing off, overwriting earlier values.
 */
#include "edit_style.h"

#include "toolkit/settings.h"

void ApplyEditStyle() {
  EditorSettings.EditForeground = 15;
  EditorSettings.EditBackground = 1;
  EditorSettings.ExitForeground = 3;
  EditorSettings.ExitBackground = 0;
  EditorSettings.UpCaseInput = false;
}
