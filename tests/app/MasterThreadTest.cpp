// The master thread: the daily reboot countdown, the audio device list from
// a real PulseAudio server, removable-drive notices from real mounts.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include "app/MasterThread.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/MainHub.h"
#include "platform/MountWatcher.h"
#include "support/LogCapture.h"
#include "support/PulseServer.h"

namespace {

// Stands in for the main window: records the posted codes.
class PostRecorder : public QObject {
    Q_OBJECT
public:
    struct Post {
        uint code;
        quintptr w;
        QString path;
    };
    QList<Post> posts;
public slots:
    void handle_PostMessage(uint code, quintptr w, qintptr l) {
        Post p{code, w, {}};
        if (code == 0x81F7) {
            std::unique_ptr<QString> s(reinterpret_cast<QString*>(l));
            p.path = *s;
        }
        posts << p;
    }
};

QDateTime At(int h, int m, int s) { return QDateTime(QDate(2026, 12, 12), QTime(h, m, s)); }

}  // namespace

TEST(RebootCountdown, WarnsAtTheFirstPulseAndRebootsAtTheSixtieth) {
    LogCapture log;
    app::config.dailyReboot = true;
    app::config.rebootTime = QTime(3, 0);
    MasterThread master;
    QDateTime now = At(2, 59, 58);
    int requests = 0;
    master.SetClock([&] { return now; });
    master.SetRebootAction([&] { ++requests; return true; });

    master.CheckReboot();  // outside the minute: nothing
    EXPECT_EQ(master.RebootCountdown(), 0u);
    now = At(3, 0, 0);
    master.CheckReboot();
    EXPECT_EQ(master.RebootCountdown(), 1u);
    EXPECT_TRUE(log.WaitFor("System will reboot in 60 seconds"));
    for (int pulse = 2; pulse < 60; ++pulse) master.CheckReboot();
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(master.RebootCountdown(), 59u);
    master.CheckReboot();  // the sixtieth pulse within 03:00
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(master.RebootCountdown(), 0u);
    EXPECT_TRUE(log.WaitFor("Initiating system reboot"));
    EXPECT_EQ(log.Count("System will reboot in 60 seconds"), 1);
}

TEST(RebootCountdown, RefusedRequestStartsANewCountAndOffDoesNothing) {
    LogCapture log;
    app::config.dailyReboot = true;
    app::config.rebootTime = QTime(22, 30);
    MasterThread master;
    master.SetClock([] { return At(22, 30, 10); });
    master.SetRebootAction([] { return false; });
    for (int i = 0; i < 60; ++i) master.CheckReboot();
    EXPECT_EQ(master.RebootCountdown(), 0u);
    master.CheckReboot();
    EXPECT_EQ(master.RebootCountdown(), 1u);
    log.Pump(50);
    EXPECT_EQ(log.Count("System will reboot in 60 seconds"), 2);

    app::config.dailyReboot = false;
    MasterThread idle;
    idle.SetClock([] { return At(22, 30, 0); });
    idle.CheckReboot();
    EXPECT_EQ(idle.RebootCountdown(), 0u);
}

TEST(AudioDevices, PulseAudioSinksFollowSystemDefault) {
    PulseServer server({{"speakers_a", "SpeakersA"}, {"speakers_b", "SpeakersB"}});
    ASSERT_TRUE(server.Start()) << "pulseaudio did not start";
    server.UseInProcess();
    LogCapture log;
    MasterThread master;
    ASSERT_TRUE(master.Start());
    ASSERT_TRUE(log.WaitFor("Detected 2 audio devices"));
    EXPECT_TRUE(log.WaitFor("Audio Device 1 (NAME:SpeakersA ID:speakers_a)"));
    EXPECT_TRUE(log.WaitFor("Audio Device 2 (NAME:SpeakersB ID:speakers_b)"));
    ASSERT_EQ(app::audioDevices.size(), 3);
    EXPECT_EQ(app::audioDevices[0].name, "System Default");
    EXPECT_TRUE(app::audioDevices[0].id.isEmpty());
    EXPECT_EQ(app::audioDevices[2].id, "speakers_b");
    master.Stop(5000);
}

TEST(AudioDevices, WithoutAnAudioServerOnlySystemDefaultRemains) {
    setenv("PULSE_SERVER", "unix:/nonexistent/quilvane/pulse.sock", 1);
    LogCapture log;
    MasterThread master;
    ASSERT_TRUE(master.Start());
    EXPECT_TRUE(log.WaitFor("Detected 0 audio devices"));
    ASSERT_EQ(app::audioDevices.size(), 1);
    EXPECT_EQ(app::audioDevices[0].name, "System Default");
    master.Stop(5000);
}

TEST(RemovableDrives, ClassificationRule) {
    auto sysfs = [](const QString& path) -> QByteArray {
        if (path == "/sys/class/block/sdb1/../removable") return "1";
        if (path == "/sys/class/block/sda1/../removable") return "0";
        return {};
    };
    struct Case {
        MountEntry entry;
        bool removable;
    } cases[] = {
        {{"/dev/sdb1", "/mnt/stick", "vfat"}, true},
        {{"/dev/sda1", "/", "ext4"}, false},
        {{"/dev/sda1", "/media/kiosk/DATA", "ext4"}, true},
        {{"server:/export", "/media/kiosk/NFS", "nfs4"}, false},
        {{"//nas/share", "/run/media/kiosk/SHARE", "cifs"}, false},
        {{"tmpfs", "/run/media/kiosk/USB1", "tmpfs"}, true},
        {{"tmpfs", "/tmp", "tmpfs"}, false},
        {{"proc", "/proc", "proc"}, false},
        {{"/dev/sdc", "/mediafiles", "ext4"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRemovableMount(c.entry, sysfs), c.removable) << c.entry.mountPoint.toStdString();
    QList<MountEntry> parsed = ParseMounts("/dev/sdb1 /media/kiosk/MY\\040STICK vfat rw 0 0\n");
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed[0].mountPoint, "/media/kiosk/MY STICK");
}

TEST(RemovableDrives, AMountIsNoticedWithinASecond) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    const QString base = QStringLiteral("/run/media/quilvane-test-%1").arg(::getpid());
    const QString point = base + "/USB1";
    QDir().mkpath(point);
    PostRecorder window;
    mainhub::SetMainWindow(&window);
    MasterThread master;
    ASSERT_TRUE(master.Start());
    ASSERT_EQ(::mount("quilvane-test", point.toUtf8().constData(), "tmpfs", 0, "size=64k"), 0);
    QElapsedTimer t;
    t.start();
    auto waitFor = [&](quintptr w) {
        while (t.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (const auto& p : window.posts)
                if (p.code == 0x81F7 && p.w == w && p.path == point) return true;
            QThread::msleep(5);
        }
        return false;
    };
    bool arrived = waitFor(1);
    ::umount(point.toUtf8().constData());
    t.restart();
    bool removed = waitFor(0);
    master.Stop(5000);
    mainhub::SetMainWindow(nullptr);
    QDir(base).removeRecursively();
    EXPECT_TRUE(arrived) << "mount not noticed within a second";
    EXPECT_TRUE(removed) << "unmount not noticed within a second";
}

#include "MasterThreadTest.moc"
