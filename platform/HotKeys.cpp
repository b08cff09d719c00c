#include "platform/HotKeys.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t kXkBackSpace = 0xff08;
constexpr uint32_t kXkHome = 0xff50;
constexpr uint16_t kBaseMods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// With and without CapsLock (Lock) and NumLock (Mod2).
constexpr uint16_t kExtraMods[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                   XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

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
}  // namespace

HotKeys::~HotKeys() {
    Unregister();
}

bool HotKeys::Register() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    m_conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_conn)) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        return false;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    m_backspace = KeycodeFor(m_conn, kXkBackSpace);
    m_home = KeycodeFor(m_conn, kXkHome);
    for (uint8_t key : {m_backspace, m_home}) {
        if (!key)
            continue;
        for (uint16_t extra : kExtraMods)
            xcb_grab_key(m_conn, 1, m_root, kBaseMods | extra, key, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC);
    }
    xcb_flush(m_conn);
    return true;
}

void HotKeys::Unregister() {
    if (!m_conn)
        return;
    for (uint8_t key : {m_backspace, m_home}) {
        if (!key)
            continue;
        for (uint16_t extra : kExtraMods) xcb_ungrab_key(m_conn, key, m_root, kBaseMods | extra);
    }
    xcb_flush(m_conn);
    xcb_disconnect(m_conn);
    m_conn = nullptr;
}

int HotKeys::Fd() const {
    return m_conn ? xcb_get_file_descriptor(m_conn) : -1;
}

std::vector<int> HotKeys::Pressed() {
    std::vector<int> ids;
    if (!m_conn)
        return ids;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(m_conn)) {
        if ((ev->response_type & ~0x80) == XCB_KEY_PRESS) {
            auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
            if ((key->state & kBaseMods) == kBaseMods) {
                if (key->detail == m_backspace)
                    ids.push_back(kToggleConsole);
                if (key->detail == m_home)
                    ids.push_back(kHomeConsole);
            }
        }
        std::free(ev);
    }
    return ids;
}
