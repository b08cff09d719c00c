/*
 * Builds one shared world per process and switches which half of it the application's tables point
 * at: two screen records, a started "live" station and a never-started "idle" station per screen,
 * and live and idle media folders in a temporary directory. Install creates the world on its first
 * call, then registers Destroy to run at exit. Create seeds a picture in both image folders, but a
 * video and a script only in the idle folders. Each Install then points the configured folders at
 * the chosen set, copies the records and publishes that set's stations.
 */
#include "FuzzStations.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/Globals.h"
#include "app/Settings.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"

namespace fuzzworld {
namespace {
// Sizes every per-screen array and bounds every per-screen loop below.
constexpr int kScreens = 2;

struct Folders {
    QString script, video, image;
};

struct World {
    QGuiApplication* app = nullptr;
    QTemporaryDir dir;
    StationRef live[kScreens];
    StationRef idle[kScreens];
    ScreenRecord records[kScreens];
    Folders liveFolders, idleFolders;
};

World* g_world = nullptr;  // the fuzz target runs on one thread

// Drops every message except fatal ones, which are printed and then abort the process.
void DropMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Invalid font descriptions and the like would flood the output.
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(text));
        std::abort();
    }
}

// Brings the toolkit's font and picture machinery to life on this thread
// before the exit hook is registered: what is set up first is torn down
// last, so the stations are stopped while their renders can still use it.
void WarmUp(const QString& picture) {
    QImage canvas(16, 16, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setFont(DefaultOverlayFont());
    painter.drawText(canvas.rect(), Qt::AlignCenter, QStringLiteral("warm"));
    painter.end();
    ImageWindow::LoadImageFile(picture);
}

// Creates the nested path under the temporary directory and returns it whether or not the creation
// succeeded.
QString MakeFolder(const World& w, const QString& name) {
    QDir(w.dir.path()).mkpath(name);
    return w.dir.path() + "/" + name;
}

void Create() {
    // Static, because the application object keeps referring to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "fuzz_command";
    static char* argv[] = {name, nullptr};
    // The last argument 0 keeps a platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(&DropMessages);
    g_world = new World;
    World& w = *g_world;
    w.app = new QGuiApplication(argc, argv);
    w.liveFolders = {MakeFolder(w, "live/Script"), MakeFolder(w, "live/Video"),
                     MakeFolder(w, "live/Image")};
    w.idleFolders = {MakeFolder(w, "idle/Script"), MakeFolder(w, "idle/Video"),
                     MakeFolder(w, "idle/Image")};
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    for (const Folders* f : {&w.liveFolders, &w.idleFolders}) picture.save(f->image + "/logo.png");
    // Opening for writing creates the file empty; nothing is written to it.
    QFile(w.idleFolders.video + "/intro.mp4").open(QIODevice::WriteOnly);
    QFile script(w.idleFolders.script + "/show.TXT");
    if (script.open(QIODevice::WriteOnly))
        script.write("EXIT\n");
    for (int i = 0; i < kScreens; ++i) {
        ScreenRecord& r = w.records[i];
        r.name = QStringLiteral("Fuzz %1").arg(i + 1);
        r.color = QColor(1, 2, 3);
        r.width = 16;
        r.height = 16;
        w.live[i] = app::AdoptStation(new PlayStation(r.name, i));
        w.live[i]->Start();
        w.live[i]->ApplyScreen(r);
        // Shares the live station's name and screen index i, but is never started or given its
        // screen.
        w.idle[i] = app::AdoptStation(new PlayStation(r.name, i));
    }
    WarmUp(w.liveFolders.image + "/logo.png");
}

void Destroy() {
    // Nulls the global before teardown, so nothing reaches the half-destroyed world through it.
    World* w = std::exchange(g_world, nullptr);
    app::TakeAllStations();
    for (int i = 0; i < kScreens; ++i) {
        w->live[i]->Stop();
        w->live[i]->Stop(10000, msg::Close);
        w->live[i].reset();
        w->idle[i].reset();
    }
    // Deleted only after every station reference is released, so station teardown still runs with
    // the application alive.
    delete w->app;
    delete w;
}
}  // namespace

void Install(Set set) {
    if (!g_world) {
        Create();
        // Registered after Create, so Destroy runs before the toolkit state warmed up in Create is
        // torn down.
        std::atexit(&Destroy);
    }
    World& w = *g_world;
    const Folders& f = set == Set::Live ? w.liveFolders : w.idleFolders;
    app::EditConfig([&](AppSettings& c) {
        c.scriptPath = f.script;
        c.videoPath = f.video;
        c.imagePath = f.image;
    });
    StationList table;
    for (int i = 0; i < kScreens; ++i) {
        // Both sets install the same records, so only the stations and folders differ between
        // them.
        app::screens[i] = w.records[i];
        table.push_back(set == Set::Live ? w.live[i] : w.idle[i]);
    }
    app::screenCount.store(kScreens);
    app::PublishStations(std::move(table));
}
}  // namespace fuzzworld
