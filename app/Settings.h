#pragma once
// The configuration store: "Quilvane.ini" (Qt INI format), the "Application"
// group held in process-wide variables, the screen table, custom colours.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTime>
#include <atomic>
#include <functional>
#include <memory>

#include "app/Globals.h"

class QSettings;

struct ScreenRecord {
    QString name;
    QString audio;
    QColor color{0, 0, 0};
    bool wipe = true;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Values of the "Application" group, published as one immutable set: every
// thread reads through app::Config() a copy that nobody changes, and the main
// thread (load, configuration dialog) publishes a new set whole. A reader
// that holds one copy for a whole command, request or pulse therefore never
// sees a value half written, nor values of two different sets mixed.
struct AppSettings {
    QString startScript;
    QString scriptPath;
    QString videoPath;
    QString imagePath;
    QString exportPath;  // the last export destination, native separators
    QTime rebootTime{3, 0};
    int listenOne = 5236;
    int listenTwo = 5237;
    int screenOne = 1;
    int screenTwo = 2;
    QString midiAddress{"239.255.255.250"};
    int midiPort = 5004;
    int webPort = 80;
    bool saveWarning = true;
    bool deleteWarning = true;
    bool recycleBin = true;
    bool importPopup = true;
    bool logBroadcast = false;
    bool logDebug = false;
    bool dailyReboot = false;
};

namespace app {
// Any thread: the settings as last published. Keep the pointer for as long
// as one consistent set is needed; it stays valid whatever is published meanwhile.
std::shared_ptr<const AppSettings> Config();
// Publishes `settings` whole (main thread: load, configuration dialog; tests).
void SetConfig(AppSettings settings);
// Changes some values of the published set and publishes the result. Calls
// are serialised, so two of them never lose each other's change.
void EditConfig(const std::function<void(AppSettings&)>& change);

extern ScreenRecord screens[kMaxScreens];
extern std::atomic<int> screenCount;
extern QColor customColors[16];

// The allow list: readers get an immutable snapshot, the main thread swaps in
// a new one whole, so a reader sees either the old or the new list.
std::shared_ptr<const QStringList> AllowList();
void SetAllowList(const QStringList& list);
bool IsAllowed(const QString& address);  // empty list admits everyone
}  // namespace app

// Picks the file: the home directory's "Quilvane.ini" when it exists, else the
// application directory's.
QString ChooseConfigPath(const QString& homeDir, const QString& appDir);

// The settings object of the configuration file at `path`: INI format, and
// every save writes a new file that replaces the old one whole (never an
// overwrite in place, which a crash could leave half-written).
QSettings* OpenSettings(const QString& path);

// Writes out what changed in `settings`. Every save of the configuration
// goes through here: false, and a warning with the path (once until a save
// succeeds again), when the file cannot be written.
bool FlushSettings(QSettings& settings);

// Reads "Application" and "ScreenSetup" from `settings`; screens missing from
// the file are auto-detected from `monitors`.
void LoadSettings(QSettings& settings, const QList<MonitorInfo>& monitors);
void LoadSettings();
// Writes "Application" (and "ScreenSetup" when withScreens), then flushes.
// Returns false (and logs a warning with the path) when the file cannot be written.
bool SaveSettings(QSettings& settings, bool withScreens);
bool SaveSettings(bool withScreens);
void LoadCustomColors(QSettings& settings);
bool SaveCustomColors(QSettings& settings);
bool SaveCustomColors();

// JSON form of one screen record (with index, screen number and sound name).
class QJsonObject;
QJsonObject ScreenRecordToJson(const ScreenRecord& record, int index);
