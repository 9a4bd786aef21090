#include "network_pages.h"

void AskNetworkQuestions() {}
