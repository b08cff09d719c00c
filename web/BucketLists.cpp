/*
 * Builds the JSON payloads behind the bucket route: the audio endpoints from the program's shared
 * list, every font family with its styles, one folder's files filtered by suffix and sorted by
 * name, and one script's text capped at the loader's size limit. Each function reads afresh on
 * every call and keeps no state between calls.
 */
#include "web/BucketLists.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <algorithm>

#include "app/Globals.h"
#include "script/ScriptFiles.h"
#include "script/ScriptLoader.h"
#include "web/WebNames.h"

namespace web {
QJsonObject AudioList() {
    QJsonArray audio;
    // Holding the shared pointer keeps this list alive for the whole loop, even if the program
    // installs a new one meanwhile.
    const std::shared_ptr<const QList<AudioDevice>> devices = app::AudioDevices();
    for (const AudioDevice& d : *devices) audio.append(QJsonObject{{"name", d.name}, {"id", d.id}});
    return QJsonObject{{"audio", audio}};
}

QJsonObject FontList() {
    QJsonArray fonts;
    for (const QString& family : QFontDatabase::families()) {
        QStringList styles = QFontDatabase::styles(family);
        if (styles.isEmpty())
            styles << QStringLiteral("Regular");
        for (const QString& style : styles)
            fonts.append(QJsonObject{{"family", family}, {"style", style}});
    }
    return QJsonObject{{"fonts", fonts}};
}

QJsonArray FileList(const QString& folder, const QStringList& suffixes, bool stripSuffix) {
    if (folder.isEmpty())
        return {};
    QFileInfoList files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        const QString name = info.fileName();
        // Only the text after the last dot is compared, so "clip.old.MP4" matches a suffix "MP4";
        // a name with no dot is skipped.
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0 && suffixes.contains(name.mid(dot + 1), Qt::CaseInsensitive))
            files << info;
    }
    // QString's operator< is case-sensitive, so "Zeta.mp4" sorts before "alpha.mp4".
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    const QLocale locale = QLocale::system();
    QJsonArray out;
    for (const QFileInfo& info : files) {
        const QString name = info.fileName();
        out.append(QJsonObject{
            {"name", stripSuffix ? name.left(name.lastIndexOf(u'.')) : name},
            {"size", locale.toString(info.size())},
            {"stamp", locale.toString(info.lastModified().toUTC(), QLocale::ShortFormat)},
        });
    }
    return out;
}

ScriptText ReadScriptText(const QString& folder, const QString& name) {
    if (!IsBareName(name))
        return {ScriptText::Kind::BadName, {}};
    // A missing folder or file, or one that cannot be opened, gives the default Kind::Read with
    // empty text, so the caller sends an empty script.
    if (folder.isEmpty() || !ScriptFileExists(folder, name))
        return {};
    QFile file(ScriptFilePath(folder, name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read one byte beyond the limit, so that a file growing meanwhile is caught too.
    const QByteArray data = file.read(scriptload::kMaxScriptBytes + 1);
    // A result of kMaxScriptBytes + 1 bytes means the file holds more than the limit.
    if (data.size() > scriptload::kMaxScriptBytes)
        return {ScriptText::Kind::TooLarge, {}};
    return {ScriptText::Kind::Read, QString::fromUtf8(data)};
}
}  // namespace web
