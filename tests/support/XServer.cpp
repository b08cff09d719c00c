/*
 * Runs a private Xvfb and drives it over one xcb connection. Every method but the destructor uses
 * the connection that Start opens, so Start comes first. Keys are named by keysym; Keycode looks
 * each one up in the server's current keyboard map on every call, so RemoveFromKeyboard changes
 * what later presses and grabs find. Sync makes a round trip so callers know earlier requests are
 * handled. DisplayVariable saves DISPLAY and restores it when it is destroyed.
 */
#include "XServer.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QElapsedTimer>
#include <cstdlib>
#include <iterator>
#include <vector>

XServer::~XServer() {
    if (m_conn)
        xcb_disconnect(m_conn);
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
}

bool XServer::Start() {
    // With -displayfd 1, Xvfb picks a free display and writes its number, ending in a newline, to
    // standard output; -nolisten tcp keeps it off the network.
    m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    if (!m_server.waitForStarted(5000))
        return false;
    QByteArray number;
    QElapsedTimer t;
    t.start();
    // Reads until the newline arrives, 20 s pass or Xvfb exits; a number without its newline
    // counts as failure below.
    while (!number.contains('\n') && t.elapsed() < 20000 && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(100);
        number += m_server.readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return false;
    m_display = ":" + QString::fromLatin1(number.trimmed());
    m_conn = xcb_connect(m_display.toLatin1().constData(), nullptr);
    // xcb_connect hands back a connection object even when it fails, so its error state is what
    // tells.
    if (xcb_connection_has_error(m_conn))
        return false;
    // Without XTest, Fake could not inject key events, so Start fails.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_conn, &xcb_test_id);
    return xtest && xtest->present;
}

uint8_t XServer::Keycode(uint32_t keysym) const {
    const xcb_setup_t* setup = xcb_get_setup(m_conn);
    const int first = setup->min_keycode;
    // Asks for the whole key range in one request; keycodes 8 to 255, for example, make 248 keys,
    // each with keysyms_per_keycode entries.
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        m_conn, xcb_get_keyboard_mapping(m_conn, first, count), nullptr);
    if (!map)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    uint8_t found = 0;
    // Scans keys from the lowest keycode and stops at the first that carries the keysym in any
    // column, so a keysym on several keys yields the lowest.
    for (int k = 0; k < count && !found; ++k)
        for (int j = 0; j < map->keysyms_per_keycode; ++j)
            if (syms[k * map->keysyms_per_keycode + j] == keysym)
                found = first + k;
    std::free(map);
    return found;
}

void XServer::Fake(uint8_t type, uint32_t keysym) {
    xcb_test_fake_input(m_conn, type, Keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_conn);
}

void XServer::Press(uint32_t keysym) {
    Fake(XCB_KEY_PRESS, keysym);
}
void XServer::Release(uint32_t keysym) {
    Fake(XCB_KEY_RELEASE, keysym);
}

void XServer::Type(std::initializer_list<uint32_t> keysyms) {
    for (uint32_t k : keysyms) Press(k);
    // Releasing in reverse keeps the keys pressed first held until last: Ctrl, Alt, Home is
    // released as Home, Alt, Ctrl.
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it) Release(*it);
    Sync();
}

void XServer::Sync() {
    // Any reply is a round trip: the server answers only after handling every request sent before
    // it.
    std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

bool XServer::GrabCtrlAlt(uint32_t keysym) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    // A checked request plus xcb_request_check waits for the outcome, so a grab the server
    // refuses, for example one another client holds, returns false.
    xcb_generic_error_t* e = xcb_request_check(
        m_conn, xcb_grab_key_checked(m_conn, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                     Keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool grabbed = !e;
    std::free(e);
    return grabbed;
}

void XServer::RemoveFromKeyboard(uint32_t keysym) {
    // Each pass blanks the lowest key that still carries the keysym; the loop clears at most 8
    // keys and ends early once no key carries it.
    for (int pass = 0; pass < 8; ++pass) {
        const uint8_t key = Keycode(keysym);
        if (!key)
            return;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            m_conn, xcb_get_keyboard_mapping(m_conn, key, 1), nullptr);
        if (!map)
            return;
        const int per = map->keysyms_per_keycode;
        std::free(map);
        // Zero entries are NoSymbol, so the key keeps its code but produces no keysym.
        const std::vector<xcb_keysym_t> none(per, 0);
        xcb_change_keyboard_mapping(m_conn, 1, key, per, none.data());
        Sync();
    }
}

DisplayVariable::DisplayVariable(const QString& display)
    : m_old(qgetenv("DISPLAY")), m_wasSet(qEnvironmentVariableIsSet("DISPLAY")) {
    if (display.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display.toLocal8Bit());
}

DisplayVariable::~DisplayVariable() {
    if (m_wasSet)
        qputenv("DISPLAY", m_old);
    else
        qunsetenv("DISPLAY");
}

QImage XServer::Grab(const QRect& area) const {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        m_conn,
        xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                      static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                      static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()),
                      ~0u),
        nullptr);
    if (!reply)
        return QImage();
    // The server runs at depth 24 with 32 bits per pixel: the layout of RGB32.
    QImage picture;
    const int bytes = xcb_get_image_data_length(reply);
    if (reply->depth == 24 && bytes >= area.width() * area.height() * 4)
        picture = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                         QImage::Format_RGB32)
                      .copy();
    std::free(reply);
    return picture;
}
