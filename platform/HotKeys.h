#pragma once
// System-wide hot keys as X11 key grabs on the root window (grabbed with and
// without the CapsLock and NumLock masks). Without an X11 display there are
// no hot keys.

#include <cstdint>
#include <vector>

struct xcb_connection_t;

class HotKeys {
  public:
    static constexpr int kToggleConsole = 3100;  // Ctrl+Alt+Backspace
    static constexpr int kHomeConsole = 64206;   // Ctrl+Alt+Home

    HotKeys() = default;
    ~HotKeys();
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // Connects to $DISPLAY and grabs both keys. False when there is no display.
    bool Register();
    void Unregister();
    int Fd() const;
    // After the fd signalled: identifiers of the hot keys pressed.
    std::vector<int> Pressed();

  private:
    xcb_connection_t* m_conn = nullptr;  // owner thread only
    uint32_t m_root = 0;
    uint8_t m_backspace = 0;
    uint8_t m_home = 0;
};
