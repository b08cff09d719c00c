#pragma once
// Removable volumes from the mount table. /proc/self/mounts signals POLLPRI
// when anything is mounted or unmounted; the watcher re-reads it and reports
// removable volumes that appeared or went away. A drive is its mount point.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

struct MountEntry {
    QString device;
    QString mountPoint;
    QString fsType;
};

struct DriveChange {
    bool arrived = false;
    QString mountPoint;
};

// Where the kernel's block-device tree and the device nodes are; tests point
// both at a tree of their own.
struct DeviceTree {
    QString sys = QStringLiteral("/sys");
    QString dev = QStringLiteral("/dev");
};

QList<MountEntry> ParseMounts(const QByteArray& text);

// A volume counts as removable when it is not a network file system and
//  - its source is a block device (/dev/..., /dev/disk/by-* and /dev/mapper
//    links followed) whose disk is marked removable, sits on a USB bus or is
//    an SD card; a device-mapper volume (encrypted, LVM) when every device
//    under it is; a loop device never (it carries an image file), nor a
//    device the kernel's tree does not know;
//  - or, for other sources (tmpfs, FUSE), it is mounted where desktop
//    automounters put removable media (/media, /run/media).
bool IsRemovableMount(const MountEntry& entry, const DeviceTree& tree = {});

class MountWatcher {
  public:
    MountWatcher() = default;
    ~MountWatcher();
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // Opens the mount table and records the removable volumes already there.
    bool Open(const QString& mountsPath = QStringLiteral("/proc/self/mounts"),
              const DeviceTree& tree = {});
    int Fd() const { return m_fd; }
    QList<QString> Current() const {
        return QList<QString>(m_removable.begin(), m_removable.end());
    }
    // After the fd signalled: what changed since the last read.
    QList<DriveChange> Changes();

  private:
    QSet<QString> ReadRemovable();

    int m_fd = -1;              // owner thread only
    DeviceTree m_tree;          // set by Open; owner thread only
    QSet<QString> m_removable;  // mount points; owner thread only
};
