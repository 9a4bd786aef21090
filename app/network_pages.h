// The four information pages about the network, each ending in a question.
#pragma once

void AskNetworkQuestions();
