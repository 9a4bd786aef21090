// The toolkit's global settings records. Callers set fields before a call and
// read results afterwards; every field starts from the value given here, and
// ResetToolkitSettings puts them all back (program start does so).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

struct ToolkitSettingsRecord {
  // Which PC text buffer is the screen; both name the console's cell array here.
  uint16_t VideoSegment = 0xB800;
  bool VideoIsMono = false;
  // Frames put a close box ahead of a non-empty title.
  bool ShowCloseBox = false;
  bool CursorVisible = true;
  // 255: no override; 0..7: the background of every colour code.
  uint8_t CodeBackgroundOverride = 255;
  bool YesNoDefault = true;
  // Set by an Esc answer and never cleared by the toolkit.
  bool YesNoEscaped = false;
};

using HotKeyHandlerProc = void (*)(char key);

struct EditorSettingsRecord {
  // Input shape.
  uint8_t EditForeground = 0;
  uint8_t EditBackground = 0;
  uint8_t ExitForeground = 0;
  uint8_t ExitBackground = 0;
  bool InsertMode = true;
  bool UpCaseInput = false;
  bool NumericInput = false;
  bool DigitPunctInput = false;
  std::string AllowedChars;
  uint8_t ViewWidth = 0;
  bool CursorAtEnd = false;
  bool ClearOnFirstKey = false;
  std::string WordDelimiters = " .\\";

  // End of the edit.
  bool EscapeToZero = false;
  bool EscapeClears = false;
  bool EscapeKeeps = false;
  bool PathInput = false;
  bool PathBackslash = true;
  int32_t RangeLow = -1;
  int32_t RangeHigh = -1;
  bool ColorCodesOnExit = false;
  bool KeepOnKeyExit = false;

  // Key sets; the three ...On flags marked one-shot are cleared after every edit.
  bool FilterKeysOn = false;  // one-shot
  std::string FilterKeys;
  bool ExitKeysOn = false;  // one-shot
  std::string ExitKeys;
  bool HotKeysOn = false;  // one-shot
  std::string HotKeys;
  HotKeyHandlerProc HotKeyHandler = nullptr;
  bool ArrowExit = false;
  bool ExtExitKeysOn = false;
  std::string ExtExitKeys;  // scan codes
  bool AbortKeysOn = false;
  std::string AbortKeys;  // scan codes

  // Results.
  bool Escaped = false;
  bool ExitedByExtKey = false;
  uint8_t ExtExitScan = 0;
  bool ExitedByKey = false;
  char ExitKey = 0;
  uint8_t AbortScan = 0;

  bool operator==(const EditorSettingsRecord&) const = default;
};

extern ToolkitSettingsRecord ToolkitSettings;
extern EditorSettingsRecord EditorSettings;

void ResetToolkitSettings();

// Puts the whole EditorSettings record back as it was when the scope began,
// also when an exception passes: an edit nested inside another (the colour
// prompt's) clears, sets and reports into the same record.
class EditorSettingsScope {
 public:
  EditorSettingsScope() : saved_(EditorSettings) {}
  ~EditorSettingsScope() { EditorSettings = std::move(saved_); }
  EditorSettingsScope(const EditorSettingsScope&) = delete;
  EditorSettingsScope& operator=(const EditorSettingsScope&) = delete;

 private:
  EditorSettingsRecord saved_;
};
