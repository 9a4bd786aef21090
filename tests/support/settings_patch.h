// Editor settings as data in a test table's row: the code that sets them is
// also the row's label, so the two cannot drift apart.
#pragma once

#include "toolkit/settings.h"

struct SettingsPatch {
  const char* Label = "defaults";
  void (*Apply)(EditorSettingsRecord&) = [](EditorSettingsRecord&) {};
};

// SETTINGS(s.InsertMode = false, s.ViewWidth = 10): assignments to the
// record `s`, joined by commas.
#define SETTINGS(...) \
  SettingsPatch { #__VA_ARGS__, [](EditorSettingsRecord& s) { __VA_ARGS__; } }
