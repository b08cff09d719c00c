#pragma once
// A block-device tree of a test's own, laid out as the kernel lays out /sys
// (devices/... directories, class/block links to them, partitions inside
// their disk, slaves/ links under device-mapper volumes) with the /dev links
// udev makes (disk/by-*, mapper/).

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/MountWatcher.h"

class FakeDeviceTree {
  public:
    // Buses a disk can sit on (paths under devices/).
    static constexpr const char* kSata = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
    static constexpr const char* kUsb =
        "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
    static constexpr const char* kNvme = "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
    static constexpr const char* kSdCard = "pci0000:00/0000:00:1a.0/mmc_host/mmc0/mmc0:aaaa";
    static constexpr const char* kEmmc = "pci0000:00/0000:00:1a.1/mmc_host/mmc1/mmc1:0001";

    FakeDeviceTree();
    DeviceTree Tree() const;

    // A whole disk with its "removable" flag; `type` is its device/type ("SD", "MMC").
    void AddDisk(const QString& name, const char* bus, bool removable, const QString& type = {});
    void AddPartition(const QString& disk, const QString& name);
    // A device-mapper volume over partitions or disks, linked as dev/mapper/<mapperName>.
    void AddMapper(const QString& name, const QString& mapperName, const QStringList& slaves);
    void AddLoop(const QString& name, const QString& backingFile);
    // A link under dev, e.g. ("disk/by-uuid/1234", "../../sdb1").
    void AddDevLink(const QString& path, const QString& target);

  private:
    QString Sys() const { return m_dir.path() + "/sys"; }
    QString Dev() const { return m_dir.path() + "/dev"; }
    void AddBlock(const QString& name, const QString& dir, bool removable);
    static void Write(const QString& path, const QByteArray& text);

    QTemporaryDir m_dir;
    QMap<QString, QString> m_blocks;  // kernel name -> its directory under devices/
};
