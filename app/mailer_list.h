// The list of front-end mailers and the one-line entry pop-up.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/video.h"

inline constexpr std::string_view MailerListTitle = "Which Front-End Do You Use?";
inline constexpr std::string_view UnlistedMailerTitle = "Please enter mailer type and version?";

extern SaveBuffer ListBuffer;
extern SaveBuffer InputBuffer;

void ChooseMailer();
void PromptInPopup(std::string_view title, std::string& text);
