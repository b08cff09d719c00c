// The media scan: walks the folders on its own thread and classifies files
// by the program's suffix lists.

#include "ui/MediaScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "app/Globals.h"

namespace {
const QStringList& SuffixesOf(QChar type) {
    static const QStringList none;
    switch (type.unicode()) {
        case 'I':
            return app::imageExtensions;
        case 'V':
            return app::videoExtensions;
        case 'S':
            return app::scriptExtensions;
    }
    return none;
}
}  // namespace

bool HasMediaSuffix(const QString& fileName, QChar type) {
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    return !suffix.isEmpty() && SuffixesOf(type).contains(suffix);
}

QChar ClassifyMedia(const QString& fileName) {
    // An image first: a suffix in both lists is shown as a picture.
    for (QChar type : {QLatin1Char('I'), QLatin1Char('V'), QLatin1Char('S')})
        if (HasMediaSuffix(fileName, type))
            return type;
    return QChar();
}

MediaScan::MediaScan(QList<ScanFolder> folders, QObject* parent)
    : QThread(parent), m_folders(std::move(folders)) {
    connect(this, &QThread::finished, this, &MediaScan::done);
}

MediaScan::~MediaScan() {
    Cancel();
    wait();
}

void MediaScan::run() {
    for (const ScanFolder& folder : m_folders) {
        if (m_cancel)
            break;
        Walk(folder);
    }
}

void MediaScan::Walk(const ScanFolder& folder) {
    if (folder.path.isEmpty())
        return;
    // Hidden (dot) files and special entries are walked too; "." and ".."
    // are not, and links to folders are not followed (no loops).
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QDirIterator it(
        folder.path, filters,
        folder.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext() && !m_cancel) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isFile())
            continue;
        // A media folder's files are of its own type, whatever other list
        // their suffix is also in.
        const QChar type =
            folder.type.isNull()
                ? ClassifyMedia(info.fileName())
                : (HasMediaSuffix(info.fileName(), folder.type) ? folder.type : QChar());
        if (type.isNull())
            continue;
        m_entries.append({type, QDir::toNativeSeparators(info.absoluteFilePath()), info.fileName(),
                          info.size(), info.lastModified()});
        ++m_found;
    }
}
