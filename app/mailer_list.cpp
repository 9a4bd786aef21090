#include "mailer_list.h"

SaveBuffer ListBuffer{};
SaveBuffer InputBuffer{};

void ChooseMailer() {}
void PromptInPopup(std::string_view, std::string&) {}
