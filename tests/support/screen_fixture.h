// A fresh headless console and applicant record for the tests of one screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/applicant.h"
#include "app/version.h"
#include "console/headless.h"
#include "screen_helpers.h"

// The one-line entry pop-up with its title and "> " prompt, as the mailer
// list and the sub-domain question open it.
inline void ExpectEntryPopup(const std::string& title) {
  EXPECT_EQ(CharAt(10, 10), 213);
  EXPECT_EQ(CharAt(70, 14), 190);
  EXPECT_EQ(RowText(10, 14, 13 + static_cast<int>(title.size())), title);
  EXPECT_EQ(RowText(12, 12, 13), "> ");
  EXPECT_EQ(AttrAt(12, 12), 0x09);
}

// The entry pop-up's 55-cell field while it is edited: the text's first 55
// characters, light shade after them, and nothing past the field however
// long colour codes make the text.
inline void ExpectEntryFieldShowing(const std::string& text) {
  const std::string shown = text.substr(0, 55);
  EXPECT_EQ(RowText(12, 14, 68), shown + std::string(55 - shown.size(), '\xB0'));
  EXPECT_EQ(CharAt(69, 12), ' ');
  EXPECT_EQ(CharAt(70, 12), 179) << "the frame's right edge";
  EXPECT_EQ(AttrAt(71, 12), 0x08) << "the shadow";
  EXPECT_EQ(RowText(13, 11, 69), std::string(59, ' ')) << "the row below the field";
}

// Single characters of a text as key names.
inline std::vector<std::string> CharKeys(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new console and record, for tests that run a screen more than once.
  virtual void Fresh() {
    console_ = std::make_unique<HeadlessConsole>();
    StartHeadless(*console_);
    ClearApplicantRecord();
    VersionText = JoinkitVersion;
  }
  // Runs the screen on the script; every key and every check must be used.
  void RunScreen(KeyScript& script, void (*screen)()) {
    console_->Load(script);
    screen();
    EXPECT_EQ(console_->KeysLeft(), 0u);
    EXPECT_EQ(console_->ChecksRan(), script.ChecksPlaced()) << "checks that never ran";
  }
  std::unique_ptr<HeadlessConsole> console_;
};
