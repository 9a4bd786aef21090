// The question at start when an earlier run left a draft of the application.
#pragma once

#include <ctime>

// Asks, in a pop-up over the backdrop, whether to go on with the application
// that was interrupted, naming when it was last kept. Yes (and Esc, which
// leaves the default Yes standing, so that nothing is thrown away by a slip)
// goes on with it. Leaves the screen as it found it: the backdrop is cleared
// away by the next page, and the colours are the ones in force before.
bool AskToResume(std::time_t keptAt);
