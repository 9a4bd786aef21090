/*
 * Holds the two shared records; a reset overwrites both, editor results included.
 */
#include "settings.h"

ToolkitSettingsRecord ToolkitSettings;
EditorSettingsRecord EditorSettings;

void ResetToolkitSettings() {
  ToolkitSettings = ToolkitSettingsRecord{};
  EditorSettings = EditorSettingsRecord{};
}
