#pragma once
// Test helper (header only, shared by the command and script-run tests):
// real play stations in-process on the offscreen platform, registered in the
// station and screen tables the way the master thread registers them, the
// system script engine, and a private media folder with generated clips.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/ScreenSurface.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "script/ScriptThread.h"
#include "support/MediaClips.h"
#include "support/Wait.h"

namespace testenv {

// Pumps events until `done` or the time-out.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    return testwait::Until(done, timeoutMs);
}

inline void Pump(int ms) { testwait::Pump(ms); }

// What the station's screen shows at a point given as fractions of its size.
inline QColor Shown(PlayStation* station, double x = 0.5, double y = 0.75) {
    const QImage image = station->Surface()->Grab();
    if (image.isNull())
        return QColor();
    return image.pixelColor(static_cast<int>(x * (image.width() - 1)),
                            static_cast<int>(y * (image.height() - 1)));
}

// The frame the screen shows (number and clip colour).
inline FrameMark Frame(PlayStation* station) {
    return clips::ReadFrame(station->Surface()->Grab());
}

inline bool WaitForClip(PlayStation* station, const QColor& colour, int timeoutMs = 5000) {
    return WaitUntil(
        [&] {
            const FrameMark m = Frame(station);
            return m.valid && clips::Near(m.colour, colour);
        },
        timeoutMs);
}

// A clip of `frames` frames (30 a second) in the clip colour, made once into
// the shared clip cache.
inline ClipSpec ShortClip(const QString& name, const QColor& colour, int frames = 30) {
    ClipSpec spec;
    spec.name = name;
    spec.frames = frames;
    spec.colour = colour;
    spec.toneHz = 500;
    return spec;
}

// A private folder with Script/, Video/ and Image/ that the settings point at.
class MediaFolder {
  public:
    MediaFolder() {
        for (const char* sub : {"Script", "Video", "Image"}) QDir(Root()).mkpath(sub);
        app::EditConfig([&](AppSettings& c) {
            c.scriptPath = Root() + "/Script";
            c.videoPath = Root() + "/Video";
            c.imagePath = Root() + "/Image";
        });
    }
    QString Root() const { return m_dir.path(); }
    QString Path(const QString& relative) const { return Root() + "/" + relative; }

    // Copies the generated clip to `relative` (e.g. "Video/intro.mp4").
    bool AddClip(const QString& relative, const ClipSpec& spec) const {
        QString error;
        const QString made = clips::Ensure(spec, &error);
        EXPECT_FALSE(made.isEmpty()) << error.toStdString();
        QFile::remove(Path(relative));
        return !made.isEmpty() && QFile::copy(made, Path(relative));
    }
    bool Write(const QString& relative, const QByteArray& bytes) const {
        QFile f(Path(relative));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

  private:
    QTemporaryDir m_dir;
};

// `count` stations of 160x120 side by side, each with the wipe colour
// `wipe`, plus the system engine ("Script", number 0).
class StationSet {
  public:
    explicit StationSet(int count, const QColor& wipe = QColor(32, 64, 96)) {
        EXPECT_TRUE(InitMediaFramework());
        m_system = new ScriptThread("Script", 0);
        m_system->Start();
        app::scriptThread = m_system;
        for (int i = 0; i < count; ++i) {
            ScreenRecord r;
            r.name = QStringLiteral("Screen %1").arg(i + 1);
            r.color = wipe;
            r.wipe = true;
            r.left = i * 160;
            r.width = 160;
            r.height = 120;
            StationRef ref = app::AdoptStation(new PlayStation(r.name, i));
            PlayStation* station = ref.get();
            station->Start();
            station->ApplyScreen(r);
            app::screens[i] = r;
            app::AppendStation(std::move(ref));
            m_stations.push_back(station);
        }
        app::screenCount.store(count);
        for (PlayStation* s : m_stations)
            EXPECT_TRUE(WaitUntil([s] { return s->Surface()->Geometry().width() == 160; }));
    }
    ~StationSet() {
        const StationList held = app::TakeAllStations();
        app::screenCount.store(0);
        for (PlayStation* s : m_stations) {
            s->Stop();  // leaves its sync group
            s->Stop(10000, msg::Close);
        }
        m_stations.clear();
        app::scriptThread = nullptr;
        m_system->Stop(5000, msg::Quit);
        SystemThread::Dispose(m_system);
        Pump(20);
    }
    StationSet(const StationSet&) = delete;
    StationSet& operator=(const StationSet&) = delete;

    // Screen number n (1-based).
    PlayStation* Screen(int n) const { return m_stations.at(static_cast<size_t>(n - 1)); }
    ScriptThread* System() const { return m_system; }
    // The screen's own script engine's current script.
    static ScriptThread::Activity ScriptOf(PlayStation* station) {
        ScriptThread::Activity a;
        station->WithScriptEngine([&](ScriptThread* e) { a = e->CurrentScript(); });
        return a;
    }

  private:
    std::vector<PlayStation*> m_stations;
    ScriptThread* m_system = nullptr;
};

}  // namespace testenv
