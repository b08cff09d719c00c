#pragma once
// The "Application" worker: media framework start-up, the audio device list,
// hot keys, removable-drive notices, termination signals, the stations of
// the configured screens and the daily reboot. Started first, stopped last.

#include <QDBusConnection>
#include <QDateTime>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/HotKeys.h"
#include "platform/MountWatcher.h"
#include "platform/SystemThread.h"

class MasterThread : public SystemThread {
  public:
    using Clock = std::function<QDateTime()>;
    using RebootAction = std::function<bool()>;  // true when the system accepted the request

    MasterThread();

    // Injection points for tests; set before Start.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetRebootAction(RebootAction action) { m_reboot = std::move(action); }

    // One pulse's daily reboot check (worker thread, or a test without a thread).
    void CheckReboot();
    uint32_t RebootCountdown() const { return m_countdown.load(); }

    // Asks systemd-logind on `bus` (the system bus) to reboot now. False when
    // refused, or when no answer came within kRebootCallTimeoutMs.
    static constexpr int kRebootCallTimeoutMs = 2000;
    static bool RequestSystemReboot(const QDBusConnection& bus);

    // Repeats of held hot keys ignored so far (any thread).
    uint32_t HotKeyRepeats() const { return m_hotKeys.RepeatsIgnored(); }

  protected:
    void OnStart() override;
    void OnFinish() override;
    void OnMessage(const ThreadMessage& m) override;
    void OnSignal(uint32_t index, int fd) override;
    void OnPulse(uint64_t count) override;

  private:
    void BuildAudioDeviceList();
    void CreateStations();
    void StopStations();

    Clock m_clock;                         // set before Start
    RebootAction m_reboot;                 // set before Start
    std::atomic<uint32_t> m_countdown{0};  // written by the worker, read by tests
    HotKeys m_hotKeys;                     // worker thread
    MountWatcher m_mounts;                 // worker thread
    int m_hotKeySlot = -1;                 // wait-handle slots; worker thread
    int m_mountSlot = -1;
    int m_signalSlot = -1;
};
