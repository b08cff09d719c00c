#pragma once
// Timed fades of one screen, on a thread of their own ("<screen> Fader"):
//   - colour fades of the overlay's colour layer: mode 2 fades the picture
//     out to the colour (transparent to opaque), mode 3 fades it in again;
//   - cross-fades between the two video layers of the screen surface (mode 1).
// The clock is the thread's pulse: during a fade the interval is the fade's
// delay and every pulse is one step; idle, the interval is infinite.
//
// Start and abort run on the caller's thread; they only hand the parameters
// over (under m_pendingLock) and post a message, so a running fade takes them
// over between two steps.

#include <QColor>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/SystemThread.h"

class ImageWindow;
class ScreenSurface;

namespace fadermsg {
constexpr uint32_t StartColorFade = 0x80CE;
constexpr uint32_t Abort = 0x80CF;
constexpr uint32_t StartCrossFade = 0x80D0;
constexpr uint32_t CrossFadeDone = 0x80CC;  // to the station
}  // namespace fadermsg

class FaderThread : public SystemThread {
  public:
    static constexpr int kModeCross = 1;
    static constexpr int kModeOut = 2;
    static constexpr int kModeIn = 3;

    // The useful ranges of a fade: step 1..255 per pulse, delay 1..1000 ms
    // (a delay is read as unsigned, so a negative one becomes 1000).
    static int ClampStep(int step) { return std::clamp(step, 1, 255); }
    static uint32_t ClampDelay(uint32_t delay) { return std::clamp<uint32_t>(delay, 1, 1000); }

    // `station` gets the cross-fade's end message (nullptr: nobody);
    // `overlay` and `surface` must outlive the thread's run.
    FaderThread(const QString& name, SystemThread* station, ImageWindow* overlay,
                ScreenSurface* surface, int screenNumber);

    // Any thread. Step is clamped to 1..255 and delay to 1..1000 ms; modes
    // other than 2 and 3 are refused (logged). A change of the overlay's
    // layers (clear, image, colour) between this call and the fade's
    // beginning on the fader thread cancels the fade.
    void StartColorFade(const QColor& colour, int step, uint32_t delay, int mode);
    // Any thread. Direction non-zero fades slot 0 out and slot 1 in.
    void StartCrossFade(int direction, int step, uint32_t delay);
    // Any thread. Nothing when no fade runs.
    void AbortFade();

    // Any thread: the screen number that FADER events carry (the station
    // was renumbered).
    void SetScreenNumber(int number) { m_screenNumber.store(number); }
    int ScreenNumber() const { return m_screenNumber.load(); }

    // Cleared by a closing station: colour fade steps stop painting.
    void SetRunning(bool on) { m_running.store(on ? 1 : 0); }
    bool Running() const { return m_running.load() == 1; }

  protected:
    void OnMessage(const ThreadMessage& message) override;
    void OnPulse(uint64_t count) override;

  private:
    struct Fade {
        QColor colour{0, 0, 0, 0};
        uint32_t delay = 1;
        int mode = 0;
        int direction = 0;
        int step = 1;
        int level = 0;
        int red = 0, green = 0, blue = 0;
        uint64_t requestedAt = 0;  // colour fades: the overlay's layer generation when asked
    };

    void BeginColorFade();
    void BeginCrossFade();
    void ColorStep();
    void CrossStep();

    SystemThread* const m_station;
    ImageWindow* const m_overlay;
    ScreenSurface* const m_surface;
    std::atomic<int> m_screenNumber;  // any thread

    Fade m_fade;  // fader thread only: the running fade
    // Fader thread only: the overlay's layer generation the running colour
    // fade began; its steps change nothing once the overlay left it.
    uint64_t m_fadeGeneration = 0;

    std::mutex m_pendingLock;
    Fade m_pending;  // guarded by m_pendingLock: the next fade's parameters

    std::atomic<int> m_running{1};
};
