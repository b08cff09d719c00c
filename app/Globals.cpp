#include "app/Globals.h"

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
QList<AudioDevice> audioDevices;
MasterThread* masterThread = nullptr;
std::atomic<NetworkThread*> networkThread{nullptr};
std::atomic<ScriptThread*> scriptThread{nullptr};
JoystickThread* joystickThread = nullptr;
QObject* mainWindow = nullptr;

ScreenRecord screens[kMaxScreens];
std::atomic<int> screenCount{0};
QColor customColors[16];
}  // namespace app
