#pragma once
// System-wide hot keys as X11 key grabs on the root window (grabbed with and
// without the CapsLock and NumLock masks). Without an X11 display there are
// no hot keys. A hot key acts once per press: the key repeats while it is
// held (XKB's detectable auto-repeat turns those into presses without
// releases) are ignored.

#include <atomic>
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

    // Connects to $DISPLAY and grabs both keys. False when there is no
    // display. A key that is not on the keyboard, or that another program
    // has grabbed, is logged as a warning and left out.
    bool Register();
    void Unregister();
    int Fd() const;
    // After the fd signalled: identifiers of the hot keys pressed.
    std::vector<int> Pressed();
    // Key repeats ignored so far (any thread).
    uint32_t RepeatsIgnored() const { return m_repeats.load(); }

  private:
    struct Key {
        int id;
        const char* name;  // as in the warnings
        uint32_t keysym;
        uint8_t keycode = 0;  // 0: not grabbed
        bool held = false;    // pressed and not yet released
    };
    Key* Find(uint8_t keycode);

    xcb_connection_t* m_conn = nullptr;  // owner thread only
    uint32_t m_root = 0;                 // owner thread only
    bool m_detectableRepeat = false;     // owner thread only
    Key m_keys[2] = {{kToggleConsole, "Ctrl+Alt+Backspace", 0xff08},
                     {kHomeConsole, "Ctrl+Alt+Home", 0xff50}};  // owner thread only
    std::atomic<uint32_t> m_repeats{0};                         // written by the owner thread
};
