// Finding a media file named in a command: relative to the configured
// folder unless absolute, sub-folders allowed, must be a regular file. A
// suffix the command adds (".TXT" for scripts) matches in any case.

#include <QDir>
#include <QFileInfo>

#include "app/Settings.h"
#include "command/TaskEngine.h"
#include "script/ScriptFiles.h"

namespace {
QString FolderFor(const AppSettings& settings, const QString& key) {
    if (key == QLatin1String("ScriptPath"))
        return settings.scriptPath;
    if (key == QLatin1String("VideoPath"))
        return settings.videoPath;
    if (key == QLatin1String("ImagePath"))
        return settings.imagePath;
    return QString();
}
}  // namespace

QString TaskEngine::ResolveMediaFile(const AppSettings& settings, const QString& name,
                                     const QString& folderKey, const QString& suffix) {
    QString full;
    if (QDir::isAbsolutePath(name)) {
        full = QDir::cleanPath(name);
    } else {
        // Without a configured folder a relative name would land at the
        // root of the file system; it names nothing.
        const QString folder = FolderFor(settings, folderKey);
        if (folder.isEmpty())
            return QString();
        full = QDir::cleanPath(folder + QLatin1Char('/') + name);
    }
    if (!suffix.isEmpty()) {
        const QString found = FindSuffixedFile(full, suffix);
        return found.isEmpty() ? QString() : QDir::toNativeSeparators(found);
    }
    const QFileInfo info(full);
    if (!info.exists() || !info.isFile())
        return QString();
    return QDir::toNativeSeparators(full);
}
