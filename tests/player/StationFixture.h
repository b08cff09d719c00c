#pragma once
// In-process play stations on the offscreen platform, playing the generated
// clips for real. Each test gets fresh stations registered in the station
// table (so that sync groups and events reach them) and a log capture.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "playback/PlayStation.h"
#include "support/LogCapture.h"
#include "support/MediaClips.h"

class StationTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Creates, starts and registers station `index` (screen index + 1) on a
    // 160x120 screen with the given wipe colour and audio sink.
    PlayStation* AddStation(const QString& audio = QString(), QColor wipe = QColor(32, 64, 96));
    static QString Clip(const ClipSpec& spec);

    // Pumps events until `done` or the time-out.
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
    static void Pump(int ms);
    // What the station's screen shows now.
    static FrameMark Shown(PlayStation* station);
    static QColor Centre(PlayStation* station);
    // Waits until the screen shows a frame of the colour with a number in [low, high].
    static bool WaitForFrame(PlayStation* station, const QColor& colour, int low = 0,
                             int high = 255, int timeoutMs = 5000);

    // Stops then plays, as the play command does.
    static void PlayNow(PlayStation* station, const QString& file, player::Time start = 0,
                        player::Time end = 0, uint32_t volume = 100, bool loop = false,
                        int sync = 0);

    std::unique_ptr<LogCapture> log;
    std::vector<PlayStation*> stations;
    QColor wipeColor{32, 64, 96};
};

constexpr player::Time kSecond = 10'000'000;  // timecode units per second
