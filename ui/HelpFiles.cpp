#include "HelpFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/Log.h"

bool FolderWritable(const QString& dir) {
    if (!QFileInfo(dir).isDir())
        return false;
    QTemporaryFile probe(dir + "/.write-probe-XXXXXX");
    return probe.open();
}

// The program's collection copied into the data folder, once: later runs
// keep what the engine wrote into the copy.
static void CopyCollection(const QString& from, const QString& to) {
    if (QFileInfo::exists(to) || !QFileInfo::exists(from))
        return;
    const QString part = to + ".part";
    QFile::remove(part);
    if (!QFile::copy(from, part)) {
        SystemLog(QtWarningMsg, "Help collection not copied to %1", to);
        return;
    }
    // The installed file may be read-only; the engine writes into its copy.
    QFile::setPermissions(
        part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!QFile::rename(part, to)) {
        QFile::remove(part);
        SystemLog(QtWarningMsg, "Help collection not copied to %1", to);
    }
}

HelpFiles LocateHelpFiles(const QString& programDir, const QString& name, const QString& dataDir) {
    HelpFiles files;
    files.documentation = QDir(programDir).filePath(name + ".qch");
    files.collection = QDir(programDir).filePath(name + ".qhc");
    if (FolderWritable(programDir))
        return files;
    QDir().mkpath(dataDir);
    const QString copy = QDir(dataDir).filePath(name + ".qhc");
    CopyCollection(files.collection, copy);
    files.collection = copy;
    files.inDataFolder = true;
    return files;
}
