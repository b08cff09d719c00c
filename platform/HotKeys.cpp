/*
 * Grabs key combinations with Control and Mod1 on the X root window over a private xcb connection,
 * and turns the server's key events into the ids of newly pressed keys. Register() connects, asks
 * XKB for detectable auto-repeat, resolves each key's keysym to a keycode and grabs it under each
 * CapsLock/NumLock state. Pressed() drains queued events without blocking and uses a held flag per
 * key to count repeats in m_repeats instead of reporting them again. Unregister() releases the
 * grabs and disconnects. Fd() gives the connection's descriptor, so the caller can wait on it
 * before calling Pressed().
 */
#include "platform/HotKeys.h"

#include <xcb/xcb.h>
// xkb.h names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

namespace {
constexpr uint16_t kBaseMods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// With and without CapsLock (Lock) and NumLock (Mod2).
constexpr uint16_t kExtraMods[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                   XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// X11's core error code for BadAccess, which the server returns when another client already holds
// the same grab.
constexpr uint8_t kBadAccess = 10;

// Fetches the whole keyboard mapping and returns the first keycode that has the keysym in any
// column, or 0 when none does or the request fails.
uint8_t KeycodeFor(xcb_connection_t* c, uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    uint8_t first = setup->min_keycode;
    uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    auto cookie = xcb_get_keyboard_mapping(c, first, count);
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(c, cookie, nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    int per = reply->keysyms_per_keycode;
    uint8_t found = 0;
    for (int k = 0; k < count && !found; ++k)
        for (int j = 0; j < per; ++j)
            if (syms[k * per + j] == keysym) {
                found = static_cast<uint8_t>(first + k);
                break;
            }
    std::free(reply);
    return found;
}

// Asks the server to send a held key's repeats as presses without releases.
bool EnableDetectableRepeat(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xkb_id);
    // UseExtension is sent only when the server announced XKB.
    if (!ext || !ext->present)
        return false;
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported)
        return false;
    constexpr uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
    // Both the change mask and the value are `flag`, which sets it; the reply's value says whether
    // the server really turned it on.
    const bool on = flags && (flags->value & flag);
    std::free(flags);
    return on;
}
}  // namespace

HotKeys::~HotKeys() {
    Unregister();
}

bool HotKeys::Register() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    // xcb_connect returns a connection object even when it fails, so the error check below must
    // still disconnect it.
    m_conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_conn)) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        return false;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    m_detectableRepeat = EnableDetectableRepeat(m_conn);
    // Cleared so that a key held during an earlier registration is not taken for a repeat.
    for (Key& key : m_keys) {
        key.held = false;
        key.keycode = KeycodeFor(m_conn, key.keysym);
        if (!key.keycode) {
            SystemLog(QtWarningMsg, "Hot key %1 is not available: no key of the keyboard makes it",
                      key.name);
            continue;
        }
        // Each grab is checked: the server refuses a combination another
        // client holds (BadAccess), and such a key would never reach us.
        uint8_t error = 0;
        // One grab per lock state: with NumLock on, a press arrives with state Control|Mod1|Mod2,
        // which only the grab with Mod2 matches.
        for (uint16_t extra : kExtraMods) {
            xcb_void_cookie_t cookie =
                xcb_grab_key_checked(m_conn, 1, m_root, kBaseMods | extra, key.keycode,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* e = xcb_request_check(m_conn, cookie)) {
                if (!error)
                    error = e->error_code;
                std::free(e);
            }
        }
        if (!error)
            continue;
        // Partial grabs are undone, so a key is grabbed in all four states or in none.
        for (uint16_t extra : kExtraMods)
            xcb_ungrab_key(m_conn, key.keycode, m_root, kBaseMods | extra);
        key.keycode = 0;
        if (error == kBadAccess)
            SystemLog(QtWarningMsg, "Hot key %1 is not available: another program has grabbed it",
                      key.name);
        else
            SystemLog(QtWarningMsg, "Hot key %1 is not available: X11 error %2", key.name, error);
    }
    xcb_flush(m_conn);
    return true;
}

void HotKeys::Unregister() {
    if (!m_conn)
        return;
    for (Key& key : m_keys) {
        if (!key.keycode)
            continue;
        for (uint16_t extra : kExtraMods)
            xcb_ungrab_key(m_conn, key.keycode, m_root, kBaseMods | extra);
        key.keycode = 0;
    }
    xcb_flush(m_conn);
    xcb_disconnect(m_conn);
    m_conn = nullptr;
}

int HotKeys::Fd() const {
    return m_conn ? xcb_get_file_descriptor(m_conn) : -1;
}

// Keycode 0 marks a key that could not be grabbed, so it never matches.
HotKeys::Key* HotKeys::Find(uint8_t keycode) {
    for (Key& key : m_keys)
        if (key.keycode && key.keycode == keycode)
            return &key;
    return nullptr;
}

std::vector<int> HotKeys::Pressed() {
    std::vector<int> ids;
    if (!m_conn)
        return ids;
    xcb_generic_event_t* next = nullptr;  // read ahead while looking for a repeat
    while (xcb_generic_event_t* ev = next ? next : xcb_poll_for_event(m_conn)) {
        next = nullptr;
        // The top bit only marks events sent by another client through SendEvent.
        const uint8_t type = ev->response_type & ~0x80;
        if (type == XCB_KEY_PRESS) {
            auto* event = reinterpret_cast<xcb_key_press_event_t*>(ev);
            if (Key* key = Find(event->detail)) {
                // With detectable auto-repeat, repeats arrive as presses without releases, and
                // this branch counts them.
                if (key->held) {
                    m_repeats.fetch_add(1);
                } else if ((event->state & kBaseMods) == kBaseMods) {
                    key->held = true;
                    ids.push_back(key->id);
                }
            }
        } else if (type == XCB_KEY_RELEASE) {
            auto* event = reinterpret_cast<xcb_key_release_event_t*>(ev);
            if (Key* key = Find(event->detail)) {
                bool repeat = false;
                // Without detectable auto-repeat a repeat is a release and a
                // press of the same key with the same time, sent together.
                if (!m_detectableRepeat && key->held) {
                    // Reads only events already received, without reading the socket. An event
                    // that is not the matching press stays in `next` and is handled on the next
                    // loop pass, so it is not lost.
                    next = xcb_poll_for_queued_event(m_conn);
                    auto* press = reinterpret_cast<xcb_key_press_event_t*>(next);
                    if (next && (next->response_type & ~0x80) == XCB_KEY_PRESS &&
                        press->detail == event->detail && press->time == event->time) {
                        repeat = true;
                        m_repeats.fetch_add(1);
                        std::free(next);
                        next = nullptr;
                    }
                }
                // Only a real release clears held, so the next press is reported again.
                if (!repeat)
                    key->held = false;
            }
        }
        std::free(ev);
    }
    return ids;
}
