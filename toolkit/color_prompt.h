// The colour sequence prompt that Ctrl-P opens inside a field.
#pragma once

#include <string>

std::string AskColorSequence();
