/*
 * Reads the CLIPBOARD selection over an xcb connection of its own that lasts one call. It makes a
 * hidden window, asks the owner to convert the selection onto a property of that window, then
 * reads the property. The read is either one request after its size is checked, or, for INCR,
 * piece by piece as PropertyNotify events announce each piece. WaitFor is the only step that
 * blocks, and each wait is bounded by Timeout. The connection and every reply are held in
 * unique_ptrs, so each early return disconnects and frees them. ApplicationDisplay names the
 * display the connection is opened on.
 */
#include "ui/X11Selection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>

namespace x11selection {

namespace {

// Closing the connection also makes the X server destroy the window created on it, so no return
// path has to destroy it.
struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// xcb allocates its replies and events with malloc, and the caller frees them with free.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
ReplyPtr<Reply> Owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// only_if_exists is 0, so the server creates the atom when no client has yet. A failed request
// gives XCB_ATOM_NONE, which is 0, and callers test for that.
xcb_atom_t Atom(xcb_connection_t* c, const QByteArray& name)
{
    auto reply = Owned(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

using Clock = std::chrono::steady_clock;

// The next event that matches, waiting at most Timeout; others are dropped
// (they are all of this connection's own window). Null on timeout or when
// the connection broke.
template <class Matches>
ReplyPtr<xcb_generic_event_t> WaitFor(xcb_connection_t* c, Matches&& matches)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(Timeout);
    for (;;) {
        // Each event is owned at once, so one that does not match is freed when the next loop turn
        // replaces it.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            auto owned = Owned(event);
            if (matches(event))
                return owned;
        }
        if (xcb_connection_has_error(c))
            return Owned<xcb_generic_event_t>(nullptr);
        // The wait left before the deadline, in milliseconds. poll sleeps until the socket has
        // data or that time runs out; the loop then drains events again, so the deadline is
        // checked once per wake-up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Owned<xcb_generic_event_t>(nullptr);
        pollfd waiting {xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&waiting, 1, static_cast<int>(left));
    }
}

// Reads the property whole, up to words 32-bit units, deleting it when
// asked.
ReplyPtr<xcb_get_property_reply_t> GetProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                                bool remove, uint32_t words)
{
    return Owned(xcb_get_property_reply(
        c, xcb_get_property(c, remove, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
}

}  // namespace

QByteArray ApplicationDisplay()
{
    // Only the xcb platform has an X display; on any other platform the empty name tells callers
    // not to try.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QByteArray();
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (Display* display = x11->display())
            return QByteArray(XDisplayString(display));
    // Without the native interface, the DISPLAY variable is the name the application itself would
    // have used.
    return qgetenv("DISPLAY");
}

SelectionRead ReadClipboard(const QByteArray& display, const QByteArray& target, qsizetype limit,
                            const std::function<bool(const QByteArray&)>& goOn)
{
    SelectionRead result;
    int screenNumber = 0;
    // A null display name makes xcb use DISPLAY; screenNumber receives the screen the name
    // selects, for example 1 for ":0.1".
    Connection connection(xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c))
        return result;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps the root iterator to that screen; a number beyond the roots the server lists ends with
    // rem at 0 and a Failed result.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return result;
    // A window of our own that the owner puts the data on.
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // An input-only 1×1 window that is never mapped, created only so that it receives
    // PropertyNotify events for the transfer property.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t clipboard = Atom(c, "CLIPBOARD");
    const xcb_atom_t targetAtom = Atom(c, target);
    const xcb_atom_t property = Atom(c, "BMPEDIT_CLIPBOARD");
    const xcb_atom_t incr = Atom(c, "INCR");
    if (!clipboard || !targetAtom || !property || !incr)
        return result;

    xcb_convert_selection(c, window, clipboard, targetAtom, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    auto notified = WaitFor(c, [](const xcb_generic_event_t* event) {
        return (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
    });
    if (!notified)
        return result;
    // Per ICCCM, a SelectionNotify with no property means the conversion was refused or nobody
    // owns the selection.
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property == XCB_ATOM_NONE) {
        result.outcome = SelectionRead::Refused;
        return result;
    }

    // Its type and size, nothing of it read yet.
    auto head = GetProperty(c, window, property, false, 0);
    if (!head)
        return result;
    // Rounds the limit up to 32-bit words: a limit of 10 gives 3 words, 12 bytes.
    const uint64_t maxWords = (static_cast<uint64_t>(limit) + 3) / 4;
    if (head->type != incr) {
        // A read of 0 words returns nothing and reports the whole length in bytes_after. Deleting
        // the property tells the owner, as ICCCM asks, that the requestor is done with it.
        if (head->bytes_after > static_cast<uint64_t>(limit)) {
            xcb_delete_property(c, window, property);
            result.outcome = SelectionRead::TooLarge;
            return result;
        }
        // Example: 10 bytes give (10 + 3) / 4 = 3 words, enough for the whole value.
        auto whole = GetProperty(c, window, property, true, static_cast<uint32_t>((head->bytes_after + 3) / 4));
        if (!whole)
            return result;
        result.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(whole.get())),
                                  xcb_get_property_value_length(whole.get()));
        result.outcome = SelectionRead::Read;
        return result;
    }

    // In pieces. The INCR property holds a lower bound of the size, which
    // some owners leave out.
    auto bound = GetProperty(c, window, property, false, 1);
    if (bound && bound->format == 32 && xcb_get_property_value_length(bound.get()) >= 4) {
        uint32_t announced = 0;
        std::memcpy(&announced, xcb_get_property_value(bound.get()), 4);
        if (announced > static_cast<uint64_t>(limit)) {
            result.outcome = SelectionRead::TooLarge;
            return result;   // the transfer is never started
        }
    }
    // Deleting it asks for the first piece; each deletion asks for the
    // next, and an empty piece ends the transfer.
    xcb_delete_property(c, window, property);
    xcb_flush(c);
    for (;;) {
        auto event = WaitFor(c, [property](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            return notify->atom == property && notify->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!event)
            return result;
        // Asks one word more than the limit allows, so a piece that goes past the limit shows more
        // bytes than limit and is refused below rather than cut short.
        auto piece = GetProperty(c, window, property, true, static_cast<uint32_t>(maxWords + 1));
        xcb_flush(c);
        if (!piece)
            return result;
        const int length = xcb_get_property_value_length(piece.get());
        if (length == 0) {
            result.outcome = SelectionRead::Read;
            return result;
        }
        // The running total is checked before appending, so bytes never grows past limit.
        if (result.bytes.size() + length > limit) {
            result.outcome = SelectionRead::TooLarge;
            return result;
        }
        result.bytes.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
        if (!goOn(result.bytes)) {
            result.outcome = SelectionRead::Stopped;
            return result;
        }
    }
}

}  // namespace x11selection
