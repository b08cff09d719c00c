/*
 * Defines the process-wide state. The audio list alone is guarded by a mutex: readers copy the
 * shared pointer under the lock and read the list without it, while SetAudioDevices builds the new
 * list before locking and only swaps the pointer inside, so the lock is held just for a pointer
 * copy.
 */
#include "app/Globals.h"

#include <mutex>

#include "app/Settings.h"

namespace app {
QString applicationPath;
QString applicationDir;
QString homeDir;
QString msgboxPath;
QString configPath;
bool elevated = false;
bool cleanMode = false;
std::atomic<bool> kioskMode{false};
QString styleSheet;
QColor dialogBackground;
QString productName;
QString productVersion;
QString internalName;
QStringList scriptExtensions;
QStringList videoExtensions;
QStringList imageExtensions;
QList<MonitorInfo> monitors;
QSettings* settings = nullptr;
MasterThread* masterThread = nullptr;
std::atomic<NetworkThread*> networkThread{nullptr};
std::atomic<ScriptThread*> scriptThread{nullptr};
JoystickThread* joystickThread = nullptr;
QObject* mainWindow = nullptr;

ScreenRecord screens[kMaxScreens];
std::atomic<int> screenCount{0};
QColor customColors[16];
namespace {
std::mutex g_audioLock;
// Guarded by g_audioLock; the list it points to never changes.
std::shared_ptr<const QList<AudioDevice>> g_audio = std::make_shared<const QList<AudioDevice>>();
}  // namespace

std::shared_ptr<const QList<AudioDevice>> AudioDevices() {
    std::lock_guard<std::mutex> hold(g_audioLock);
    return g_audio;
}

void SetAudioDevices(QList<AudioDevice> list) {
    auto fresh = std::make_shared<const QList<AudioDevice>>(std::move(list));
    std::lock_guard<std::mutex> hold(g_audioLock);
    // A reader still holding the old snapshot keeps it alive until its last copy is released.
    g_audio = std::move(fresh);
}
}  // namespace app
