// A fresh headless console and applicant record for the tests of one screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/applicant.h"
#include "console/headless.h"
#include "key_script.h"
#include "screen_helpers.h"

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new console and record, for tests that run a screen more than once.
  virtual void Fresh() {
    console_ = std::make_unique<HeadlessConsole>();
    StartHeadless(*console_);
    ClearApplicantRecord();
    VersionText = "1.30";
  }
  // Runs the screen on the script; every key and every check must be used.
  void RunScreen(KeyScript& script, void (*screen)()) {
    script.LoadInto(*console_);
    screen();
    EXPECT_EQ(console_->KeysLeft(), 0u);
    script.ExpectAllChecksRan();
  }
  std::unique_ptr<HeadlessConsole> console_;
};
