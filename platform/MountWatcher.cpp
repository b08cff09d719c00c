#include "platform/MountWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

namespace {
// Deepest chain of links or stacked devices followed: more means a loop.
constexpr int kMaxDepth = 8;

QByteArray ReadAttribute(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4096).trimmed();
}

// "/dev/disk/by-uuid/1234" -> "sdb1", "/dev/mapper/stick" -> "dm-0": the
// kernel's name of the node the path leads to. Links are followed by their
// text, so the node itself need not exist under a test's tree.
QString KernelName(const QString& device, const DeviceTree& tree) {
    QString path = tree.dev + device.mid(4);  // "/dev/..." under the tree's dev
    for (int i = 0; i < kMaxDepth && QFileInfo(path).isSymLink(); ++i)
        path = QFileInfo(path).symLinkTarget();
    QString name = QFileInfo(path).fileName();
    if (QFileInfo::exists(tree.sys + "/class/block/" + name))
        return name;
    // A /dev/mapper node that is not a link: find the device-mapper volume by name.
    if (device.startsWith(QLatin1String("/dev/mapper/"))) {
        const QString dir = tree.sys + "/class/block";
        for (const QString& dm : QDir(dir).entryList({"dm-*"}, QDir::AllEntries | QDir::System))
            if (ReadAttribute(dir + "/" + dm + "/dm/name") == name.toUtf8())
                return dm;
    }
    return {};
}

// The directory of the whole disk a block device belongs to.
QString DiskDir(const QString& blockDir) {
    const QString dir = QFileInfo(blockDir).canonicalFilePath();
    if (dir.isEmpty())
        return {};
    return QFileInfo::exists(dir + "/partition") ? QFileInfo(dir).path() : dir;
}

bool OnUsbBus(const QString& diskDir) {
    static const QRegularExpression usbBus(QStringLiteral("^usb\\d+$"));
    for (const QString& part : diskDir.split('/'))
        if (usbBus.match(part).hasMatch())
            return true;
    return false;
}

bool DiskIsRemovable(const QString& diskDir, int depth) {
    if (diskDir.isEmpty() || depth > kMaxDepth)
        return false;
    // Device-mapper and RAID volumes: removable when everything under them is.
    const QFileInfoList slaves =
        QDir(diskDir + "/slaves")
            .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    if (!slaves.isEmpty()) {
        for (const QFileInfo& slave : slaves)
            if (!DiskIsRemovable(DiskDir(slave.filePath()), depth + 1))
                return false;
        return true;
    }
    if (QFileInfo::exists(diskDir + "/loop"))
        return false;
    if (ReadAttribute(diskDir + "/removable") == "1")
        return true;
    // SD cards in built-in readers often report removable 0; eMMC is "MMC".
    if (ReadAttribute(diskDir + "/device/type") == "SD")
        return true;
    return OnUsbBus(diskDir);
}
}  // namespace

bool IsRemovableMount(const MountEntry& e, const DeviceTree& tree) {
    if (NetworkTypes().contains(e.fsType))
        return false;
    if (e.device.startsWith(QLatin1String("/dev/"))) {
        const QString name = KernelName(e.device, tree);
        return !name.isEmpty() && DiskIsRemovable(DiskDir(tree.sys + "/class/block/" + name), 0);
    }
    const QString& m = e.mountPoint;
    return m.startsWith(QLatin1String("/media/")) || m.startsWith(QLatin1String("/run/media/"));
}

MountWatcher::~MountWatcher() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MountWatcher::Open(const QString& mountsPath, const DeviceTree& tree) {
    m_tree = tree;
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
        if (IsRemovableMount(e, m_tree))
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
