// Removable drives in the Media menu.

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>

#include "UiFixture.h"
#include "app/Settings.h"
#include "platform/MainHub.h"
#include "support/FakeDeviceTree.h"
#include "support/Wait.h"

namespace {
// The master thread's drive notice, delivered: a queued call carrying the
// mount point by value.
void PostDrive(bool arrived, const QString& mountPoint) {
    // The notice is queued, and sendPostedEvents delivers it at once, so checks right after need
    // no wait.
    PostDriveChanged(arrived, mountPoint);
    QCoreApplication::sendPostedEvents();
}
}  // namespace

// Entries follow insertion order, and a removal drops only the entry with that mount point.
TEST_F(UiTest, TwoDrivesInsertedAndOneRemovedLeaveOneImportEntry) {
    Complete();
    PostDrive(true, "/media/kiosk/USB1");
    PostDrive(true, "/media/kiosk/USB2");
    EXPECT_EQ(window->ImportEntries(),
              QStringList({"Import Drive /media/kiosk/USB1", "Import Drive /media/kiosk/USB2"}));
    PostDrive(false, "/media/kiosk/USB1");
    EXPECT_EQ(window->ImportEntries(), QStringList({"Import Drive /media/kiosk/USB2"}));
    // The log lines are checked after the menu, so they need not have arrived before it changed.
    EXPECT_TRUE(log->WaitFor("INFO|Removable drive /media/kiosk/USB1 inserted"));
    EXPECT_TRUE(log->WaitFor("INFO|Removable drive /media/kiosk/USB2 inserted"));
    EXPECT_TRUE(log->WaitFor("INFO|Removable drive /media/kiosk/USB1 ejected"));
    // The Media menu keeps its own actions ahead of the drives.
    QStringList names;
    // The Media menu's own two actions come first, and drive entries follow them.
    for (QAction* a : window->MediaMenu()->actions()) names << a->objectName();
    EXPECT_EQ(names.mid(0, 2), QStringList({"actionShare", "actionExport"}));
}

// A second arrival of the same mount point adds nothing, and removing an unlisted one leaves the
// list as it was.
TEST_F(UiTest, ADriveReportedTwiceHasOneEntryAndAnUnknownRemovalChangesNothing) {
    Complete();
    PostDrive(true, "/media/a");
    PostDrive(true, "/media/a");
    EXPECT_EQ(window->ImportEntries().size(), 1);
    PostDrive(false, "/media/b");
    EXPECT_EQ(window->ImportEntries().size(), 1);
    // A notice without a mount point, and the bare code, which names no drive.
    PostDrive(true, QString());
    // The raw code carries numbers but no mount point, so, like the empty string, it is logged as
    // a warning. Hence the count of 2.
    Post(code::DriveChanged, 1, 0x1234);
    EXPECT_TRUE(testwait::Until(
        [&] { return log->Count("WARN|Removable drive notice without a drive") == 2; }));
    EXPECT_EQ(window->ImportEntries().size(), 1);
}

// Only partitions of disks added as removable get entries: the USB and SATA ones here. The NVMe
// partition under /media and the NFS share get none. The entries follow the table's order.
TEST_F(UiTest, RemovableVolumesMountedAtCompletionGetTheirEntries) {
    QFile mounts(Dir("mounts"));
    ASSERT_TRUE(mounts.open(QIODevice::WriteOnly));
    mounts.write(
        "/dev/nvme0n1p2 / ext4 rw 0 0\n"
        "/dev/sdz1 /media/kiosk/STICK vfat rw 0 0\n"
        "server:/share /mnt/share nfs rw 0 0\n"
        "/dev/nvme0n1p3 /media/kiosk/DATA ext4 rw 0 0\n"
        "/dev/sdy1 /run/media/kiosk/CARD exfat rw 0 0\n");
    mounts.close();
    FakeDeviceTree sys;
    sys.AddDisk("nvme0n1", FakeDeviceTree::kNvme, false);
    sys.AddPartition("nvme0n1", "nvme0n1p2");
    sys.AddPartition("nvme0n1", "nvme0n1p3");
    sys.AddDisk("sdz", FakeDeviceTree::kUsb, true);
    sys.AddPartition("sdz", "sdz1");
    sys.AddDisk("sdy", FakeDeviceTree::kSata, true);
    sys.AddPartition("sdy", "sdy1");
    // The mount table and device tree are swapped in before Complete, because the scan runs at
    // completion.
    window->SetMountTable(Dir("mounts"), sys.Tree());
    Complete();
    EXPECT_EQ(window->ImportEntries(), QStringList({"Import Drive /media/kiosk/STICK",
                                                    "Import Drive /run/media/kiosk/CARD"}));
    EXPECT_TRUE(log->WaitFor("Removable drive /media/kiosk/STICK inserted"));
}

// A missing table is logged as a warning and leaves the menu without drive entries.
TEST_F(UiTest, AnUnreadableMountTableIsLogged) {
    window->SetMountTable(Dir("no-such-mounts"));
    Complete();
    EXPECT_TRUE(log->WaitFor("WARN|Unable to read the mount table"));
    EXPECT_TRUE(window->ImportEntries().isEmpty());
}

// The drive entry is found by its data, which holds the mount point.
TEST_F(UiTest, ImportOfADriveThatWentAwayIsLoggedNotOpened) {
    Complete();
    const QString stick = Dir("stick");
    QDir().mkpath(stick);
    PostDrive(true, stick);
    QAction* entry = nullptr;
    for (QAction* a : window->MediaMenu()->actions())
        if (a->data().toString() == stick)
            entry = a;
    ASSERT_NE(entry, nullptr);
    // Removing the folder after insertion means the entry points at a drive that is gone when
    // chosen.
    ASSERT_TRUE(QDir(stick).removeRecursively());  // unmounted before the operator chose it
    entry->trigger();
    EXPECT_TRUE(log->WaitFor("WARN|Removable drive " + stick + " is no longer available"));
}

// With the console shown and importPopup on, an insertion opens the import dialog at once. After
// importPopup is turned off, a second insertion opens nothing new.
TEST_F(UiTest, InsertionWithTheConsoleShownOffersTheImportAtOnce) {
    Complete();
    ASSERT_TRUE(WaitTicks(1));
    ASSERT_TRUE(window->isVisible());
    const QString stick = Dir("stick");
    QDir().mkpath(stick);
    auto imports = [&] {
        QStringList titles;
        for (QDialog* d : window->findChildren<QDialog*>())
            if (d->isVisible())
                titles << d->windowTitle();
        return titles;
    };
    PostDrive(true, stick);
    EXPECT_EQ(imports(), QStringList({"Import Multimedia Files (" + stick + ")"}));
    app::EditConfig([&](AppSettings& c) { c.importPopup = false; });
    const QString other = Dir("other");
    QDir().mkpath(other);
    PostDrive(true, other);
    // Pumping the log gives a second dialog time to appear before the list of visible dialogs is
    // compared.
    log->Pump(20);
    EXPECT_EQ(imports(), QStringList({"Import Multimedia Files (" + stick + ")"}));
}
