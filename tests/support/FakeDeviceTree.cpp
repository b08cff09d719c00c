/*
 * Builds a fake sysfs and /dev inside the object's temporary directory. Each block device gets a
 * directory under sys/devices holding its attribute files, plus a relative link to that directory
 * from sys/class/block. m_blocks maps each kernel name to its directory so that later calls can
 * find it. Disks must therefore be added before their partitions, and any disk or partition before
 * a mapper that names it as a slave.
 */
#include "FakeDeviceTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Both roots exist from the start, so an empty tree still yields valid paths from Tree().
FakeDeviceTree::FakeDeviceTree() {
    QDir().mkpath(Sys() + "/class/block");
    QDir().mkpath(Dev());
}

DeviceTree FakeDeviceTree::Tree() const {
    return DeviceTree{Sys(), Dev()};
}

// Each value gets a trailing newline, as sysfs attribute files have. Parent directories are made
// first, so dm/name or loop/backing_file need no separate mkpath. A file that cannot be opened is
// left unwritten without notice.
void FakeDeviceTree::Write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text + "\n");
}

// The link target is relative to class/block, e.g. sys/devices/X/block/sdb becomes
// ../../devices/X/block/sdb.
void FakeDeviceTree::AddBlock(const QString& name, const QString& dir, bool removable) {
    QDir().mkpath(dir);
    Write(dir + "/removable", removable ? "1" : "0");
    // class/block/<name> -> ../../devices/...
    QFile::link(QDir(Sys() + "/class/block").relativeFilePath(dir), Sys() + "/class/block/" + name);
    m_blocks[name] = dir;
}

void FakeDeviceTree::AddDisk(const QString& name, const char* bus, bool removable,
                             const QString& type) {
    // The disk directory is devices/<bus>/block/<name>. The type file sits two levels up, in the
    // bus device directory, and the device link "../.." from block/<name> points back at it, so a
    // reader following <name>/device finds type.
    const QString device = Sys() + "/devices/" + QString::fromLatin1(bus);
    if (!type.isEmpty())
        Write(device + "/type", type.toUtf8());
    AddBlock(name, device + "/block/" + name, removable);
    if (!type.isEmpty())
        QFile::link("../..", device + "/block/" + name + "/device");
}

void FakeDeviceTree::AddPartition(const QString& disk, const QString& name) {
    // Partitions live inside their disk's directory, and the "partition" file marks them.
    const QString dir = m_blocks.value(disk) + "/" + name;
    QDir().mkpath(dir);
    Write(dir + "/partition", "1");
    // Partitions have no "removable" of their own: only their disk does.
    QFile::link(QDir(Sys() + "/class/block").relativeFilePath(dir), Sys() + "/class/block/" + name);
    m_blocks[name] = dir;
}

void FakeDeviceTree::AddMapper(const QString& name, const QString& mapperName,
                               const QStringList& slaves) {
    const QString dir = Sys() + "/devices/virtual/block/" + name;
    AddBlock(name, dir, false);
    Write(dir + "/dm/name", mapperName.toUtf8());
    QDir().mkpath(dir + "/slaves");
    for (const QString& slave : slaves)
        QFile::link(QDir(dir + "/slaves").relativeFilePath(m_blocks.value(slave)),
                    dir + "/slaves/" + slave);
    // The target is relative to dev/mapper, so "../dm-0" resolves to dev/dm-0.
    AddDevLink("mapper/" + mapperName, "../" + name);
}

void FakeDeviceTree::AddLoop(const QString& name, const QString& backingFile) {
    const QString dir = Sys() + "/devices/virtual/block/" + name;
    AddBlock(name, dir, false);
    Write(dir + "/loop/backing_file", backingFile.toUtf8());
}

void FakeDeviceTree::AddDevLink(const QString& path, const QString& target) {
    const QString link = Dev() + "/" + path;
    QDir().mkpath(QFileInfo(link).path());
    QFile::link(target, link);
}
