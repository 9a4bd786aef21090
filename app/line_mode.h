// The application asked line by line instead of on the full screen: for
// speech screen readers, terminals that cannot show the screen, and
// scripts. The same record, rules, draft and file writer as the full screen,
// so the same answers write the same TAVIX.APP.
#pragma once

#include "console/run_error.h"
#include "line_channel.h"
#include "program.h"

// The input ended before the application was complete: the keyboard's end,
// as on the full screen. The draft stays for the next run.
inline constexpr int InputEndedStatus = IoError::DeviceReadFault;

extern const ApplicationScreens LineScreens;

// One run through the ports; `run` is given and filled as RunJoinkit fills
// it. An input that ends early is told on standard error with how to go on.
void RunLineMode(JoinkitRun& run, const LinePorts& ports);
