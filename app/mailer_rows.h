// The front-end mailers' rows: the names the list shows, the texts the
// application file stores, and which row a stored text belongs to.
#pragma once

#include <array>
#include <string>

extern const std::array<const char*, 19> MailerDisplayTable;
extern const std::array<const char*, 18> MailerStoredTable;

// The last shown row, Unlisted, is the one without a stored text.
inline constexpr size_t UnlistedMailerRow = MailerStoredTable.size();
// The rows the list shows, Unlisted among them.
inline constexpr size_t MailerRowCount = UnlistedMailerRow + 1;
static_assert(MailerDisplayTable.size() == MailerRowCount);

// The list's row (0-based) for a mailer text: the row whose stored text it
// is, else Unlisted for a typed one; -1 for none.
int MailerRowOf(const std::string& mailer);
