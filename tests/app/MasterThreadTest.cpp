// The master thread: the daily reboot countdown and its request to logind
// (on a private message bus), the audio device list from a real PulseAudio
// server, removable-drive notices from real mounts and a fake device tree,
// and the stations-ready notice.

#include <gst/gst.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "app/Globals.h"
#include "app/MasterThread.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/MainHub.h"
#include "platform/MountWatcher.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "support/FakeDeviceTree.h"
#include "support/LogCapture.h"
#include "support/PostRecorder.h"
#include "support/PulseServer.h"
#include "support/Wait.h"

namespace {

// A device provider of another kind, as ALSA's is, offering one audio sink
// whose name the PulseAudio sink could not use.
struct OtherSink {
    // The parent instance comes first, as GObject requires, so an OtherSink pointer can be used as
    // a GstDevice; the sink keeps no state of its own.
    GstDevice parent;
};
// The class struct likewise begins with its parent class; G_DEFINE_TYPE expects this struct under
// the name with the Class suffix.
struct OtherSinkClass {
    GstDeviceClass parent_class;
};
// G_DEFINE_TYPE defines other_sink_get_type and calls other_sink_class_init and other_sink_init,
// left empty because everything the sink carries is passed as properties when it is built.
G_DEFINE_TYPE(OtherSink, other_sink, GST_TYPE_DEVICE)
void other_sink_class_init(OtherSinkClass*) {}
void other_sink_init(OtherSink*) {}

// The provider instance, like the sink, holds only its parent; all of its behaviour is set in the
// class init below.
struct OtherProvider {
    GstDeviceProvider parent;
};
struct OtherProviderClass {
    GstDeviceProviderClass parent_class;
};
// This generates other_provider_get_type, which RegisterOtherProvider hands to GStreamer.
G_DEFINE_TYPE(OtherProvider, other_provider, GST_TYPE_DEVICE_PROVIDER)

GList* OtherProbe(GstDeviceProvider*) {
    // The caps describe raw audio, so the device looks like any real audio output.
    GstCaps* caps = gst_caps_new_empty_simple("audio/x-raw");
    // The properties mark the device as coming from the ALSA API with an hw-style name, a name
    // that is not a PulseAudio sink id, so the application's list must not pick it up.
    GstStructure* props = gst_structure_new("alsa-proplist", "device.api", G_TYPE_STRING, "alsa",
                                            "device.name", G_TYPE_STRING, "hw:7,0", nullptr);
    // The Audio/Sink device class is what lets the Audio/Sink filter in AllProvidersSinks match
    // this device.
    GstDevice* device =
        GST_DEVICE(g_object_new(other_sink_get_type(), "display-name", "Other Card", "caps", caps,
                                "device-class", "Audio/Sink", "properties", props, nullptr));
    // The local caps and structure are released once they have been given to the new device.
    gst_caps_unref(caps);
    gst_structure_free(props);
    // g_object_new returns a floating reference; ref_sink makes it a full one, which the returned
    // list holds for the caller of probe.
    return g_list_append(nullptr, gst_object_ref_sink(device));
}
// Setting probe is how gst_device_monitor_get_devices gets this provider's device; the metadata is
// required for the provider class to be registered.
void other_provider_class_init(OtherProviderClass* k) {
    GST_DEVICE_PROVIDER_CLASS(k)->probe = OtherProbe;
    gst_device_provider_class_set_static_metadata(GST_DEVICE_PROVIDER_CLASS(k), "Other Sound Cards",
                                                  "Sink/Audio", "Test sound cards", "Quilvane");
}
void other_provider_init(OtherProvider*) {}

// Plugin init callback for gst_plugin_register_static; the primary rank is high enough for a
// device monitor to use the provider.
gboolean RegisterOtherProvider(GstPlugin* plugin) {
    return gst_device_provider_register(plugin, "quilvaneothersinks", GST_RANK_PRIMARY,
                                        other_provider_get_type());
}

// Display names of the audio sinks that every device provider offers.
QStringList AllProvidersSinks() {
    QStringList names;
    // The monitor is never started: get_devices probes every matching provider once and returns
    // what they offer.
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* l = devices; l; l = l->next) {
        // The display name is a newly allocated string, so it is freed once copied into the
        // QString.
        gchar* name = gst_device_get_display_name(GST_DEVICE(l->data));
        names << QString::fromUtf8(name);
        g_free(name);
    }
    // This frees the list and drops the reference held on each device.
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return names;
}

// systemd-logind's reboot call on a private bus: accepts, refuses, or never answers.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
  public:
    // The test sets answer before each call; the fields are atomic because Reboot runs on the
    // service thread while the test thread reads and writes them.
    enum class Answer { Accept, Refuse, Silent };
    std::atomic<Answer> answer{Answer::Accept};
    std::atomic<int> calls{0};
    // Stays -1 until the first call, then holds 0 or 1 from the most recent call's flag.
    std::atomic<int> interactive{-1};
  public slots:
    // Exported through ExportAllSlots; on Accept the slot returns nothing and QtDBus sends an
    // empty reply by itself, which the caller counts as accepted.
    void Reboot(bool interactiveFlag) {
        ++calls;
        interactive = interactiveFlag ? 1 : 0;
        // Refuse sends a D-Bus error instead; Silent turns off the automatic reply, so the caller
        // waits until its own timeout.
        if (answer == Answer::Refuse)
            sendErrorReply(QDBusError::AccessDenied, "Interactive authentication required.");
        else if (answer == Answer::Silent)
            setDelayedReply(true);  // and no reply ever comes
    }
};

// A message bus of the test's own (dbus-daemon on a socket in a temporary folder).
class PrivateBus {
  public:
    // Starts dbus-daemon on a socket in the temporary folder; the daemon prints its address and a
    // newline on stdout, which is polled for up to 10 s or until the daemon exits.
    bool Start() {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                                       "--address=unix:path=" + m_dir.path() + "/bus"});
        if (!m_daemon.waitForStarted(5000))
            return false;
        testwait::Until(
            [&] {
                m_daemon.waitForReadyRead(20);
                m_address += m_daemon.readAllStandardOutput();
                return m_address.contains('\n') || m_daemon.state() != QProcess::Running;
            },
            10000);
        // The trailing newline is trimmed so the address can go straight to connectToBus; empty
        // output means the daemon gave no address and Start fails.
        m_address = m_address.trimmed();
        return !m_address.isEmpty();
    }
    // A daemon that ignores the terminate request for 3 s is killed, and the last wait reaps it.
    ~PrivateBus() {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    QString Address() const { return QString::fromUtf8(m_address); }

  private:
    // Declared before m_daemon, so the folder holding the socket is removed only after the process
    // member is gone.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QByteArray m_address;
};

// Every time falls on one fixed day, so the countdown tests depend only on the time of day.
QDateTime At(int h, int m, int s) {
    return QDateTime(QDate(2026, 12, 12), QTime(h, m, s));
}

}  // namespace

TEST(RebootCountdown, WarnsAtTheFirstPulseAndRebootsAtTheSixtieth) {
    LogCapture log;
    app::EditConfig([&](AppSettings& c) {
        c.dailyReboot = true;
        c.rebootTime = QTime(3, 0);
    });
    MasterThread master;
    QDateTime now = At(2, 59, 58);
    int requests = 0;
    master.SetClock([&] { return now; });
    master.SetRebootAction([&] {
        ++requests;
        return true;
    });

    // 02:59:58 is two seconds before the 03:00 minute, so no count starts.
    master.CheckReboot();  // outside the minute: nothing
    EXPECT_EQ(master.RebootCountdown(), 0u);
    now = At(3, 0, 0);
    // The first pulse inside 03:00 sets the count to 1 and logs the 60-second warning.
    master.CheckReboot();
    EXPECT_EQ(master.RebootCountdown(), 1u);
    EXPECT_TRUE(log.WaitFor("WARN|System will reboot in 60 seconds"));
    // Pulses 2 to 59 only raise the count, to 59, without calling the reboot action.
    for (int pulse = 2; pulse < 60; ++pulse) master.CheckReboot();
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(master.RebootCountdown(), 59u);
    master.CheckReboot();  // the sixtieth pulse within 03:00
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(master.RebootCountdown(), 0u);
    EXPECT_TRUE(log.WaitFor("WARN|Initiating system reboot"));
    // The warning is logged only when the count starts, not on each pulse.
    EXPECT_EQ(log.Count("System will reboot in 60 seconds"), 1);
    EXPECT_EQ(log.Count("The system refused the reboot request"), 0);
}

TEST(RebootCountdown, RefusedRequestStartsANewCountAndOffDoesNothing) {
    LogCapture log;
    app::EditConfig([&](AppSettings& c) {
        c.dailyReboot = true;
        c.rebootTime = QTime(22, 30);
    });
    MasterThread master;
    // The clock never leaves 22:30, so every pulse falls inside the reboot minute.
    master.SetClock([] { return At(22, 30, 10); });
    master.SetRebootAction([] { return false; });
    for (int i = 0; i < 60; ++i) master.CheckReboot();
    EXPECT_EQ(master.RebootCountdown(), 0u);
    EXPECT_TRUE(log.WaitFor("WARN|The system refused the reboot request"));
    // Still inside the minute after the refusal, the next pulse starts a second count and logs a
    // second warning.
    master.CheckReboot();
    EXPECT_EQ(master.RebootCountdown(), 1u);
    EXPECT_TRUE(
        testwait::Until([&] { return log.Count("WARN|System will reboot in 60 seconds") == 2; }));
    EXPECT_EQ(log.Count("System will reboot in 60 seconds"), 2);

    // With the daily reboot off, a new master at exactly 22:30:00 never starts counting, and needs
    // no reboot action.
    app::EditConfig([&](AppSettings& c) { c.dailyReboot = false; });
    MasterThread idle;
    idle.SetClock([] { return At(22, 30, 0); });
    idle.CheckReboot();
    EXPECT_EQ(idle.RebootCountdown(), 0u);
}

TEST(RebootCountdown, TheRebootRequestIsAPlainCallThatAcceptsOnlyAReply) {
    PrivateBus bus;
    ASSERT_TRUE(bus.Start()) << "dbus-daemon did not start";
    // logind answers on a thread of its own while the request waits.
    QThread serviceThread;
    FakeLogind logind;
    logind.moveToThread(&serviceThread);
    serviceThread.start();
    // Also when an assertion ends the test early: a running QThread must
    // not be destroyed.
    struct StopService {
        QThread& thread;
        ~StopService() {
            thread.quit();
            thread.wait();
        }
    } stopService{serviceThread};
    // Two named connections to one bus: the request leaves through client and reaches the object
    // through service, and the names are used again by disconnectFromBus.
    QDBusConnection service = QDBusConnection::connectToBus(bus.Address(), "quilvane-test-logind");
    QDBusConnection client = QDBusConnection::connectToBus(bus.Address(), "quilvane-test-client");
    ASSERT_TRUE(service.isConnected() && client.isConnected());
    // The object stays registered for every case; only the well-known name comes and goes, so the
    // first case has the object but no name to reach it by.
    ASSERT_TRUE(service.registerObject("/org/freedesktop/login1", &logind,
                                       QDBusConnection::ExportAllSlots));

    struct Case {
        const char* name;
        bool serviceThere;
        FakeLogind::Answer answer;
        bool accepted;
    } cases[] = {
        {"no logind on the bus", false, FakeLogind::Answer::Accept, false},
        {"accepted", true, FakeLogind::Answer::Accept, true},
        {"refused", true, FakeLogind::Answer::Refuse, false},
        {"never answered", true, FakeLogind::Answer::Silent, false},
    };
    for (const Case& c : cases) {
        if (c.serviceThere) {
            ASSERT_TRUE(service.registerService("org.freedesktop.login1"));
        }
        logind.answer = c.answer;
        // calls accumulates across cases, so each case checks only the difference.
        const int callsBefore = logind.calls;
        EXPECT_EQ(MasterThread::RequestSystemReboot(client), c.accepted) << c.name;
        EXPECT_EQ(logind.calls - callsBefore, c.serviceThere ? 1 : 0) << c.name;
        if (c.serviceThere) {
            // The request must ask logind for no interactive authentication.
            EXPECT_EQ(logind.interactive, 0) << c.name;
        }
        // Dropping the name after every case leaves it free for the next registerService.
        service.unregisterService("org.freedesktop.login1");
    }
    // A connection that was never opened yields false.
    EXPECT_FALSE(MasterThread::RequestSystemReboot(QDBusConnection("not-connected")));
    service.unregisterObject("/org/freedesktop/login1");
    QDBusConnection::disconnectFromBus("quilvane-test-client");
    QDBusConnection::disconnectFromBus("quilvane-test-logind");
    serviceThread.quit();
    serviceThread.wait();
    logind.moveToThread(QThread::currentThread());
}

TEST(MasterThreadStart, AnEmptyScreenTableStillPostsStationsReady) {
    app::screenCount = 0;
    PostRecorder window;
    MasterThread master;
    ASSERT_TRUE(master.Start());
    EXPECT_TRUE(testwait::Until([&] { return window.Count(code::StationsReady) == 1; }));
    // Zero screens gives zero stations, yet the notice is posted exactly once.
    EXPECT_EQ(app::StationCount(), 0);
    master.Stop(5000);
}

TEST(AudioDevices, PulseAudioSinksFollowSystemDefaultAndOtherProvidersAreLeftOut) {
    PulseServer server({{"speakers_a", "SpeakersA"}, {"speakers_b", "SpeakersB"}});
    ASSERT_TRUE(server.Start()) << "pulseaudio did not start";
    // Makes this process use the test's own PulseAudio server, which offers exactly the two sinks
    // above.
    server.UseInProcess();
    ASSERT_TRUE(InitMediaFramework());
    // Static, so the plugin is registered at most once per process even if the test runs again.
    static const bool registered = gst_plugin_register_static(
        GST_VERSION_MAJOR, GST_VERSION_MINOR, "quilvaneothersinks", "Other sound cards",
        RegisterOtherProvider, "1.0", "LGPL", "tests", "Quilvane", "https://quilvane.invalid");
    ASSERT_TRUE(registered);
    // The other provider's sink is really offered to anyone who asks all providers.
    ASSERT_TRUE(AllProvidersSinks().contains("Other Card"));
    LogCapture log;
    MasterThread master;
    ASSERT_TRUE(master.Start());
    ASSERT_TRUE(log.WaitFor("Detected 2 audio devices"));
    EXPECT_TRUE(log.WaitFor("Audio Device 1 (NAME:SpeakersA ID:speakers_a)"));
    EXPECT_TRUE(log.WaitFor("Audio Device 2 (NAME:SpeakersB ID:speakers_b)"));
    // The list is published just after its lines are logged.
    ASSERT_TRUE(testwait::Until([] { return app::AudioDevices()->size() == 3; }));
    const std::shared_ptr<const QList<AudioDevice>> devices = app::AudioDevices();
    EXPECT_EQ((*devices)[0].name, "System Default");
    EXPECT_TRUE((*devices)[0].id.isEmpty());
    EXPECT_EQ((*devices)[2].id, "speakers_b");
    for (const AudioDevice& d : *devices) EXPECT_NE(d.name, "Other Card");
    master.Stop(5000);
}

TEST(AudioDevices, WithoutAnAudioServerOnlySystemDefaultRemains) {
    // The socket path does not exist, so no audio server can be reached and no sinks are found.
    setenv("PULSE_SERVER", "unix:/nonexistent/quilvane/pulse.sock", 1);
    LogCapture log;
    MasterThread master;
    ASSERT_TRUE(master.Start());
    EXPECT_TRUE(log.WaitFor("Detected 0 audio devices"));
    ASSERT_TRUE(testwait::Until([] { return app::AudioDevices()->size() == 1; }));
    EXPECT_EQ(app::AudioDevices()->front().name, "System Default");
    master.Stop(5000);
}

TEST(RemovableDrives, ClassificationRule) {
    FakeDeviceTree sys;
    sys.AddDisk("sda", FakeDeviceTree::kSata, false);  // internal disk
    sys.AddPartition("sda", "sda1");
    sys.AddPartition("sda", "sda2");
    sys.AddDisk("sdb", FakeDeviceTree::kUsb, true);  // USB stick
    sys.AddPartition("sdb", "sdb1");
    sys.AddDisk("sdc", FakeDeviceTree::kSata, true);  // card reader on the SATA bus
    sys.AddDisk("sdd", FakeDeviceTree::kUsb, false);  // USB hard disk: not flagged removable
    sys.AddPartition("sdd", "sdd1");
    sys.AddDisk("nvme0n1", FakeDeviceTree::kNvme, false);
    sys.AddPartition("nvme0n1", "nvme0n1p2");
    sys.AddDisk("mmcblk0", FakeDeviceTree::kSdCard, false, "SD");
    sys.AddPartition("mmcblk0", "mmcblk0p1");
    sys.AddDisk("mmcblk1", FakeDeviceTree::kEmmc, false, "MMC");
    sys.AddPartition("mmcblk1", "mmcblk1p1");
    sys.AddMapper("dm-0", "stick-crypt", {"sdb1"});      // encrypted stick
    sys.AddMapper("dm-1", "vg-home", {"sda2"});          // LVM on the internal disk
    sys.AddMapper("dm-2", "vg-span", {"sda2", "sdd1"});  // spans internal and USB
    sys.AddLoop("loop0", "/media/kiosk/STICK/image.iso");
    sys.AddDevLink("disk/by-uuid/B0B0-1234", "../../sdb1");
    sys.AddDevLink("disk/by-label/DATA", "../../sda1");
    // The snapshot of the fake tree is what IsRemovableMount consults for every case below.
    const DeviceTree tree = sys.Tree();

    // The rows show the rule: a USB disk counts even without the removable flag (sdd1), a flagged
    // SATA disk counts (sdc), an SD card counts but eMMC does not, a mapper counts only when all
    // its parts are removable (vg-span is not), a loop image on a stick does not, a network
    // filesystem never does even on sdb1, and for tmpfs the mount point decides.
    struct Case {
        MountEntry entry;
        bool removable;
    } cases[] = {
        {{"/dev/sdb1", "/mnt/stick", "vfat"}, true},
        {{"/dev/sdb", "/mnt/whole-stick", "vfat"}, true},
        {{"/dev/sda1", "/", "ext4"}, false},
        {{"/dev/sda1", "/media/kiosk/DATA", "ext4"}, false},
        {{"/dev/sdc", "/mediafiles", "ext4"}, true},
        {{"/dev/sdd1", "/media/kiosk/BACKUP", "ext4"}, true},
        {{"/dev/nvme0n1p2", "/run/media/kiosk/WORK", "ext4"}, false},
        {{"/dev/mmcblk0p1", "/media/kiosk/CARD", "exfat"}, true},
        {{"/dev/mmcblk1p1", "/media/kiosk/EMMC", "ext4"}, false},
        {{"/dev/disk/by-uuid/B0B0-1234", "/srv/stick", "vfat"}, true},
        {{"/dev/disk/by-label/DATA", "/media/kiosk/DATA", "ext4"}, false},
        {{"/dev/mapper/stick-crypt", "/media/kiosk/SECRET", "ext4"}, true},
        {{"/dev/dm-0", "/media/kiosk/SECRET2", "ext4"}, true},
        {{"/dev/mapper/vg-home", "/media/kiosk/HOME", "ext4"}, false},
        {{"/dev/mapper/vg-span", "/media/kiosk/SPAN", "ext4"}, false},
        {{"/dev/loop0", "/media/kiosk/ISO", "iso9660"}, false},
        {{"/dev/sdx1", "/media/kiosk/GONE", "vfat"}, false},  // not in the kernel's tree
        {{"/dev/sdb1", "/media/kiosk/NFS", "nfs4"}, false},
        {{"server:/export", "/media/kiosk/NFS", "nfs4"}, false},
        {{"//nas/share", "/run/media/kiosk/SHARE", "cifs"}, false},
        {{"tmpfs", "/run/media/kiosk/USB1", "tmpfs"}, true},
        {{"jmtpfs", "/media/kiosk/PHONE", "fuse.jmtpfs"}, true},
        {{"tmpfs", "/tmp", "tmpfs"}, false},
        {{"proc", "/proc", "proc"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRemovableMount(c.entry, tree), c.removable)
            << c.entry.device.toStdString() << " on " << c.entry.mountPoint.toStdString();
    // The octal escape \040 in the mount table is decoded to a space.
    QList<MountEntry> parsed = ParseMounts("/dev/sdb1 /media/kiosk/MY\\040STICK vfat rw 0 0\n");
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed[0].mountPoint, "/media/kiosk/MY STICK");
}

TEST(RemovableDrives, TheWatcherReportsOnlyRemovableVolumesOfItsTable) {
    FakeDeviceTree sys;
    sys.AddDisk("sda", FakeDeviceTree::kSata, false);
    sys.AddPartition("sda", "sda1");
    sys.AddDisk("sdb", FakeDeviceTree::kUsb, true);
    sys.AddPartition("sdb", "sdb1");
    QTemporaryDir dir;
    const QString table = dir.path() + "/mounts";
    auto writeTable = [&](const QByteArray& text) {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // Only the internal disk is mounted, so the watcher starts with nothing to report.
    writeTable("/dev/sda1 / ext4 rw 0 0\n/dev/sda1 /media/kiosk/DATA ext4 rw 0 0\n");
    MountWatcher watcher;
    ASSERT_TRUE(watcher.Open(table, sys.Tree()));
    EXPECT_TRUE(watcher.Current().isEmpty());
    writeTable(
        "/dev/sda1 / ext4 rw 0 0\n/dev/sda1 /media/kiosk/DATA ext4 rw 0 0\n"
        "/dev/sdb1 /media/kiosk/STICK vfat rw 0 0\n");
    // Changes compares the rewritten table with the last one read; the two sda1 lines are never
    // reported, only the stick's arrival.
    QList<DriveChange> changes = watcher.Changes();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].arrived);
    EXPECT_EQ(changes[0].mountPoint, "/media/kiosk/STICK");
    writeTable("/dev/sda1 / ext4 rw 0 0\n");
    // Removing the stick's line reports its departure under the same mount point.
    changes = watcher.Changes();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes[0].arrived);
    EXPECT_EQ(changes[0].mountPoint, "/media/kiosk/STICK");
}

TEST(RemovableDrives, AMountAndItsUnmountAreNoticed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    // The process id in the path keeps runs at the same time apart.
    const QString base = QStringLiteral("/run/media/quilvane-test-%1").arg(::getpid());
    const QString point = base + "/USB1";
    QDir().mkpath(point);
    PostRecorder window;
    MasterThread master;
    ASSERT_TRUE(master.Start());
    // A tmpfs under /run/media counts as removable, so no real device is needed to stand for a
    // drive.
    ASSERT_EQ(::mount("quilvane-test", point.toUtf8().constData(), "tmpfs", 0, "size=64k"), 0);
    // Waits for a recorded post for this mount point whose w is 1 when the mount arrives and 0
    // when it goes.
    auto posted = [&](quintptr w) {
        return testwait::Until([&] {
            for (const auto& p : window.posts)
                if (p.code == 0x81F7 && p.w == w && p.path == point)
                    return true;
            return false;
        });
    };
    const bool arrived = posted(1);
    ::umount(point.toUtf8().constData());
    const bool removed = posted(0);
    // The results are stored before stopping and cleaning up, so the mount folder is removed
    // whether or not the checks pass.
    master.Stop(5000);
    QDir(base).removeRecursively();
    EXPECT_TRUE(arrived) << "mount not noticed";
    EXPECT_TRUE(removed) << "unmount not noticed";
}

#include "MasterThreadTest.moc"
