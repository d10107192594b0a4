/*
 * Runs a command and turns anything it throws into an error box, so a failing command ends with a
 * message instead of leaving the event loop.
 */
#include "ui/CommandGuard.h"

#include "core/Messages.h"
#include "ui/PlatformBackend.h"

#include <new>
#include <stdexcept>

void runGuarded(const std::function<void()>& command)
{
    const char* message = nullptr;
    try {
        command();
    } catch (const std::bad_alloc&) {
        message = msg::OutOfMemory;
    } catch (const std::length_error&) {   // a size beyond what a container can hold
        message = msg::OutOfMemory;
    } catch (...) {
        message = msg::UnknownError;
    }
    // Stays null when the command returns normally; then no box is shown.
    if (message)
        messageBox(message, msg::Error, MessageKind::Error);
}
