/*
 * Holds two parallel tables of mailer texts, one to show and one to store, and turns a stored text
 * back into its row number. Both tables share one row order, so a mailer added to one must go at
 * the same index in the other, ahead of Unlisted.
 */
#include "mailer_rows.h"

// The shown and stored tables differ in spacing and, on rows 5 and 17, in the
// name itself: the file gets the stored wording.
const std::array<const char*, 19> MailerDisplayTable = {
    " XA       FrontDoor         ",
    " XB       Binkleyterm       ",
    " XC       Opus              ",
    " XD       D'Bridge          ",
    " XE       BeeMail           ",
    " XJ       Juggernaut        ",
    " XL       Lora Mailer       ",
    " XM       MainDoor          ",
    " XP       Portal of Power   ",
    " XQ       QFront            ",
    " XS       SeaDog/Phoenix    ",
    " XT       T-Mail            ",
    " XV       Virtual Intermail ",
    " XW       Fido/Tabby        ",
    " XX       InterMail         ",
    " XZ       Trapdoor-Amiga    ",
    " XF       PCBoard Front End ",
    " XG       McMail            ",
    " OT       Unlisted          ",
};

// Unlisted, row 18 of the shown table, has no entry here, which is why this table is one shorter.
const std::array<const char*, 18> MailerStoredTable = {
    " XA        FrontDoor         ",
    " XB        Binkleyterm       ",
    " XC        Opus              ",
    " XD        D'Bridge          ",
    " XE        ExpressMail       ",
    " XJ        Juggernaut        ",
    " XL        Lora Mailer       ",
    " XM        MainDoor          ",
    " XP        Portal of Power   ",
    " XQ        QFront            ",
    " XS        SeaDog/Phoenix    ",
    " XT        T-Mail            ",
    " XV        Virtual Intermail ",
    " XW        Fido/Tabby        ",
    " XX        InterMail         ",
    " XZ        Trapdoor-Amiga    ",
    " XF        PCBoard Front-End ",
    " XG        McMail            ",
};

int MailerRowOf(const std::string& mailer) {
  if (mailer.empty()) return -1;
  // The comparison is exact, blanks included: the shown wording of FrontDoor, with one blank fewer
  // after XA, does not match row 0 and comes out as 18. Changing a text here therefore turns
  // records that hold the old one into Unlisted.
  for (size_t i = 0; i < MailerStoredTable.size(); ++i)
    if (mailer == MailerStoredTable[i]) return static_cast<int>(i);
  return static_cast<int>(UnlistedMailerRow);
}
