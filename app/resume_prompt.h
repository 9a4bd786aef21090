// The question at start when an earlier run left a draft of the application.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

inline constexpr std::string_view ResumeNotice = "An application was interrupted before it was written.";
inline constexpr std::string_view ResumeQuestion = "Go on with it? ";
// Told when a keep failed after the draft offered: what was typed later is lost.
inline constexpr std::string_view ResumeBehindNotice = "What was typed after that could not be kept.";
// "It was last kept on 2026-12-23 at 14:05.", in local time.
std::string KeptAtText(std::time_t keptAt);

// Asks, in a pop-up over the backdrop, whether to go on with the application
// that was interrupted, naming when it was last kept and, when a keep
// failed after that (behind), that what was typed later is lost. Yes (and
// Esc, which leaves the default Yes standing, so that nothing is thrown away
// by a slip) goes on with it. Leaves the screen as it found it: the backdrop is cleared
// away by the next page, and the colours are the ones in force before.
bool AskToResume(std::time_t keptAt, bool behind);
