/*
 * Sets up the media tab tests on top of the base console fixture. It starts real play stations,
 * each a 160 x 120 screen placed beside the last and entered in the global screen and station
 * tables. It copies generated clips into the temporary video folder and offers helpers that find
 * widgets by object name, select table rows, fill time spin boxes and poll station status. The
 * fixture keeps raw station pointers for its helpers while the station table holds the references.
 * Teardown undoes the steps in reverse.
 */
#include "TabFixture.h"

#include <QApplication>
#include <QFile>
#include <QSpinBox>

#include "app/Globals.h"
#include "playback/StationTable.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/ScreenSurface.h"

// Runs once per suite, before any station can be made; if the media framework fails to start,
// every test in the suite fails.
void TabTest::SetUpTestSuite() {
    ASSERT_TRUE(InitMediaFramework());
}

// The font is saved before the base SetUp builds the windows, which replace the application font.
void TabTest::SetUp() {
    savedFont = QApplication::font();
    UiTest::SetUp();
}

void TabTest::TearDown() {
    window.reset();  // the tabs go before the stations they show
    // Each console starts as the program's does, from the platform's font.
    QApplication::setFont(savedFont);
    // Each station gets up to 10000 for its stop with the close message. Only the raw pointers are
    // dropped here; the references are still held by the station table.
    for (PlayStation* s : stations) s->Stop(10000, msg::Close);
    stations.clear();
    UiTest::TearDown();  // empties the station table, which frees them
}

PlayStation* TabTest::AddStation() {
    // The new station's number is the count so far, e.g. the second call gets index 1, the name
    // "Screen 2" and x = 160, so the screens sit side by side without overlap.
    const int index = static_cast<int>(stations.size());
    ScreenRecord r{QStringLiteral("Screen %1").arg(index + 1),
                   "",
                   QColor(0, 0, 0),
                   true,
                   index * 160,
                   0,
                   160,
                   120};
    // The table's reference owns the station, while `s` stays a plain pointer for the fixture's
    // own list.
    StationRef ref = app::AdoptStation(new PlayStation(r.name, index));
    PlayStation* s = ref.get();
    EXPECT_TRUE(s->Start());
    s->ApplyScreen(r);
    // The screen record, the station table and the screen count are filled in that order, so the
    // count never covers an entry that is not there yet.
    app::screens[index] = r;
    app::AppendStation(std::move(ref));
    app::screenCount = index + 1;
    stations.push_back(s);
    // Waits until the surface has taken the record's 160-pixel width before a test grabs it.
    EXPECT_TRUE(WaitUntil([s] { return s->Surface()->Geometry().width() == 160; }));
    return s;
}

QString TabTest::AddVideo(const ClipSpec& spec, const QString& name) {
    QString error;
    const QString clip = clips::Ensure(spec, &error);
    EXPECT_FALSE(clip.isEmpty()) << error.toStdString();
    const QString path = Dir("Video") + "/" + name;
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier call is
    // removed first.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(clip, path));
    return path;
}

bool TabTest::SelectRow(const char* table, const QString& name) {
    auto* t = Find<QTableWidget>(table);
    // A missing table (already reported by Find) ends the loop at once and gives false. With
    // duplicate names, the first matching row in column 0 wins.
    for (int r = 0; t && r < t->rowCount(); ++r) {
        if (t->item(r, 0)->text() == name) {
            t->setCurrentCell(r, 0);
            return true;
        }
    }
    return false;
}

QStringList TabTest::Names(const char* table) const {
    QStringList names;
    auto* t = Find<QTableWidget>(table);
    for (int r = 0; t && r < t->rowCount(); ++r) names << t->item(r, 0)->text();
    return names;
}

QColor TabTest::Centre(PlayStation* station) {
    const QImage picture = station->Surface()->Grab();
    // A failed grab gives an invalid QColor rather than a pixel; on 160 x 120 the centre is (80,
    // 60).
    return picture.isNull() ? QColor()
                            : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

bool TabTest::WaitStatus(PlayStation* station,
                         const std::function<bool(const StationStatus&)>& condition, int limitMs) {
    return WaitUntil([&] { return condition(station->Status()); }, limitMs);
}

ClipSpec TabTest::TenSeconds() {
    // 300 frames at 30 fps make the 10 s of the clip.
    return {"blue-10s-silent.mp4", 160, 120, 30, 300, 0, true, QColor(0, 0, 200)};
}

void TabTest::SetTime(const char* prefix, int hours, int minutes, int seconds, int frames) {
    const char* const parts[4] = {"Hours", "Minutes", "Seconds", "Frames"};
    const int values[4] = {hours, minutes, seconds, frames};
    for (int i = 0; i < 4; ++i) {
        const QString name = QLatin1String(prefix) + QLatin1String(parts[i]);
        auto* spin = window->findChild<QSpinBox*>(name);
        // ASSERT_NE returns from this function only, so after a missing box the later parts stay
        // unset while the test goes on.
        ASSERT_NE(spin, nullptr) << name.toStdString();
        spin->setValue(values[i]);
    }
}
