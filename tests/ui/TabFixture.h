#pragma once
// The console with real play stations (each on a small offscreen surface)
// and generated clips copied into its video folder, for the tests of the
// media tabs.

#include <QAbstractButton>
#include <QFont>
#include <QTableWidget>
#include <vector>

#include "UiFixture.h"
#include "playback/PlayStation.h"
#include "support/MediaClips.h"

class TabTest : public UiTest {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts one more station (screen size 160 x 120, wiped black) and
    // enters it in the screen and station tables.
    PlayStation* AddStation();
    // Copies the generated clip into the video folder as `name`; its path.
    QString AddVideo(const ClipSpec& spec, const QString& name);
    // The child of the window called `name` (a failure when missing).
    template <typename T>
    T* Find(const char* name) const {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
    // Makes the row named `name` of the table current; false when missing.
    bool SelectRow(const char* table, const QString& name);
    QStringList Names(const char* table) const;
    // Sets the four spin boxes `prefix`Hours, ...Minutes, ...Seconds, ...Frames.
    void SetTime(const char* prefix, int hours, int minutes, int seconds, int frames);
    // The colour at the centre of the station's composed screen.
    static QColor Centre(PlayStation* station);
    // Waits for the station's status to satisfy `condition`.
    static bool WaitStatus(PlayStation* station,
                           const std::function<bool(const StationStatus&)>& condition,
                           int limitMs = 8000);

    // A 10 s clip (30 fps, no sound) whose frames show their number over blue.
    static ClipSpec TenSeconds();
    static constexpr int64_t kSecond = 10000000;

    std::vector<PlayStation*> stations;
    QFont savedFont;  // the application font before the console applied its own
};
