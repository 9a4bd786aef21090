// The fixed screens: the shaded backdrop, the banner box, the main screen
// behind the forms, the about page and the bottom-row key prompt.
#include "banner.h"

#include <string>
#include <string_view>
#include <vector>

#include "applicant.h"
#include "console/console.h"
#include "console/keys.h"
#include "toolkit/cursor.h"
#include "toolkit/shadow_box.h"

namespace {

constexpr char LightShade = static_cast<char>(176);

// Logo rows are drawn with '#' full block, '_' lower half, '^' upper half and
// '%' medium shade, so the picture stays readable here.
std::string Glyphs(std::string_view picture) {
  std::string out(picture);
  for (char& c : out) {
    switch (c) {
      case '#': c = static_cast<char>(219); break;
      case '_': c = static_cast<char>(220); break;
      case '^': c = static_cast<char>(223); break;
      case '%': c = static_cast<char>(177); break;
      default: break;
    }
  }
  return out;
}

constexpr std::string_view kLogo[8] = {
    "_#######_  _#######_ ",
    "##^^^^^##% ##^^^^^^^%",
    "##%    ##% ##%       ",
    "##%    ##% ^#######_ ",
    "##%  _ ##%  %%%%%%##%",
    "##%  ^###%        ##%",
    "^#######^% _#######^%",
    " %%%%%%%%%  %%%%%%%%%",
};

// The logo fills columns 2..22; the text beside it starts in column 26.
std::string LogoLine(int logoRow, std::string_view beside = {}) {
  std::string line = " ";
  line += Glyphs(kLogo[logoRow - 1]);
  if (beside.empty()) return line;
  line.resize(25, ' ');
  return line.append(beside);
}

std::string CoordinatorLine(std::string_view region, std::string_view name,
                            std::string_view address) {
  auto padded = [](std::string_view text, size_t width) {
    std::string field(text);
    field.resize(width, ' ');
    return field;
  };
  std::string line = " ";
  line.append(padded(region, 16)).append("- ").append(padded(name, 17));
  return line.append("- ").append(padded(address, 10));
}

void WriteInColor(int foreground, std::string_view text) {
  ConsoleSetForeground(foreground);
  ConsoleWrite(text);
}

}  // namespace

void DrawBackdrop() {
  ConsoleClear();
  ConsoleSetForeground(LightGray);
  ConsoleSetBackground(Black);
  const std::string shade(ScreenColumns, LightShade);
  // Row 24's 80th character wraps the cursor to row 25 without scrolling;
  // row 25 keeps the blanks of the clear.
  for (int row = 1; row <= 24; ++row) {
    ConsoleGoto(1, row);
    ConsoleWrite(shade);
  }
}

void DrawBanner() {
  DrawShadowBox(1, 1, 78, 5, 1, 3, 0, 11, "");
  ConsoleSetForeground(White);
  ConsoleGoto(2, 2);
  ConsoleWriteLine("Joinkit v" + VersionText + "         (C) Copyright 1996 Quillfeather Software");
  ConsoleGoto(2, 3);
  ConsoleWriteLine(std::string(22, ' ') + "All Rights Reserved - Written by Dorian Vale.");
  ConsoleGoto(2, 4);
  ConsoleWriteLine(std::string(22, ' ') + "Look and Feel designed by Marguerite Osterhaus.");
  ConsoleGoto(2, 5);
  ConsoleWriteLine();
  ConsoleSetForeground(LightGray);
  ConsoleSetBackground(Black);
}

void DrawMainScreen() {
  ConsoleClear();
  DrawBackdrop();
  DrawBanner();
  SetCursorVisible(false);
  ConsoleGoto(2, 25);
  ConsoleSetBackground(Black);
  WriteInColor(14, "Press ");
  WriteInColor(7, "[");
  WriteInColor(15, "S");
  WriteInColor(7, "]");
  WriteInColor(14, " To Select File Areas, ");
  WriteInColor(7, "[");
  WriteInColor(15, "ESC");
  WriteInColor(7, "]");
  WriteInColor(14, " To Save And Exit. ");
}

namespace {

// The about page's 26 lines: a logo row (1..8, 0 for none) and the text
// beside it or on its own.
struct AboutLine {
  int LogoRow;
  std::string Text;
};

std::vector<AboutLine> AboutPage() {
  return {
      {0, " "},
      {1, "Joinkit was written and is supported by:"},
      {2, "Quillfeather Software"},
      {3, "P.O. Box 4417"},
      {4, "Millbrook, OR 97999"},
      {5, "Voice: (555) 555-0142"},
      {6, ""},
      {7, "\"Software for the sysop in all of us\""},
      {8, ""},
      {0, "   Quillfeather Software (TM)"},
      {0, " "},
      {0, " We would like to thank you for taking the time to view this information "},
      {0, " regarding Tavix.  This program will assist you in creating your "},
      {0, " application for Tavix.  You must complete this application and return "},
      {0, " it to your Area Coordinator. "},
      {0, " "},
      {0, " If there is not currently an area coordinator in your area please send your"},
      {0, " application to the Regional Coordinator."},
      {0, " "},
      {0, CoordinatorLine("USA / Unlisted", "Dorian Vale", "517:1/0")},
      {0, CoordinatorLine("Europe", "Henrik Lodde", "517:2/0")},
      {0, CoordinatorLine("Canada", "Gail Ferrand", "517:3/0")},
      {0, CoordinatorLine("Asia", "Kenji Arami", "517:4/0")},
      {0, " "},
      {0, " The latest JOINKIT can be file requested from 517:1/0 as the magic name"},
      {0, " TAVIX, or downloaded from ftp.example.net in the /pub/tavix directory."},
  };
}

}  // namespace

std::vector<std::string> AboutPageWords() {
  std::vector<std::string> words;
  for (const AboutLine& line : AboutPage()) words.push_back(line.Text);
  return words;
}

void ShowAboutPage() {
  ConsoleClear();
  ConsoleSetForeground(White);
  // 26 lines and a final line end take 27 rows, so the first two lines
  // scroll off the top and the page ends with the cursor on a blank row 25.
  for (const AboutLine& line : AboutPage())
    ConsoleWriteLine(line.LogoRow == 0 ? line.Text : LogoLine(line.LogoRow, line.Text));
}

void WaitForEnter() {
  ConsoleGoto(1, 25);
  WriteInColor(3, "Please Press ");
  WriteInColor(8, "[");
  WriteInColor(15, "ENTER");
  WriteInColor(8, "]");
  ConsoleSetForeground(White);
  // A hidden cursor waits on the prompt, where a screen reader finds it. Any
  // key goes on, an extended key's second code left for the next read; of
  // the mouse, a click anywhere goes on, as Enter, and the wheel does nothing.
  while (ReadKeyParkedAt(1, 25, KeyRead::TakesMouse) == Key::ExtendedPrefix && ConsoleMouseNext())
    if (ConsoleReadKey() == Scan::MouseClick) break;
  ConsoleSetForeground(White);
}
