// The yes/no prompt: the default word at the cursor, replaced when the
// answer differs.
#pragma once

#include <string_view>

bool ReadYesNo();
bool AskYesNo(std::string_view question);
