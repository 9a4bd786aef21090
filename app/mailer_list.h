// The list of front-end mailers and the one-line entry pop-up.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "toolkit/video.h"

extern const std::array<const char*, 19> MailerDisplayTable;
extern const std::array<const char*, 18> MailerStoredTable;

extern SaveBuffer ListBuffer;
extern SaveBuffer InputBuffer;

void ChooseMailer();
// The list's row (0-based) for a mailer text: the row whose stored text it
// is, else Unlisted for a typed one; -1 for none.
int MailerRowOf(const std::string& mailer);
void PromptInPopup(std::string_view title, std::string& text);
