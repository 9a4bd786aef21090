// The one table of the monochrome look, by foreground colour.
#include "terminal/output/monochrome.h"

namespace {

enum : uint8_t { Plain = 0, Bold = 1, Dim = 2, Underline = 4 };

struct Choice {
  uint8_t OnBlack;     // on a black background
  uint8_t WithoutDim;  // the same on a terminal without dim
  uint8_t OnColour;    // on any other background, added to reverse video
};

// A coloured background is what marks the bars, the fields being edited,
// the titles and the banner, so it is reverse video whatever the colour;
// on black the foreground's role decides. Underline only ever marks text:
// the writer shows an underlined blank as a plain one, so fields and pages
// of these colours draw no lines across empty cells. Bold and dim never go
// together, which terminals show in too many ways.
constexpr Choice kByForeground[16] = {
    // 0 black: invisible on black in colour; faint here, the nearest a
    // terminal comes to it without hiding text.
    {Dim, Underline, Plain},
    // 1 blue, 2 green: dark colours are faint, as dark grey is.
    {Dim, Underline, Plain},
    {Dim, Underline, Plain},
    // 3 cyan: the pop-ups' frames, the fields' texts and "Please Press":
    // faint, so that a frame stands out from the plain backdrop around it
    // and the prompt from the white text of the about page and the light
    // cyan one of the closing page.
    {Dim, Underline, Plain},
    // 4 red, 5 magenta, 6 brown: dark, faint.
    {Dim, Underline, Plain},
    {Dim, Underline, Plain},
    {Dim, Underline, Plain},
    // 7 light grey: plain text, the rows and labels, the backdrop: the
    // terminal's own look, against which every other choice is made.
    {Plain, Plain, Plain},
    // 8 dark grey: the shadows, faint against the plain backdrop they fall
    // on, and underlined too, apart from the faint frame of the pop-up
    // under a pop-up that opens over it; the prompt's brackets. Without
    // dim, four looks cannot keep plain, white, cyan, dark grey and light
    // cyan apart: the shadow then looks like the frames it lies beside.
    {Dim | Underline, Underline, Plain},
    // 9 light blue: the edit marker ">" and the entry prompt "> ":
    // underlined against the plain labels. Without dim the bright colours
    // add bold, to stay apart from the dark ones that underline took.
    {Underline, Bold | Underline, Underline},
    // 10 light green: bright, underlined.
    {Underline, Bold | Underline, Underline},
    // 11 light cyan: the answers and the closing page: bold and
    // underlined, apart from the plain page text, from the faint prompt
    // below and from the underlined question the answer follows. Without
    // dim every bright colour looks so, the question too.
    {Bold | Underline, Bold | Underline, Bold | Underline},
    // 12 light red: the questions, underlined against the plain page text.
    {Underline, Bold | Underline, Underline},
    // 13 light magenta: bright, underlined.
    {Underline, Bold | Underline, Underline},
    // 14 yellow: help lines and key hints, underlined against the plain
    // labels; on blue, the pop-ups' titles, underlined apart from the bar.
    {Underline, Bold | Underline, Underline},
    // 15 white: bold; the about page, the key names in the hints and
    // "ENTER", and on blue the bar and the field being edited.
    {Bold, Bold, Bold},
};

}  // namespace

MonochromeLook MonochromeLookFor(uint8_t attr, bool hasDim) {
  const Choice& choice = kByForeground[attr & 0x0F];
  const bool onColour = (attr & 0x70) != 0;
  const uint8_t look = onColour ? choice.OnColour : hasDim ? choice.OnBlack : choice.WithoutDim;
  return {(look & Bold) != 0, (look & Dim) != 0, (look & Underline) != 0, onColour};
}

bool NoColorRequested(const char* value) { return value != nullptr && *value != '\0'; }
