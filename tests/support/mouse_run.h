// A whole run of the program by mouse, with the few keys only a keyboard
// gives (the texts typed), and the application it writes: shared by the run
// on the headless console and the run in a real terminal.
#pragma once

#include <string>
#include <vector>

#include "app/application_file.h"
#include "support/screen_helpers.h"

// Key names as KeyFromName reads them; a text typed is one name per byte.
inline std::vector<std::string> MouseRunKeys() {
  std::vector<std::string> keys;
  auto add = [&](std::initializer_list<const char*> names) { keys.insert(keys.end(), names.begin(), names.end()); };
  auto type = [&](const std::string& text) {
    for (char c : text) keys.emplace_back(1, c);
  };
  add({"Click@40,12"});  // the about page
  // Personal form: the name row, a slip put right by a click in the text,
  // then a click on Continue, which ends the edit and the form.
  add({"Click@10,11"});
  type("Jane Doe");
  add({"Click@32,11"});
  type("Q. ");
  add({"Click@60,17"});
  // BBS form: the name, then the node number by a click on its row.
  add({"Click@10,9"});
  type("Harbor");
  add({"Click@40,16"});
  type("1:2/3");
  add({"Click@10,18"});
  // The list: the wheel to row 5, then a click on row 17.
  add({"WheelDown@30,10", "WheelDown@30,10", "WheelDown@30,10", "WheelDown@30,10", "WheelUp@30,10",
       "Click@30,20"});
  // Yes by a click on the word shown, no by a key, yes to e-mail with a
  // sub-domain, ended by a click beside the field, and yes again.
  add({"Click@44,16", "n", "Click@53,20"});
  type("harbor");
  add({"Click@40,13", "Click@52,13"});
  add({"Click@1,1"});  // the closing page
  return keys;
}

inline std::vector<std::string> MouseRunApplication() {
  std::vector<std::string> file = UntouchedApplicationLines();
  file[AppLine::FullName] += "Jane Q. Doe";
  file[AppLine::BbsName] += "Harbor";
  file[AppLine::FidoNode] += "1:2/3";
  file[AppLine::Mailer] += " XF        PCBoard Front-End ";
  file[AppLine::SubDomain] += "harbor";
  for (size_t line : {AppLine::HubOrHostAnswer, AppLine::EmailAnswer, AppLine::ModeratorAnswer})
    file[line].replace(55, std::string::npos, "TRUE");
  return file;
}
