// The editor colours the forms and the mailer list edit in.
#pragma once

// White on blue while a field is edited, cyan on black afterwards, no upper
// casing; stored into EditorSettings on every pass of their key loops.
void ApplyEditStyle();
