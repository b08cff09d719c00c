// A picture of the console on a real X server (Xvfb), kept under the build
// tree as artifacts/console.png for a person to look at. The test program
// runs itself once more on that server to take the picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include "UiFixture.h"
#include "app/ConfigDialog.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/MainHub.h"
#include "ui/ScreenDialog.h"

namespace {
constexpr const char* kChildVariable = "QUILVANE_SCREENSHOT_OUT";

QString ArtifactPath() {
    return QStringLiteral(QUILVANE_BUILD_DIR "/artifacts/console.png");
}

// In the program run on the X server: the console as the program shows it.
void TakePicture(const QString& out) {
    QFile qss(":/style/Quilvane.qss");
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    QTemporaryDir dir;
    QSettings settings(dir.path() + "/Quilvane.ini", QSettings::IniFormat);
    app::settings = &settings;
    app::productName = app::internalName = "Quilvane";
    app::productVersion = "1.0.0.0";
    app::EditConfig([&](AppSettings& c) { c.scriptPath = c.videoPath = c.imagePath = dir.path(); });
    app::scriptExtensions = {"TXT"};
    app::videoExtensions = {"MP4"};
    app::imageExtensions = {"PNG"};
    // Names for the file tables (listed, never played).
    for (const char* name : {"Lobby Loop.mp4", "Intro.mp4", "Logo.png", "Opening.TXT"})
        QFile(dir.path() + "/" + name).open(QIODevice::WriteOnly);
    app::SetAudioDevices({{"System Default", ""}, {"Lobby Speakers", "lobby"}});
    app::screens[0].audio = "lobby";
    app::screens[1].left = 1920;
    app::screens[0].width = app::screens[1].width = 1920;
    app::screens[0].height = app::screens[1].height = 1080;
    app::screens[0].name = "Lobby Wall";
    app::screens[1].name = "Stage Left";
    app::screenCount = 2;
    settings.setValue("MainWindow/Window.X", 40);
    settings.setValue("MainWindow/Window.Y", 30);
    settings.setValue("MainWindow/Window.W", 1024);
    settings.setValue("MainWindow/Window.H", 687);
    LogWindow logWindow;
    MainWindow window(&logWindow);
    window.SetQuitAction([] {});
    PostMainWindow(code::StationsReady);
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return window.Ticks() >= 3; }, 10000));
    QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QDir().mkpath(QFileInfo(out).path());
    ASSERT_TRUE(picture.save(out));
    // Each tab in turn, as the operator sees it.
    auto* tabs = window.findChild<QTabWidget*>("TabWidget");
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QElapsedTimer shown;
        shown.start();
        WaitUntil([&] { return shown.elapsed() > 200; });
        EXPECT_EQ(window.size(), QSize(1024, 687)) << tabs->widget(i)->objectName().toStdString();
        const QString file =
            QFileInfo(out).path() + "/console-" + tabs->widget(i)->objectName() + ".png";
        ASSERT_TRUE(window.grab().save(file));
    }
    // A screen's dialog as a double-click opens it.
    {
        ScreenDialog screen(QStringLiteral("Modify Video Screen"), &app::screens[1], &window);
        screen.show();
        QElapsedTimer shown;
        shown.start();
        WaitUntil([&] { return shown.elapsed() > 200; });
        ASSERT_TRUE(screen.grab().save(QFileInfo(out).path() + "/screen-dialog.png"));
    }
    // The configuration dialog over it, for a look at its layout.
    ConfigDialog dialog(&window);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }, 10000));
    QElapsedTimer painted;
    painted.start();
    WaitUntil([&] { return painted.elapsed() > 300; });
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
        QFileInfo(out).path() + "/config.png"));
    app::settings = nullptr;
}

// Starts Xvfb on a display it picks itself; returns the display name.
QString StartXvfb(QProcess& server) {
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!server.waitForStarted(5000))
        return QString();
    QByteArray number;
    QElapsedTimer t;
    t.start();
    while (!number.contains('\n') && t.elapsed() < 10000) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    return number.contains('\n') ? ":" + QString::fromLatin1(number.trimmed()) : QString();
}
}  // namespace

TEST(ConsoleScreenshot, ShowsAStyledConsoleOnARealXServer) {
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        TakePicture(qEnvironmentVariable(kChildVariable));
        return;
    }
    QProcess server;
    const QString display = StartXvfb(server);
    ASSERT_FALSE(display.isEmpty()) << server.readAllStandardError().toStdString();
    QFile::remove(ArtifactPath());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kChildVariable, ArtifactPath());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ConsoleScreenshot.ShowsAStyledConsoleOnARealXServer"});
    const bool finished = child.waitForFinished(60000);
    const QByteArray childOutput = child.readAll();
    server.terminate();
    server.waitForFinished(5000);
    ASSERT_TRUE(finished) << childOutput.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << childOutput.toStdString();

    QImage picture(ArtifactPath());
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1280, 800));
    // Inside the console's frame the picture holds the theme's colours and
    // text, not an empty or unpainted area.
    QSet<QRgb> colours;
    for (int y = 60; y < 700; y += 3)
        for (int x = 60; x < 1040; x += 3) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
    EXPECT_TRUE(colours.contains(qRgb(0x2b, 0x2d, 0x30)));  // the style sheet's background
}
