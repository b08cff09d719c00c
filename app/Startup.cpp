#include "app/Startup.h"

#include <gnu/libc-version.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStyleFactory>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "Version.h"
#include "app/LogWindow.h"
#include "app/MasterThread.h"
#include "app/Settings.h"
#include "platform/InstanceLock.h"
#include "platform/Log.h"
#include "platform/MainHub.h"
#include "platform/MessageBox.h"
#include "inputs/JoystickThread.h"
#include "inputs/NetworkThread.h"
#include "script/ScriptFiles.h"
#include "script/ScriptThread.h"
#include "web/EventStreams.h"
#include "web/ServerEvents.h"
#include "web/WebServer.h"

namespace {
InstanceLock g_instanceLock;  // main thread; held for the whole run
WebServer* g_webServer = nullptr;  // main thread; null when not started
constexpr const char* kCritical = "Critical Application Error";

bool CriticalBox(const QString& text) {
    ShowMessageBox(QMessageBox::Critical, kCritical, text);
    return false;
}

QString ReadResourceText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    return QString::fromUtf8(f.readAll());
}

template <class Thread>
bool PublishAndStart(std::atomic<Thread*>& pointer, Thread* thread) {
    pointer = thread;
    return thread->Start();
}

void BuildExtensionLists() {
    app::scriptExtensions = {"TXT"};
    app::videoExtensions = {"3GP", "AVI", "M4V", "MKV", "MOV", "MP4", "MPEG", "MPG", "WEBM", "WMV"};
    app::imageExtensions.clear();
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        app::imageExtensions << QString::fromLatin1(f).toUpper();
}
}  // namespace

Switches ParseSwitches(const QStringList& arguments) {
    Switches s;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.compare("-windows", Qt::CaseInsensitive) == 0) s.windows = true;
        if (a.compare("-kiosk", Qt::CaseInsensitive) == 0) s.kiosk = true;
        if (a.compare("-clean", Qt::CaseInsensitive) == 0) s.clean = true;
    }
    return s;
}

void ApplySwitches(const Switches& switches, const QString& styleSheetPath) {
    app::kioskMode = switches.kiosk;
    app::cleanMode = switches.clean;
    QApplication::setStyle(QStyleFactory::create(switches.windows ? "Windows" : "Fusion"));
    QString sheet;
    if (!switches.clean)
        sheet = ReadResourceText(styleSheetPath);
    // An empty sheet is Qt's own look: nothing read, nothing applied.
    qApp->setStyleSheet(sheet);
}

QColor DialogBackgroundFromStyleSheet(const QString& styleSheet) {
    // The first rule whose selector list names QDialog on its own. A rule's
    // selectors are everything since the previous rule's "}" (or the start),
    // on the same line or not.
    static const QRegularExpression rule(R"(([^{}]*)\{([^}]*)\})");
    static const QRegularExpression comments(R"(/\*.*?\*/)",
                                             QRegularExpression::DotMatchesEverythingOption);
    QString text = styleSheet;
    text.remove(comments);
    auto it = rule.globalMatch(text);
    while (it.hasNext()) {
        auto m = it.next();
        const QStringList selectors = m.captured(1).split(',', Qt::SkipEmptyParts);
        bool isDialog = false;
        for (const QString& sel : selectors)
            if (sel.trimmed() == "QDialog") isDialog = true;
        if (!isDialog) continue;
        for (const QString& decl : m.captured(2).split(';', Qt::SkipEmptyParts)) {
            int colon = decl.indexOf(':');
            if (colon < 0) continue;
            if (decl.left(colon).trimmed().compare("background-color", Qt::CaseInsensitive) != 0)
                continue;
            return QColor::fromString(decl.mid(colon + 1).trimmed());
        }
        return QColor();
    }
    return QColor();
}

QList<MonitorInfo> EnumerateMonitors() {
    QList<MonitorInfo> list;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* s : QGuiApplication::screens()) {
        MonitorInfo m;
        m.name = s->name().left(32);
        m.rect = s->geometry();
        m.workArea = s->availableGeometry();
        m.primary = s == primary;
        QStringList parts;
        if (!s->manufacturer().isEmpty()) parts << s->manufacturer();
        if (!s->model().isEmpty()) parts << s->model();
        m.description = parts.join(' ');
        m.dpiX = s->logicalDotsPerInchX();
        m.dpiY = s->logicalDotsPerInchY();
        m.refreshHz = qRound(s->refreshRate());
        list << m;
    }
    return list;
}

void LogMonitors(const QList<MonitorInfo>& monitors) {
    SystemLog(QtInfoMsg, "Detected %1 monitors", monitors.size());
    int n = 1;
    for (const MonitorInfo& m : monitors) {
        const QRect& r = m.rect;
        SystemLog(QtInfoMsg, "Monitor %1 (NAME:[%2] LEFT:%3 TOP:%4 RIGHT:%5 BOTTOM:%6) %7", n++,
                  m.description.isEmpty() ? m.name : m.description, r.left(), r.top(),
                  r.left() + r.width(), r.top() + r.height(),
                  m.primary ? QStringLiteral("(Primary)") : QString());
    }
}

bool StartNetworkThread(NetworkThread* thread) {
    return PublishAndStart(app::networkThread, thread);
}

bool StartSystemEngine(ScriptThread* thread) {
    return PublishAndStart(app::scriptThread, thread);
}

bool StartJoystickThread() {
    // A program without joystick input still runs: the failure is logged.
    auto* joystick = new JoystickThread();
    if (!joystick->Start()) {
        delete joystick;
        return false;
    }
    app::joystickThread = joystick;
    return true;
}

void StartWebServer(int port) {
    g_webServer = new WebServer(port);
    // The change notices of the main thread go to the server's event streams.
    SetServerEventSink(
        [events = g_webServer->Events()](const QString& action) { events->Post(action); });
    g_webServer->Start();
}

void StopWebServer() {
    // The object can go at once, even when the thread had to be abandoned:
    // the thread keeps its own state alive.
    if (WebServer* server = g_webServer) {
        g_webServer = nullptr;
        SetServerEventSink({});
        server->Stop();
        delete server;
    }
}

bool AnyWorkerAbandoned() {
    return SystemThread::AbandonedCount() > 0 || JoystickThread::AbandonedCount() > 0 ||
           WebServer::AbandonedCount() > 0;
}

bool StartApplication(MainWindow* mainWindow, LogWindow* logWindow, bool kiosk, bool clean) {
    app::mainWindow = reinterpret_cast<QObject*>(mainWindow);
    app::elevated = ::geteuid() == 0;
    app::kioskMode = kiosk;
    app::cleanMode = clean;

    // The identity is compiled in, so even a refused start can name itself.
    app::productName = QV_PRODUCT_NAME;
    app::internalName = QV_INTERNAL_NAME;
    app::productVersion = QStringLiteral("%1.%2.%3.%4")
                              .arg(QV_VERSION_MAJOR)
                              .arg(QV_VERSION_MINOR)
                              .arg(QV_VERSION_PATCH)
                              .arg(QV_VERSION_TWEAK);

    switch (g_instanceLock.Acquire()) {
        case InstanceLock::Result::Acquired: break;
        case InstanceLock::Result::AlreadyRunning:
            return CriticalBox("The application is already running!");
        case InstanceLock::Result::Failed:
            return CriticalBox("Unable to create the application mutex!");
    }

    ::setpriority(PRIO_PROCESS, 0, -5);  // above normal where permitted; ignored otherwise
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    app::applicationPath = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    app::applicationDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    app::homeDir = QDir::toNativeSeparators(QDir::homePath());
    app::configPath = ChooseConfigPath(app::homeDir, app::applicationDir);


    app::styleSheet = ReadResourceText(":/style/Quilvane.qss");
    app::dialogBackground = DialogBackgroundFromStyleSheet(app::styleSheet);
    BuildExtensionLists();
    app::monitors = EnumerateMonitors();

    app::settings = OpenSettings(app::configPath);
    LoadSettings();
    LoadCustomColors(*app::settings);

    const std::shared_ptr<const AppSettings> config = app::Config();
    logWindow->SetBroadcast(config->logBroadcast);
    logWindow->SetDebug(config->logDebug);

    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, 0);
    SystemLog(QtInfoMsg, "%1 Version %2 is starting", app::productName, app::productVersion);
    SystemLog(QtInfoMsg, "Application Path: %1", app::applicationPath);
    SystemLog(QtInfoMsg, "GUI Framework: Qt %1", qVersion());
    SystemLog(QtInfoMsg, "Home Directory: %1", app::homeDir);
    SystemLog(QtInfoMsg, "Process Priority: %1", HexCode(static_cast<uint32_t>(nice)));
    // The sockets are the C library's: its name and the version running.
    SystemLog(QtInfoMsg, "Detected %1 Version %2", "GNU C Library", gnu_get_libc_version());
    SystemLog(QtInfoMsg, "Configuration File: %1", app::configPath);
    LogMonitors(app::monitors);

    // Each worker is fully started before the next one is created.
    app::masterThread = new MasterThread();
    app::masterThread->Start();
    StartNetworkThread(new NetworkThread());
    auto* system = new ScriptThread("Script", 0);
    StartSystemEngine(system);
    StartWebServer(config->webPort);
    StartJoystickThread();

    if (app::kioskMode.load() && !config->startScript.isEmpty()) {
        const QString path = QDir::toNativeSeparators(
            ScriptFilePath(config->scriptPath, config->startScript));
        system->StartFromFile(path, config->startScript, false);
    }
    return true;
}

void StopApplication() {
    // Reverse order: inputs first, the master thread and its stations last.
    // The joystick thread is the last started. Its object can go at once,
    // even when the thread had to be abandoned: the thread keeps its own
    // state alive.
    if (JoystickThread* joystick = app::joystickThread) {
        app::joystickThread = nullptr;
        joystick->Stop();
        delete joystick;
    }
    StopWebServer();
    // Stations and their screen engines still raise events and send replies
    // until the master thread has stopped them, so the system engine and the
    // network thread leave the shared pointers first and are freed last.
    ScriptThread* system = app::scriptThread.exchange(nullptr);
    if (system)
        system->Stop(5000, msg::Quit);
    NetworkThread* network = app::networkThread.exchange(nullptr);
    if (network)
        network->Stop(5000, msg::Quit);
    if (app::masterThread) {
        app::masterThread->Stop(20000, msg::Quit);
        SystemThread::Dispose(app::masterThread);
        app::masterThread = nullptr;
    }
    // A worker that had to be abandoned may still hold either pointer.
    if (!AnyWorkerAbandoned()) {
        SystemThread::Dispose(network);
        SystemThread::Dispose(system);
    }
    if (app::settings) {
        FlushSettings(*app::settings);
        delete app::settings;
        app::settings = nullptr;
    }
    g_instanceLock.Release();
}

QStringList SystemMessageArguments(uintptr_t wParam, intptr_t lParam, const QString& text) {
    QString body = text;
    if (body.isEmpty()) {
        body = QStringLiteral(
                   "The application has detected an unrecoverable system error!\n\nwParam = "
                   "%1\nlParam = %2")
                   .arg(HexCode(static_cast<uint32_t>(wParam)),
                        HexCode(static_cast<uint32_t>(lParam)));
    }
    return {QStringLiteral("Quilvane Critical Exception"), body, QStringLiteral("266256")};
}

void SystemMessage(uintptr_t wParam, intptr_t lParam, const QString& text) {
    QStringList args = SystemMessageArguments(wParam, lParam, text);
    if (!QProcess::startDetached(app::msgboxPath, args))
        SystemLog(QtCriticalMsg, "Unable to start %1", app::msgboxPath);
}
