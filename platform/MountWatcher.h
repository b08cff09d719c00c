#pragma once
// Removable volumes from the mount table. /proc/self/mounts signals POLLPRI
// when anything is mounted or unmounted; the watcher re-reads it and reports
// removable volumes that appeared or went away. A drive is its mount point.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

struct MountEntry {
    QString device;
    QString mountPoint;
    QString fsType;
};

struct DriveChange {
    bool arrived = false;
    QString mountPoint;
};

QList<MountEntry> ParseMounts(const QByteArray& text);

// Reads a sysfs attribute ("/sys/class/block/sdb1/../removable"); injectable for tests.
using SysfsReader = std::function<QByteArray(const QString& path)>;
QByteArray ReadSysfs(const QString& path);

// A volume counts as removable when it is not a network file system and
// either its block device sits on a removable disk or on a USB bus, or it is
// mounted where desktop automounters put removable media (/media, /run/media).
bool IsRemovableMount(const MountEntry& entry, const SysfsReader& read = ReadSysfs);

class MountWatcher {
  public:
    MountWatcher() = default;
    ~MountWatcher();
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // Opens the mount table and records the removable volumes already there.
    bool Open(const QString& mountsPath = QStringLiteral("/proc/self/mounts"));
    int Fd() const { return m_fd; }
    QList<QString> Current() const {
        return QList<QString>(m_removable.begin(), m_removable.end());
    }
    // After the fd signalled: what changed since the last read.
    QList<DriveChange> Changes();

  private:
    QSet<QString> ReadRemovable();

    int m_fd = -1;              // owner thread only
    QSet<QString> m_removable;  // mount points; owner thread only
};
