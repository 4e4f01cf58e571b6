// Linux: detectable auto-repeat asked of the X server through XKB on Qt's own connection.
#include "KeyRepeat.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// xkb.h is C and names a field of one of its structs `explicit`, a C++ keyword; the field is not
// used here, so it is renamed for the length of the header.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace vorelin {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The flag is one of the connection's own, so it must be set on the connection that Qt reads its
// key events from; a connection of our own would change nothing for the window.
bool AskXkb(xcb_connection_t* connection)
{
    // The server takes XKB requests only from a client that has enabled the extension. Qt's
    // keyboard code has done so on this connection already; asking again costs one round trip and
    // keeps the request good on a Qt built without its XKB support.
    const ReplyPtr<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || use->supported == 0) {
        return false;
    }
    constexpr auto kDetectable = static_cast<uint32_t>(XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
    const ReplyPtr<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, kDetectable, kDetectable, 0, 0, 0), nullptr));
    // The server answers with the flags now in force; one that does not support the flag leaves it
    // out rather than failing the request.
    return flags && (flags->value & kDetectable) != 0;
}

} // namespace

std::vector<std::uint32_t> KeysDownNow()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    const auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 == nullptr ? nullptr : x11->connection();
    if (connection == nullptr) {
        return {};
    }
    const ReplyPtr<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    std::vector<std::uint32_t> down;
    if (!keymap) {
        return down;
    }
    // One bit a key code, which is what Qt's xcb plugin gives as a key event's scan code.
    for (std::uint32_t code = 0; code < 256; ++code) {
        if ((keymap->keys[code / 8] >> (code % 8)) & 1U) {
            down.push_back(code);
        }
    }
    return down;
}

bool AskForDetectableAutoRepeat()
{
    // Wayland: no X server in between. Qt's Wayland plugin repeats a held key itself at the
    // compositor's rate, as a release and a press both marked isAutoRepeat() and both stamped with
    // the first press's time; the key's real release is the only one without the mark. So once the
    // marked events are set aside a release is final, and nothing can be asked or refused.
    // The offscreen and minimal platforms repeat nothing.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
    const auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 == nullptr ? nullptr : x11->connection();
    return connection != nullptr && AskXkb(connection);
}

} // namespace vorelin
