/*
 * Runs the "Application" worker. On start it initialises the media framework, registers the
 * hot-key, mount-change and termination-signal descriptors as wait handles, builds the audio
 * device list, creates one station per configured screen and posts StationsReady to the main
 * window. OnSignal tells the three sources apart by the slot numbers saved at start. Every pulse
 * runs the daily reboot check with the injectable clock and reboot action. On finish, the stations
 * are stopped before the wait handles are cleared and the hot keys unregistered.
 */
#include "app/MasterThread.h"

#include <poll.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/Log.h"
#include "platform/MainHub.h"
#include "platform/ProcessSignals.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"

MasterThread::MasterThread() : SystemThread("Application", 1000) {
    // The constructor defaults use the real clock and the system bus; SetClock and SetRebootAction
    // replace them before Start.
    m_clock = [] { return QDateTime::currentDateTime(); };
    m_reboot = [] { return RequestSystemReboot(QDBusConnection::systemBus()); };
}

void MasterThread::OnStart() {
    QString error;
    if (!InitMediaFramework(&error))
        SystemLog(QtCriticalMsg, "Unable to initialize Media Foundation interface: %1", error);

    if (m_hotKeys.Register())
        m_hotKeySlot = static_cast<int>(AddWaitHandle(m_hotKeys.Fd()));
    else
        SystemLog(QtWarningMsg, "No X11 display: hot keys are not available");

    if (m_mounts.Open())
        m_mountSlot = static_cast<int>(AddWaitHandle(m_mounts.Fd(), POLLPRI));
    else
        SystemLog(QtWarningMsg, "Error %1 calling RegisterDeviceNotification()", HexCode(errno));

    // A negative descriptor means there is no signal source, so m_signalSlot stays -1.
    if (int fd = TerminationSignalFd(); fd >= 0)
        m_signalSlot = static_cast<int>(AddWaitHandle(fd));

    BuildAudioDeviceList();
    CreateStations();
    PostMainWindow(code::StationsReady);
}

void MasterThread::OnFinish() {
    StopStations();
    ClearWaitHandles();
    m_hotKeys.Unregister();
}

void MasterThread::OnMessage(const ThreadMessage&) {}

void MasterThread::OnSignal(uint32_t index, int) {
    const int slot = static_cast<int>(index);
    if (slot == m_signalSlot) {
        if (DrainTerminationSignals() > 0)
            PostMainWindow(code::ForcedExit);
    } else if (slot == m_hotKeySlot) {
        for (int id : m_hotKeys.Pressed())
            PostMainWindow(id == HotKeys::kToggleConsole ? code::ToggleConsole : code::HomeConsole);
    } else if (slot == m_mountSlot) {
        for (const DriveChange& c : m_mounts.Changes()) PostDriveChanged(c.arrived, c.mountPoint);
    }
}

void MasterThread::OnPulse(uint64_t) {
    CheckReboot();
}

void MasterThread::CheckReboot() {
    // One snapshot serves the whole check, so dailyReboot and rebootTime come from the same
    // published set.
    const std::shared_ptr<const AppSettings> settings = app::Config();
    if (!settings->dailyReboot)
        return;
    const QTime now = m_clock().time();
    const QTime at = settings->rebootTime;
    // Only the hour and minute are compared, so every pulse inside the configured minute counts.
    if (now.hour() != at.hour() || now.minute() != at.minute())
        return;
    // Worked count: the first matching pulse finds 0, warns and stores 1. Later pulses store 2, 3
    // and so on, and the pulse that stores 60 resets the count and asks for the reboot, which
    // makes 60 matching pulses in all.
    uint32_t count = m_countdown.load();
    if (count == 0) {
        SystemLog(QtWarningMsg, "System will reboot in %1 seconds", 60);
        m_countdown.store(1);
        return;
    }
    m_countdown.store(++count);
    if (count < 60)
        return;
    // Because the count is reset before the request, further pulses in the same minute start a new
    // countdown with a fresh warning.
    m_countdown.store(0);
    SystemLog(QtWarningMsg, "Initiating system reboot");
    if (!m_reboot())
        SystemLog(QtWarningMsg, "The system refused the reboot request");
}

bool MasterThread::RequestSystemReboot(const QDBusConnection& bus) {
    if (!bus.isConnected())
        return false;
    // A plain method call: no introspection of the service first, and a short
    // limit, so a stalled logind cannot hold up the pulses for long.
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "Reboot");
    call << false;  // not interactive: no authentication prompt
    // Blocks for at most kRebootCallTimeoutMs. A refusal returns an error reply, and a timeout
    // returns no ReplyMessage either, so both give false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kRebootCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void MasterThread::BuildAudioDeviceList() {
    // Entry 0 is the default device with an empty id, so the detected sinks take positions 1 and
    // up, matching the numbers logged below.
    QList<AudioDevice> list{{QStringLiteral("System Default"), QString()}};
    const QList<AudioDevice> sinks = EnumerateAudioSinks();
    SystemLog(QtInfoMsg, "Detected %1 audio devices", sinks.size());
    int i = 1;
    for (const AudioDevice& d : sinks) {
        list << d;
        SystemLog(QtInfoMsg, "Audio Device %1 (NAME:%2 ID:%3)", i++, d.name, d.id);
    }
    app::SetAudioDevices(std::move(list));
}

void MasterThread::CreateStations() {
    // Station i serves screen i + 1; each is running before the next is made.
    const int count = std::min(app::screenCount.load(), kMaxScreens);
    for (int i = 0; i < count; ++i) {
        // Each station is started and given its screen before it is appended to the shared list.
        StationRef station = app::AdoptStation(new PlayStation(app::screens[i].name, i));
        station->Start();
        station->ApplyScreen(app::screens[i]);
        app::AppendStation(std::move(station));
    }
}

void MasterThread::StopStations() {
    // Every station is stopped before any is deleted: a station that is still
    // closing may raise events that reach the other stations' script engines.
    const StationList stations = app::TakeAllStations();
    for (const StationRef& station : stations)
        if (station)
            station->Stop(10000, msg::Close);
    // Each station is freed when its last holder lets go.
}
