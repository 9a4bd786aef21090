// The four information pages about the network, each ending in a question.
#pragma once

#include <array>
#include <string_view>
#include <vector>

struct NetworkPage {
  int FirstRow;
  std::vector<std::string_view> Lines;  // "" is an empty row
  std::string_view Question;
};

// Pages 1 to 4 as NetworkPages[0..3]; the e-mail page's yes asks for the
// sub-domain.
extern const std::array<NetworkPage, 4> NetworkPages;
inline constexpr int EmailPage = 3;
inline constexpr std::string_view SubDomainTitle = "Please enter a preferred sub-domain name?";

// The answer a page's question offers: the one given before (in a draft or
// a file read back), else the prompt's own default.
bool QuestionDefault(int page);

void AskNetworkQuestions();
