#pragma once
// A private X server (Xvfb, on a display number it picks itself) and a
// keyboard of the test's own on it: keys pressed and released through XTest
// as if typed.

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <cstdint>
#include <initializer_list>

struct xcb_connection_t;

class XServer {
  public:
    // X keysyms the tests type.
    static constexpr uint32_t kControl = 0xffe3;  // Control_L
    static constexpr uint32_t kAlt = 0xffe9;      // Alt_L
    static constexpr uint32_t kBackSpace = 0xff08;
    static constexpr uint32_t kHome = 0xff50;

    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb and connects the keyboard. False when either fails.
    bool Start();
    QString Display() const { return m_display; }
    xcb_connection_t* Connection() const { return m_conn; }

    uint8_t Keycode(uint32_t keysym) const;  // 0 when no key makes it
    void Press(uint32_t keysym);
    void Release(uint32_t keysym);
    // Presses the keys in order, then releases them in reverse order.
    void Type(std::initializer_list<uint32_t> keysyms);
    // Returns once the server has handled everything sent so far.
    void Sync();
    // Another client's grab of Ctrl+Alt+<keysym> on the root window.
    bool GrabCtrlAlt(uint32_t keysym);
    // Takes the keysym off every key of the keyboard.
    void RemoveFromKeyboard(uint32_t keysym);
    // What the screen shows in `area` (root window pixels), as RGB32; null
    // when the server does not answer.
    QImage Grab(const QRect& area) const;

  private:
    void Fake(uint8_t type, uint32_t keysym);

    QProcess m_server;
    QString m_display;
    xcb_connection_t* m_conn = nullptr;
};

// Points DISPLAY at `display` (unset when empty) while it lives.
class DisplayVariable {
  public:
    explicit DisplayVariable(const QString& display);
    ~DisplayVariable();

  private:
    QByteArray m_old;
    bool m_wasSet;
};
