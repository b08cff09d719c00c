/*
 * Loads and saves the INI configuration. Values of the "Application" group are read into one
 * AppSettings and published whole through a mutex-guarded shared pointer, which readers copy and
 * keep. The allow list is swapped in the same way. Screen records and custom colours go into the
 * app arrays. Each save ends in FlushSettings, which reports a failing path once until a save
 * succeeds again.
 */
#include "app/Settings.h"

#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSettings>
#include <mutex>

#include "platform/Log.h"

namespace {
std::mutex g_allowLock;  // guards g_allow (the pointer, not the list it points to)
// Starts as an empty list, so every address is admitted until settings are loaded.
std::shared_ptr<const QStringList> g_allow = std::make_shared<const QStringList>();
std::mutex g_configLock;  // guards g_config (the pointer, not the set it points to)
std::shared_ptr<const AppSettings> g_config = std::make_shared<const AppSettings>();
// This lock is separate from g_configLock because EditConfig calls Config and SetConfig, which
// each take g_configLock, and a std::mutex cannot be locked twice. Readers are also not held up
// while the change runs.
std::mutex g_configEditLock;  // held by EditConfig across its read, change and publish
QString g_lastFailedPath;     // main thread: the path whose failed save was last reported

// A value that is missing or cannot be converted keeps the key's default
// (not the type's: port 0 or screen 0 would leave the program deaf); one
// that is there but cannot be converted is named in a warning.
void WarnInvalid(QSettings& s, const QString& key, const QString& used) {
    // For example, key "WebPort" inside the "Application" group is reported as
    // "Application/WebPort".
    const QString name = s.group().isEmpty() ? key : s.group() + '/' + key;
    SystemLog(QtWarningMsg, "Invalid configuration value %1=%2: %3 is used", name,
              s.value(key).toString(), used);
}

int ReadInt(QSettings& s, const QString& key, int def) {
    if (!s.contains(key))
        return def;
    bool ok = false;
    // Surrounding spaces are trimmed, so " 80 " reads as 80. "80x" fails to convert, logs a
    // warning and returns the default.
    int v = s.value(key).toString().trimmed().toInt(&ok);
    if (ok)
        return v;
    WarnInvalid(s, key, QString::number(def));
    return def;
}

bool ReadBool(QSettings& s, const QString& key, bool def) {
    if (!s.contains(key))
        return def;
    // Only true, false, 1 and 0 are accepted, in any letter case. "yes" gives a warning and the
    // default.
    QString t = s.value(key).toString().trimmed().toLower();
    if (t == "true" || t == "1")
        return true;
    if (t == "false" || t == "0")
        return false;
    WarnInvalid(s, key, def ? QStringLiteral("true") : QStringLiteral("false"));
    return def;
}

QString ReadString(QSettings& s, const QString& key, const QString& def) {
    // Unlike the other readers, a string is never warned about: a missing key yields an invalid
    // variant and falls back to the default.
    QVariant v = s.value(key);
    return v.isValid() && v.canConvert<QString>() ? v.toString() : def;
}

QColor ReadColor(QSettings& s, const QString& key, const QColor& def) {
    if (!s.contains(key))
        return def;
    QColor c = QColor::fromString(s.value(key).toString());
    if (c.isValid())
        return c;
    WarnInvalid(s, key, def.name(QColor::HexRgb));
    return def;
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void LoadScreens(QSettings& s, const QList<MonitorInfo>& monitors) {
    int size = s.beginReadArray("ScreenSetup");
    // A count above kMaxScreens drops the extra entries, and a negative count is raised to 0.
    int count = std::clamp(size, 0, kMaxScreens);
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        ScreenRecord r;
        // Index 0 defaults to the name "Screen 1".
        r.name = ReadString(s, "Name", QStringLiteral("Screen %1").arg(i + 1));
        r.audio = ReadString(s, "Audio", QString());
        r.color = ReadColor(s, "Color", QColor(0, 0, 0));
        r.wipe = ReadBool(s, "Wipe", true);
        r.left = ReadInt(s, "Left", 0);
        r.top = ReadInt(s, "Top", 0);
        r.width = ReadInt(s, "Width", 0);
        r.height = ReadInt(s, "Height", 0);
        app::screens[i] = r;
    }
    s.endArray();
    // Auto-detection also runs when the file holds a ScreenSetup array of size 0.
    if (count == 0) {
        // Nothing configured: one screen per monitor, kept in memory until saved.
        for (const MonitorInfo& m : monitors) {
            if (count >= kMaxScreens)
                break;
            ScreenRecord r;
            r.name = QStringLiteral("AutoDetect Screen %1").arg(count + 1);
            // The alpha is zero here, but saving writes HexRgb, which carries no alpha, so after a
            // save and reload the colour reads back opaque.
            r.color = QColor(0, 0, 0, 0);
            r.wipe = true;
            r.left = m.rect.left();
            r.top = m.rect.top();
            r.width = m.rect.width();
            r.height = m.rect.height();
            app::screens[count++] = r;
        }
    }
    // The count is stored only after every record is written, so readers of screenCount do not
    // index records that are still unfilled.
    app::screenCount.store(count);
}
}  // namespace

namespace app {
std::shared_ptr<const QStringList> AllowList() {
    std::lock_guard<std::mutex> g(g_allowLock);
    return g_allow;
}

void SetAllowList(const QStringList& list) {
    // The copy is made before locking, which keeps the critical section to a pointer swap.
    auto fresh = std::make_shared<const QStringList>(list);
    std::lock_guard<std::mutex> g(g_allowLock);
    g_allow = std::move(fresh);
}

std::shared_ptr<const AppSettings> Config() {
    std::lock_guard<std::mutex> g(g_configLock);
    return g_config;
}

void SetConfig(AppSettings settings) {
    auto fresh = std::make_shared<const AppSettings>(std::move(settings));
    std::lock_guard<std::mutex> g(g_configLock);
    g_config = std::move(fresh);
}

void EditConfig(const std::function<void(AppSettings&)>& change) {
    std::lock_guard<std::mutex> edit(g_configEditLock);
    // Read, change and publish all happen under g_configEditLock. Two concurrent edits therefore
    // apply one after the other, and the second sees the first's result.
    AppSettings settings = *Config();
    change(settings);
    SetConfig(std::move(settings));
}

bool IsAllowed(const QString& address) {
    auto list = AllowList();
    // The match is an exact string comparison against the list entries.
    return list->isEmpty() || list->contains(address);
}
}  // namespace app

QSettings* OpenSettings(const QString& path) {
    auto* settings = new QSettings(path, QSettings::IniFormat);
    // A temporary file renamed over the old one; where that cannot be done
    // (no new file in the folder) the save fails rather than overwrite in place.
    settings->setAtomicSyncRequired(true);
    return settings;
}

bool FlushSettings(QSettings& settings) {
    settings.sync();
    // Both checks are needed, because a file that cannot be written may leave status at NoError.
    if (settings.status() == QSettings::NoError && settings.isWritable()) {
        g_lastFailedPath.clear();
        return true;
    }
    // A repeated failure on the same path stays silent. A success clears the path, so a later
    // failure is logged again.
    if (g_lastFailedPath != settings.fileName()) {
        g_lastFailedPath = settings.fileName();
        SystemLog(QtWarningMsg, "Unable to write configuration file %1", settings.fileName());
    }
    return false;
}

QString ChooseConfigPath(const QString& homeDir, const QString& appDir) {
    QString home = homeDir + "/Quilvane.ini";
    // The home file must exist as a regular file. Otherwise the application directory's path is
    // returned, whether or not that file exists.
    if (QFileInfo(home).isFile())
        return home;
    return appDir + "/Quilvane.ini";
}

void LoadSettings(QSettings& s, const QList<MonitorInfo>& monitors) {
    AppSettings c;
    const QString dir = app::applicationDir;
    s.beginGroup("Application");
    c.startScript = ReadString(s, "StartScript", QString());
    c.scriptPath = ReadString(s, "ScriptPath", Native(dir + "/Script"));
    c.videoPath = ReadString(s, "VideoPath", Native(dir + "/Video"));
    c.imagePath = ReadString(s, "ImagePath", Native(dir + "/Image"));
    // A missing key gives an empty string and an invalid time but no warning, because contains is
    // false. "25:00" is invalid, so it logs a warning and keeps the 03:00 default.
    const QTime reboot = QTime::fromString(s.value("RebootTime").toString(), "hh:mm");
    if (reboot.isValid())
        c.rebootTime = reboot;
    else if (s.contains("RebootTime"))
        WarnInvalid(s, "RebootTime", c.rebootTime.toString("hh:mm"));
    c.listenOne = ReadInt(s, "ListenOne", 5236);
    c.listenTwo = ReadInt(s, "ListenTwo", 5237);
    c.screenOne = ReadInt(s, "ScreenOne", 1);
    c.screenTwo = ReadInt(s, "ScreenTwo", 2);
    c.midiAddress = ReadString(s, "MidiAddress", QStringLiteral("239.255.255.250"));
    c.midiPort = ReadInt(s, "MidiPort", 5004);
    c.webPort = ReadInt(s, "WebPort", 80);
    c.saveWarning = ReadBool(s, "SaveWarning", true);
    c.deleteWarning = ReadBool(s, "DeleteWarning", true);
    c.recycleBin = ReadBool(s, "RecycleBin", true);
    c.importPopup = ReadBool(s, "ImportPopup", true);
    c.logBroadcast = ReadBool(s, "LogBroadcast", false);
    c.logDebug = ReadBool(s, "LogDebug", false);
    c.dailyReboot = ReadBool(s, "DailyReboot", false);
    c.exportPath = ReadString(s, "ExportPath", QString());
    // A missing key gives an empty list, which admits every address.
    app::SetAllowList(s.value("NetworkAllow").toStringList());
    s.endGroup();
    // The group is closed first because ScreenSetup is a top-level array.
    app::SetConfig(std::move(c));
    LoadScreens(s, monitors);
}

void LoadSettings() {
    if (app::settings)
        LoadSettings(*app::settings, app::monitors);
}

bool SaveSettings(QSettings& s, bool withScreens) {
    // Holding one snapshot keeps every value written here from the same published set.
    const std::shared_ptr<const AppSettings> config = app::Config();
    const AppSettings& c = *config;
    s.beginGroup("Application");
    s.setValue("StartScript", c.startScript);
    s.setValue("ScriptPath", Native(c.scriptPath));
    s.setValue("VideoPath", Native(c.videoPath));
    s.setValue("ImagePath", Native(c.imagePath));
    s.setValue("RebootTime", c.rebootTime.toString("hh:mm"));
    s.setValue("ListenOne", c.listenOne);
    s.setValue("ListenTwo", c.listenTwo);
    s.setValue("ScreenOne", c.screenOne);
    s.setValue("ScreenTwo", c.screenTwo);
    s.setValue("MidiAddress", c.midiAddress);
    s.setValue("MidiPort", c.midiPort);
    s.setValue("WebPort", c.webPort);
    s.setValue("SaveWarning", c.saveWarning);
    s.setValue("DeleteWarning", c.deleteWarning);
    s.setValue("RecycleBin", c.recycleBin);
    s.setValue("ImportPopup", c.importPopup);
    s.setValue("LogBroadcast", c.logBroadcast);
    s.setValue("LogDebug", c.logDebug);
    s.setValue("DailyReboot", c.dailyReboot);
    s.setValue("ExportPath", Native(c.exportPath));
    auto allow = app::AllowList();
    // Removing the key for an empty list means a reload also yields an empty list.
    if (allow->isEmpty())
        s.remove("NetworkAllow");
    else
        s.setValue("NetworkAllow", *allow);
    s.endGroup();
    if (withScreens) {
        // The old array is removed first so that entries beyond a smaller new count are not left
        // behind. For example, if 4 screens were saved before and 2 are saved now, entries 3 and 4
        // would otherwise stay in the file.
        s.remove("ScreenSetup");
        int count = app::screenCount.load();
        s.beginWriteArray("ScreenSetup", count);
        for (int i = 0; i < count; ++i) {
            const ScreenRecord& r = app::screens[i];
            s.setArrayIndex(i);
            s.setValue("Name", r.name);
            s.setValue("Audio", r.audio);
            s.setValue("Color", r.color.name(QColor::HexRgb));
            s.setValue("Wipe", r.wipe);
            s.setValue("Left", r.left);
            s.setValue("Top", r.top);
            s.setValue("Width", r.width);
            s.setValue("Height", r.height);
        }
        s.endArray();
    }
    return FlushSettings(s);
}

bool SaveSettings(bool withScreens) {
    return app::settings ? SaveSettings(*app::settings, withScreens) : false;
}

void LoadCustomColors(QSettings& s) {
    int size = s.beginReadArray("CustomColors");
    // All 16 dialog slots are always set. Slots beyond the stored array size get white.
    for (int i = 0; i < 16; ++i) {
        QColor c(Qt::white);
        if (i < size) {
            s.setArrayIndex(i);
            c = ReadColor(s, "Color", QColor(Qt::white));
        }
        app::customColors[i] = c;
        QColorDialog::setCustomColor(i, c);
    }
    s.endArray();
}

bool SaveCustomColors(QSettings& s) {
    s.remove("CustomColors");
    s.beginWriteArray("CustomColors", 16);
    for (int i = 0; i < 16; ++i) {
        app::customColors[i] = QColorDialog::customColor(i);
        s.setArrayIndex(i);
        // Colours are written as upper-case #RRGGBB with no alpha.
        s.setValue("Color", app::customColors[i].name(QColor::HexRgb).toUpper());
    }
    s.endArray();
    return FlushSettings(s);
}

bool SaveCustomColors() {
    return app::settings ? SaveCustomColors(*app::settings) : false;
}

QJsonObject ScreenRecordToJson(const ScreenRecord& r, int index) {
    // "UNKNOWN" stays when no device's id equals the record's audio id.
    QString sound = QStringLiteral("UNKNOWN");
    const std::shared_ptr<const QList<AudioDevice>> devices = app::AudioDevices();
    for (const AudioDevice& d : *devices) {
        if (d.id == r.audio) {
            sound = d.name;
            break;
        }
    }
    QJsonObject o;
    // "index" is zero-based and "screen" is one-based, so record 0 reports screen 1.
    o["index"] = index;
    o["screen"] = index + 1;
    o["name"] = r.name;
    o["audio"] = r.audio;
    o["sound"] = sound;
    o["color"] = r.color.name(QColor::HexRgb).toUpper();
    o["wipe"] = r.wipe;
    o["left"] = r.left;
    o["top"] = r.top;
    o["wide"] = r.width;
    o["high"] = r.height;
    return o;
}
