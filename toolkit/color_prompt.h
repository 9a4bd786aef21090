// The colour sequence prompt that Ctrl-P opens inside a field.
#pragma once

#include <string>

std::string AskColorSequence();
// Makes Ctrl-P in every field ask through this prompt; program start calls it.
void InstallColorPrompt();
