#include "sessions.h"

#include <string>
#include <vector>

#include "app/mailer_rows.h"

const std::vector<Row> kRows = {
    {"about", "about page (first frame)", 1319},
    {"main", "main screen with a form", 1138},
    {"edit", "open a field for editing (Enter)", 63},
    {"type", "typed character at the end of a field", 1},
    {"left", "Left", 1},
    {"right", "Right", 1},
    {"backspace", "Backspace at the end", 5},
    {"home", "Home", 5},
    {"insert", "insert mid-field, 29 characters after it", 18},
    {"keep", "Enter keeps the edit", 78},
    {"down", "next field (Down)", 95},
    {"form", "first frame of a form", 467},
    {"mailer", "opening the mailer list", 1434},
    {"page", "first question page", 644},
    {"question", "a question page (the next one)", 332},
    {"closing", "closing page (nine dots)", 262},
    {"exit", "last key to exit", 46},
    {"paste", "paste of 255 characters into a 255-wide field", 49},
    {"scrolled", "each typed character once a 50-cell view scrolls", 18},
    {"held", "15 Down keys held, sent at once, at 960 B/s", 68},
    {"resizes", "50 resizes in one burst", 1149},
    // Came with the view, which draws it whole as at any resize: its first
    // measure stands as its ceiling.
    {"resizes-80x24", "50 resizes between 80x25 and 80x24 in one burst", 1165},
};

std::vector<std::string> ThroughShell(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"sh", "-c", "exec \"$@\" 2>/dev/null", "sh"});
  return argv;
}

namespace {

Step First(const char* row = "") { return {row, Action::First, "", 0}; }
Step Key(const char* row, const char* key) { return {row, Action::Key, key, 0}; }

// The peers' menus list as many mailers as Joinkit's list does.
constexpr int kMailerRows = static_cast<int>(MailerRowCount);
constexpr const char* kTypedName = "Alexandra Wellington-Smythe Jr";  // 30 characters

// The field steps every program goes through the same way.
void AddFieldSteps(std::vector<Step>& steps) {
  for (const char* c = kTypedName; *c; ++c) steps.push_back({"type", Action::Key, std::string(1, *c)});
  steps.push_back(Key("left", "Left"));
  steps.push_back(Key("right", "Right"));
  steps.push_back(Key("backspace", "Backspace"));
  steps.push_back(Key("home", "Home"));
  steps.push_back(Key("insert", "X"));
}

Program JoinkitProgram(const std::string& binary) {
  Program p{"joinkit", ThroughShell({binary}), {First("about"), Key("main", "Enter"), Key("edit", "Enter")}};
  p.IdleRow = "edit";
  AddFieldSteps(p.Steps);
  for (const Step& s : {Key("keep", "Enter"), Key("down", "Down"), Key("form", "Esc"), Key("mailer", "Esc"),
                        Key("page", "Esc"), Key("question", "n"), Key("", "n"), Key("", "n"), Key("closing", "n"),
                        Key("exit", "Esc")})
    p.Steps.push_back(s);
  return p;
}

const std::string kAboutText =
    "Joinkit was written and is supported by Quillfeather Software.\n\n"
    "We would like to thank you for taking the time to view this information "
    "regarding Tavix. This program will assist you in creating your application "
    "for Tavix. You must complete this application and return it to your Area "
    "Coordinator.\n\n"
    "If there is not currently an area coordinator in your area please send your "
    "application to the Regional Coordinator.\n\n"
    "USA / Unlisted   - Dorian Vale       - 517:1/0\n"
    "Europe           - Henrik Lodde      - 517:2/0\n"
    "Canada           - Gail Ferrand      - 517:3/0\n"
    "Asia             - Kenji Arami       - 517:4/0\n\n"
    "The latest JOINKIT can be file requested from 517:1/0 as the magic name TAVIX.";

std::string QuestionText(int page) {
  return "Tavix network, page " + std::to_string(page) +
         " of 4.\n\nThe network is run by volunteers. Each hub carries the echo areas "
         "of its region and passes mail to the hosts above it. Hubs and hosts keep "
         "regular hours and answer the mail of the nodes below them.\n\n"
         "Some nodes carry games information; others give their users e-mail "
         "access through the network's gateway.\n\nWould you like to take part?";
}

const char* const kPersonalLabels[] = {"Your Full Name       :", "Street Address       :",
                                       "City, State          :", "Zip Code             :",
                                       "Birthday [optional]  :", "Voice Phone Number   :"};
const char* const kBbsLabels[] = {"BBS Name             :", "BBS Phone Number #1  :",
                                  "Modem Type       #1  :", "BBS Phone Number #2  :",
                                  "Modem Type       #2  :", "BBS Software/Version :",
                                  "BBS Start Date       :", "Fido Net Node Number :",
                                  "Internet Address     :"};

void AddDialogForm(std::vector<std::string>& argv, const char* title, const char* const* labels,
                   int count) {
  for (std::string a : {std::string("--and-widget"), std::string("--form"), std::string(title),
                        std::to_string(count + 6), std::string("78"), std::to_string(count)})
    argv.push_back(a);
  for (int i = 0; i < count; ++i)
    for (std::string a : {std::string(labels[i]), std::to_string(i + 1), std::string("1"),
                          std::string(""), std::to_string(i + 1), std::string("24"),
                          std::string("50"), std::string("255")})
      argv.push_back(a);
}

std::vector<std::string> MailerItems() {
  std::vector<std::string> items;
  for (int i = 1; i <= kMailerRows; ++i) {
    items.push_back(std::to_string(i));
    items.push_back(i == kMailerRows ? "Unlisted" : "Mailer number " + std::to_string(i));
  }
  return items;
}

// After the field, a peer's session goes on the same way: the next field,
// the second form, the list, the four questions and the closing box.
void AddPeerTail(std::vector<Step>& steps) {
  for (const Step& s : {Key("down", "Down"), Key("form", "Enter"), Key("mailer", "Enter"), Key("page", "Enter"),
                        Key("question", "Enter"), Key("", "Enter"), Key("", "Enter"), Key("closing", "Enter"),
                        Key("exit", "Esc")})
    steps.push_back(s);
}

// dialog runs the whole session as one process with --and-widget: an about
// message box, the two forms, the mailer menu, four yes/no pages and a
// closing box. Its forms edit in place, so there is no Enter to open a field.
Program DialogProgram() {
  std::vector<std::string> argv = {"dialog", "--backtitle", "Joinkit", "--msgbox", kAboutText, "22", "78"};
  AddDialogForm(argv, "Personal Information", kPersonalLabels, 6);
  AddDialogForm(argv, "BBS Information", kBbsLabels, 9);
  for (std::string a : {"--and-widget", "--menu", "Front-end mailer", "24", "50"}) argv.push_back(a);
  argv.push_back(std::to_string(kMailerRows));
  for (const auto& item : MailerItems()) argv.push_back(item);
  for (int page = 1; page <= 4; ++page)
    for (std::string a : {std::string("--and-widget"), std::string("--yesno"), QuestionText(page),
                          std::string("20"), std::string("78")})
      argv.push_back(a);
  for (std::string a : {"--and-widget", "--msgbox", "Creating TAVIX.APP.........\n\nThank you!", "10", "50"})
    argv.push_back(a);
  Program p{"dialog", ThroughShell(argv), {First("about"), Key("main", "Enter")}};
  p.IdleRow = "main";
  AddFieldSteps(p.Steps);
  AddPeerTail(p.Steps);
  return p;
}

// whiptail has one widget per process, so the session is a chain of them in
// the same shell; an input box has one field, and Down takes it to OK.
Program WhiptailProgram() {
  std::string script =
      "whiptail --msgbox \"$1\" 22 78 && "
      "whiptail --inputbox 'Your Full Name' 10 78 2>/dev/null && "
      "whiptail --inputbox 'BBS Name' 10 78 2>/dev/null && "
      "whiptail --menu 'Front-end mailer' 24 50 17";
  for (int i = 1; i <= kMailerRows; ++i)
    script += " " + std::to_string(i) + (i == kMailerRows ? " Unlisted" : " 'Mailer number " + std::to_string(i) + "'");
  script += " 2>/dev/null";
  for (int page = 1; page <= 4; ++page) script += " && whiptail --yesno \"$" + std::to_string(page + 1) + "\" 20 78";
  script += " && whiptail --msgbox 'Creating TAVIX.APP.........' 10 50";
  std::vector<std::string> argv = {"sh", "-c", script, "sh", kAboutText};
  for (int page = 1; page <= 4; ++page) argv.push_back(QuestionText(page));
  Program p{"whiptail", argv, {First("about"), Key("main", "Enter")}};
  p.IdleRow = "main";
  AddFieldSteps(p.Steps);
  AddPeerTail(p.Steps);
  return p;
}

std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// The scrolled field: joinkit's editor on the terminal backend, dialog's
// form field of 50 cells for 255 characters, whiptail's input box of 50.
std::vector<std::string> DialogField() {
  return ThroughShell({"dialog", "--form", "Internet address", "8", "78", "1", "Internet Address     :", "1", "1", "", "1", "24",
                       "50", "255"});
}
std::vector<std::string> WhiptailField() {
  return ThroughShell({"whiptail", "--inputbox", "Internet Address", "8", "54"});
}

Suite PasteSuite(const std::string& field) {
  const Step paste{"paste", Action::Paste, Letters(255), 0};
  Suite s{"paste", {}};
  for (auto [name, argv] : {std::pair{"joinkit", ThroughShell({field})}, std::pair{"dialog", DialogField()},
                            std::pair{"whiptail", WhiptailField()}})
    s.Programs.push_back({name, argv, {First(), paste, Key("", "Enter")}});
  return s;
}

Suite ScrolledSuite(const std::string& field) {
  Suite s{"scrolled", {}};
  std::vector<Step> steps = {First(), {"", Action::Paste, Letters(50), 0}};
  for (char c : std::string("0123456789")) steps.push_back({"scrolled", Action::Key, std::string(1, c)});
  steps.push_back(Key("", "Enter"));
  for (auto [name, argv] : {std::pair{"joinkit", ThroughShell({field})}, std::pair{"dialog", DialogField()},
                            std::pair{"whiptail", WhiptailField()}})
    s.Programs.push_back({name, argv, steps});
  return s;
}

// Down held on the mailer list.
Suite HeldSuite(const std::string& binary) {
  const Step held{"held", Action::Held, "Down", kHeldKeys};
  std::vector<std::string> menu = {"--menu", "Front-end mailer", "24", "50", "17"};
  for (const auto& item : MailerItems()) menu.push_back(item);
  std::vector<std::string> dialog = {"dialog"}, whiptail = {"whiptail"};
  dialog.insert(dialog.end(), menu.begin(), menu.end());
  whiptail.insert(whiptail.end(), menu.begin(), menu.end());
  Suite s{"held", {}};
  s.Programs.push_back({"joinkit", ThroughShell({binary}), {First(), Key("", "Enter"), Key("", "Esc"), Key("", "Esc"), held}});
  s.Programs.push_back({"dialog", ThroughShell(dialog), {First(), held}});
  s.Programs.push_back({"whiptail", ThroughShell(whiptail), {First(), held}});
  return s;
}

Suite ResizeSuite(const std::string& binary) {
  const Step burst{"resizes", Action::Resizes, "", kResizes};
  Suite s{"resizes", {}};
  s.Programs.push_back({"joinkit", ThroughShell({binary}), {First(), Key("", "Enter"), burst}});
  s.Programs.push_back({"dialog", ThroughShell({"dialog", "--msgbox", kAboutText, "22", "78"}), {First(), burst}});
  s.Programs.push_back({"whiptail", ThroughShell({"whiptail", "--msgbox", kAboutText, "22", "78"}), {First(), burst}});
  return s;
}

// Esc where ESCDELAY asks for a short wait.
Suite EscDelaySuite(const std::string& binary) {
  Suite s{"escdelay", {}};
  const std::vector<std::pair<std::string, std::string>> env = {{"ESCDELAY", kEscDelay}};
  s.Programs.push_back({"joinkit", ThroughShell({binary}), {First(), Key("", "Enter"), Key("", "Esc")}, env});
  s.Programs.push_back({"dialog", ThroughShell({"dialog", "--msgbox", "x", "6", "20", "--and-widget", "--msgbox", "y", "6", "20"}),
                        {First(), Key("", "Esc")}, env});
  s.Programs.push_back({"whiptail", ThroughShell({"whiptail", "--msgbox", "x", "6", "20"}), {First(), Key("", "Esc")}, env});
  return s;
}

// joinkit's session in the monochrome look, against a limit of its own.
Suite MonochromeSuite(const std::string& binary) {
  Program p = JoinkitProgram(binary);
  p.Environment = {{"NO_COLOR", "1"}};
  Suite s{"monochrome", {p}};
  s.Total = true;
  return s;
}

}  // namespace

std::vector<Suite> Suites(const std::string& joinkit, const std::string& field) {
  Suite session{"session", {JoinkitProgram(joinkit), DialogProgram(), WhiptailProgram()}, true, true};
  std::vector<Suite> all = {session,          PasteSuite(field),       ScrolledSuite(field),      HeldSuite(joinkit),
                            ResizeSuite(joinkit), EscDelaySuite(joinkit), MonochromeSuite(joinkit)};
  for (Suite& s : SmallTerminalSuites(joinkit)) all.push_back(std::move(s));
  return all;
}

std::vector<Suite> SmallTerminalSuites(const std::string& joinkit) {
  Program session = JoinkitProgram(joinkit);
  session.Size = {80, 24};
  Suite small{"session-80x24", {session}};
  small.Total = true;
  Program burst{"joinkit", ThroughShell({joinkit}),
                {First(), Key("", "Enter"), Key("", "Enter"), Key("", "A"), {"resizes-80x24", Action::Resizes, "", kResizes}}};
  burst.Size = {80, 24};
  burst.BurstTo = {80, 25};
  return {small, Suite{"resizes-80x24", {burst}}};
}

const Suite* FindSuite(const std::vector<Suite>& suites, const std::string& name) {
  for (const Suite& s : suites)
    if (s.Name == name) return &s;
  return nullptr;
}
