// Reading the X clipboard of another program on a connection of our own, so
// that the size of what it offers is known, and too much refused, before it
// is read whole (Qt's own clipboard reads everything into memory first).
//
// The owner hands the data over in one property, whose size is asked before
// it is read, or piece by piece (INCR), when each piece is counted and
// looked at as it comes. The read blocks its caller, at most Timeout
// between two steps of the owner.
#pragma once

#include <QByteArray>

#include <functional>

struct SelectionRead {
    enum Outcome {
        Read,       // bytes holds all of it
        Refused,    // no owner, or it does not offer the target
        TooLarge,   // more than the limit was offered
        Stopped,    // goOn said to stop; bytes holds what came so far
        Failed,     // no connection, the owner stopped answering, or went away
    };
    Outcome outcome = Failed;
    QByteArray bytes;
};

namespace x11selection {

inline constexpr int Timeout = 5000;   // milliseconds

// Reads target (a MIME type such as "image/png") of the CLIPBOARD selection
// of display. goOn is given the bytes read so far after each piece of a
// transfer in pieces; false stops it.
SelectionRead ReadClipboard(const QByteArray& display, const QByteArray& target, qsizetype limit,
                            const std::function<bool(const QByteArray&)>& goOn);

// The display the application's X connection was opened on, as a display
// name for another connection; empty when the application is not on X.
QByteArray ApplicationDisplay();

}  // namespace x11selection
