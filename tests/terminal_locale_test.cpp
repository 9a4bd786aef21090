// The user's locale decides what typed bytes from 0x80 up mean. An
// ISO-8859-1 locale is built here with localedef (into a directory of the
// test's own, found through LOCPATH), so the test does not depend on the
// locales the machine has installed.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/fresh_directory.h"
#include "support/pty_program.h"
#include "support/screen_helpers.h"
#include "terminal/input/input_charset.h"

namespace {

constexpr const char* kLatin1Locale = "en_US.ISO-8859-1";

// Sets the locale variables for one test and puts them back after it.
class LocaleVariables {
 public:
  LocaleVariables() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~LocaleVariables() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }
  void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};
  std::vector<std::optional<std::string>> saved_;
};

class Latin1Locale : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new FreshDirectory("joinkit-locale");
    const std::string command = "localedef -i en_US -f ISO-8859-1 '" + dir_->Path() + "/" + kLatin1Locale + "' 2>&1";
    if (std::system("command -v localedef >/dev/null 2>&1") != 0) {
      why_ = "localedef is not installed (apt-get install libc-bin locales)";
      return;
    }
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      why_ = "localedef could not build " + std::string(kLatin1Locale) +
             " (the en_US source and the ISO-8859-1 charmap come with the locales package)";
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override {
    if (!why_.empty()) GTEST_SKIP() << why_;
    env_.Set("LOCPATH", dir_->Path());
  }

  static FreshDirectory* dir_;
  static std::string why_;
  LocaleVariables env_;
};

FreshDirectory* Latin1Locale::dir_ = nullptr;
std::string Latin1Locale::why_;

TEST_F(Latin1Locale, TheCodesetComesFromTheLocaleWhichIsPutBack) {
  env_.Set("LANG", kLatin1Locale);
  EXPECT_EQ(LocaleCodeset(), "ISO-8859-1");
  EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
  // LC_ALL, then LC_CTYPE, then LANG.
  env_.Set("LC_CTYPE", "C.UTF-8");
  EXPECT_TRUE(IsUtf8Codeset(LocaleCodeset()));
  env_.Set("LC_ALL", kLatin1Locale);
  EXPECT_EQ(LocaleCodeset(), "ISO-8859-1");

  const InputCharset charset = InputCharsetForLocale();
  ASSERT_FALSE(charset.IsUtf8());
  EXPECT_EQ(charset.Cp437(0xE9), 0x82);  // é
  EXPECT_EQ(charset.Cp437(0xFC), 0x81);  // ü
  EXPECT_EQ(charset.Cp437(0xBD), 0xAB);  // ½
  EXPECT_EQ(charset.Cp437(0xA9), std::nullopt);  // © has no code
}

TEST(LocaleCodeset, ALocaleNotInstalledCountsByItsName) {
  LocaleVariables env;
  const struct {
    const char* Lang;
    const char* Codeset;
  } cases[] = {{"xx_XX.KOI8-R", "KOI8-R"}, {"xx_XX.ISO-8859-15@euro", "ISO-8859-15"}, {"xx_XX.utf8", "utf8"},
               {"xx_XX", ""}};
  for (const auto& c : cases) {
    env.Set("LANG", c.Lang);
    EXPECT_EQ(LocaleCodeset(), c.Codeset) << c.Lang;
  }
}

// The program in a terminal of its own in the ISO-8859-1 locale: the name
// typed there as Latin-1 bytes is stored in code page 437.
TEST_F(Latin1Locale, TypedLatin1IsStoredAsCodePage437) {
  PtyProgram program({.Lang = kLatin1Locale}, "joinkit-locale");
  ASSERT_TRUE(program.Start());
  program.Settle();
  program.Type("\r");  // the about page
  program.Type("\r");  // edit the name
  ASSERT_TRUE(program.Pty().Send("\xE9\xFC\xBD"));
  program.Pty().Collect(300);
  // Keep it, leave both forms and the mailer list, No four times, and a key
  // on the closing page.
  for (const char* key : {"\r", "\x1b", "\x1b", "\x1b", "n", "n", "n", "n", "\r"}) program.Type(key);
  EXPECT_EQ(program.Pty().Finish(3000), 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLfLines(ReadFileBytes(program.Directory() + "/TAVIX.APP"), lines));
  ASSERT_GT(lines.size(), 4u);
  const std::string& name = lines[4];
  EXPECT_NE(name.find("\x82\x81\xAB"), std::string::npos) << "the name line: " << name;
}

}  // namespace
