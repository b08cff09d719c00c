#pragma once
// Process-wide state created at start-up and alive for the whole run. Each
// item names the thread that writes it; everyone else only reads.

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class PlayStation;
class MasterThread;
class JoystickThread;
class NetworkThread;
class ScriptThread;
class QSettings;
class QObject;

struct MonitorInfo {
    QString name;    // device name (the toolkit's screen name)
    QRect rect;      // monitor rectangle in virtual-desktop pixels
    QRect workArea;  // available geometry
    bool primary = false;
    QString description;  // manufacturer and model of the physical monitor
    double dpiX = 0;
    double dpiY = 0;
    int refreshHz = 0;
};

struct AudioDevice {
    QString name;  // friendly description
    QString id;    // sink name; empty = system default
};

constexpr int kMaxScreens = 32;

namespace app {
// Written by start-up on the main thread before any worker exists.
extern QString applicationPath;
extern QString applicationDir;
extern QString homeDir;
extern QString msgboxPath;
extern QString configPath;
extern bool elevated;
extern bool cleanMode;
extern std::atomic<bool> kioskMode;  // cleared by the main thread on the first console show
extern QString styleSheet;
extern QColor dialogBackground;  // invalid when the style sheet has no usable QDialog rule
extern QString productName;
extern QString productVersion;
extern QString internalName;
extern QStringList scriptExtensions;
extern QStringList videoExtensions;
extern QStringList imageExtensions;
extern QList<MonitorInfo> monitors;

// The one settings object; main thread only.
extern QSettings* settings;

// The audio endpoints, "System Default" first. The master thread publishes
// the list whole (before it posts the stations-ready code) while web
// workers may already read it: every reader takes the snapshot it gets.
std::shared_ptr<const QList<AudioDevice>> AudioDevices();
void SetAudioDevices(QList<AudioDevice> list);
// The station table has its own owner: playback/StationTable.h.

// Core workers, created and deleted by start-up and shutdown (main thread).
// The network thread and the system script engine are read by every thread
// (replies, events, the "script" command): shutdown clears these pointers
// first and frees the threads only after the stations and their engines have
// stopped, so a reader that loaded a pointer still finds a live object.
extern MasterThread* masterThread;
extern std::atomic<NetworkThread*> networkThread;
extern std::atomic<ScriptThread*> scriptThread;
// The joystick thread, null when it could not start; nothing else reads it
// (main thread only).
extern JoystickThread* joystickThread;

// Main and log windows, used by every thread through queued calls only.
extern QObject* mainWindow;
}  // namespace app
