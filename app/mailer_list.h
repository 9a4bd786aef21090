// The list of front-end mailers and the one-line entry pop-up.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/video.h"

extern SaveBuffer ListBuffer;
extern SaveBuffer InputBuffer;

void ChooseMailer();
void PromptInPopup(std::string_view title, std::string& text);
