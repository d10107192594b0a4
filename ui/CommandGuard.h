// Runs a command so that nothing it throws escapes into the event loop.
#pragma once

#include <functional>

// Runs command; a failure is shown in an error box in the editor's own
// words (running out of memory as such, anything else as an unknown error),
// never with the exception's text.
void runGuarded(const std::function<void()>& command);
