// Fuzz target for the JSON verbs of the web remote's "/Command": the bytes
// are one request body, run through the same dispatch the route uses
// against two screens, live and idle (see FuzzStations.h), with media
// folders of their own. No main window exists, so the trigger and screen
// verbs answer at once that the server is going away. Every property below
// must hold for any input; a broken one aborts with a message.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzStations.h"
#include "app/Settings.h"
#include "web/CommandRoute.h"

namespace {
void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

// Every answer the dispatch may give.
bool KnownAnswer(const web::CommandAnswer& a) {
    static const QSet<QPair<int, QString>> known = {
        {200, "Command success"},
        {400, "Invalid server command received"},
        {400, "Invalid file name"},
        {400, "Invalid color"},
        {400, "Unable to save script file"},
        {503, "Invalid server configuration"},
        {503, "Server shutting down"},
    };
    return known.contains({a.status, QString::fromStdString(a.text)});
}

// Everything under the folder that holds the media folders: names, sizes
// and contents of the files, so a refused request can be seen to touch
// nothing.
QStringList Snapshot(const QString& root) {
    QStringList out;
    const QFileInfoList entries = QDir(root).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            out << e.fileName() + "/";
            for (const QString& s : Snapshot(e.filePath())) out << e.fileName() + "/" + s;
            continue;
        }
        QFile f(e.filePath());
        f.open(QIODevice::ReadOnly);
        out << e.fileName() + " " + QString::number(qHash(f.readAll()));
    }
    return out;
}

// Scripts the inputs saved go again, and the seeded script is put back, so
// every input starts from the same folders.
void Restore(const QString& scripts, bool idle) {
    for (const QString& name : QDir(scripts).entryList(QDir::Files | QDir::Hidden))
        if (!(idle && name == QLatin1String("show.TXT")))
            QFile::remove(scripts + "/" + name);
    if (idle) {
        QFile script(scripts + "/show.TXT");
        if (script.open(QIODevice::WriteOnly))
            script.write("EXIT\n");
    }
}

// What lies outside the two scripts folders.
QStringList Outside(QStringList snapshot) {
    snapshot.removeIf([](const QString& entry) {
        return entry.startsWith(QLatin1String("live/Script/")) ||
               entry.startsWith(QLatin1String("idle/Script/"));
    });
    return snapshot;
}

void RunOn(fuzzworld::Set set, const QByteArray& body) {
    fuzzworld::Install(set);
    const QString scripts = app::Config()->scriptPath;
    // Two levels up: the folder holding the live and idle media folders.
    const QString root = QDir::cleanPath(scripts + "/../..");
    const QStringList before = Snapshot(root);
    const web::CommandAnswer answer = web::RunCommand(body);
    Check(KnownAnswer(answer), "a known status and text");
    const QStringList after = Snapshot(root);
    if (answer.status != 200)
        Check(before == after, "a refused request changes no file");
    Check(Outside(before) == Outside(after), "no file changes outside the scripts folders");
    Restore(scripts, set == fuzzworld::Set::Idle);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;  // requests of the remote are short; keep each run fast
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString verb = QJsonDocument::fromJson(body).object().value("verb").toString();
    // The live stations would try to open whatever a "video" names; that
    // verb runs only against the idle ones.
    if (verb != QLatin1String("video"))
        RunOn(fuzzworld::Set::Live, body);
    RunOn(fuzzworld::Set::Idle, body);
    return 0;
}
