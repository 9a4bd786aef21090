// The front-end mailers' rows: the names the list shows, the texts the
// application file stores, and which row a stored text belongs to.
#pragma once

#include <array>
#include <string>

extern const std::array<const char*, 19> MailerDisplayTable;
extern const std::array<const char*, 18> MailerStoredTable;

// The list's row (0-based) for a mailer text: the row whose stored text it
// is, else Unlisted for a typed one; -1 for none.
int MailerRowOf(const std::string& mailer);
