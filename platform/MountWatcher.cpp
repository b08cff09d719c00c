#include "platform/MountWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace {
const QSet<QString>& NetworkTypes() {
    static const QSet<QString> types = {"nfs",   "nfs4",       "cifs",  "smb3",           "smbfs",
                                        "9p",    "ceph",       "afs",   "glusterfs",      "davfs",
                                        "ncpfs", "fuse.sshfs", "sshfs", "fuse.gvfsd-fuse"};
    return types;
}

// Octal escapes of the mount table (\040 for a space and so on).
QString Unescape(const QByteArray& field) {
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QString::fromUtf8(out);
}
}  // namespace

QList<MountEntry> ParseMounts(const QByteArray& text) {
    QList<MountEntry> list;
    for (const QByteArray& line : text.split('\n')) {
        QList<QByteArray> f = line.split(' ');
        if (f.size() < 3)
            continue;
        list << MountEntry{Unescape(f[0]), Unescape(f[1]), QString::fromUtf8(f[2])};
    }
    return list;
}

QByteArray ReadSysfs(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4096).trimmed();
}

bool IsRemovableMount(const MountEntry& e, const SysfsReader& read) {
    if (NetworkTypes().contains(e.fsType))
        return false;
    if (e.device.startsWith("/dev/")) {
        QString dev = e.device.mid(5);
        QString base = "/sys/class/block/" + dev;
        // A partition's disk is its parent; a whole disk has "removable" itself.
        if (read(base + "/removable") == "1" || read(base + "/../removable") == "1")
            return true;
        QString link = QFileInfo(base).symLinkTarget();
        if (link.contains("/usb"))
            return true;
    }
    const QString& m = e.mountPoint;
    return m.startsWith("/media/") || m.startsWith("/run/media/");
}

MountWatcher::~MountWatcher() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MountWatcher::Open(const QString& mountsPath) {
    m_fd = ::open(QFile::encodeName(mountsPath).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_removable = ReadRemovable();
    return true;
}

QSet<QString> MountWatcher::ReadRemovable() {
    QByteArray text;
    char buf[8192];
    ::lseek(m_fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(m_fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<int>(n));
    QSet<QString> set;
    for (const MountEntry& e : ParseMounts(text))
        if (IsRemovableMount(e))
            set.insert(e.mountPoint);
    return set;
}

QList<DriveChange> MountWatcher::Changes() {
    QList<DriveChange> changes;
    if (m_fd < 0)
        return changes;
    QSet<QString> now = ReadRemovable();
    for (const QString& m : m_removable)
        if (!now.contains(m))
            changes << DriveChange{false, m};
    for (const QString& m : now)
        if (!m_removable.contains(m))
            changes << DriveChange{true, m};
    m_removable = now;
    return changes;
}
