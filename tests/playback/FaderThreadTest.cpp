// Colour fades and cross-fades, watched step by step on the composed screen.
#include <gtest/gtest.h>

#include <QPainter>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "PlaybackTestSupport.h"
#include "platform/ScreenSurface.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"

namespace {

// The surface's blank colour. With no layer shown, every composed pixel is white, so each expected
// fade picture is worked out against it.
const QColor kWhite(255, 255, 255);
const QColor kNavy(0, 0, 128);
const QColor kRed(220, 0, 0);
const QColor kBlue(0, 0, 220);
const QString kFinished = QStringLiteral("Fade cycle finished: Screen 7 Fader");
// Logged once for each colour fade that reaches its end. A replaced or aborted fade adds none, and
// a cross-fade leaves it to the station, so the tests count it to tell these endings apart.
const QString kFaderEvent = QStringLiteral("DEBUG: EVENT 3 7");

// Runs as the fader's station thread and only counts CrossFadeDone messages, so the cross-fade
// tests can wait for a fade's end.
class StationStub : public SystemThread {
  public:
    // kInfinite means no pulse: the stub wakes only for messages.
    StationStub() : SystemThread(QStringLiteral("Screen 7"), kInfinite) {}
    std::atomic<int> crossFadesDone{0};

  protected:
    void OnMessage(const ThreadMessage& m) override {
        if (m.message == fadermsg::CrossFadeDone)
            crossFadesDone.fetch_add(1);
    }
};

// One composed picture per change of the screen, with the state it shows.
struct Sample {
    // The pixel at (32, 24), the middle of the 64x48 screen set in SetUp.
    QRgb centre;
    int stacking;
    int alpha[2];
};

class Fades : public ::testing::Test {
  protected:
    // Record runs on every surface change, from whichever thread makes it. The station starts
    // before the fader and stops after it (TearDown), so the station is running for as long as the
    // fader can post to it.
    void SetUp() override {
        surface.SetGeometry(QRect(0, 0, 64, 48));
        surface.SetBlankColor(kWhite);
        surface.SetChangeObserver([this] { Record(); });
        ASSERT_TRUE(station.Start());
        ASSERT_TRUE(fader.Start());
    }
    void TearDown() override {
        fader.Stop(5000);
        station.Stop(5000);
        // Cleared only after both threads have stopped, so no late change calls Record on a
        // fixture being torn down.
        surface.SetChangeObserver(nullptr);
    }
    // Redraws the whole state at screen size and keeps only the centre pixel, the stacking and
    // both layer alphas. Samples are appended under lock because the fader thread calls this while
    // the test reads them.
    void Record() {
        SurfaceState state = surface.State();
        QImage picture(state.geometry.size(), QImage::Format_RGB32);
        {
            QPainter p(&picture);
            ScreenSurface::Compose(p, picture.rect(), state);
        }
        std::lock_guard<std::mutex> g(lock);
        samples.push_back({picture.pixel(32, 24),
                           state.stacking,
                           {state.layers[0].alpha, state.layers[1].alpha}});
    }
    std::vector<Sample> Samples() {
        std::lock_guard<std::mutex> g(lock);
        return samples;
    }
    void ClearSamples() {
        std::lock_guard<std::mutex> g(lock);
        samples.clear();
    }
    // A fade in progress keeps the fader's pulse interval finite. Once it is back at kInfinite, no
    // further step is scheduled.
    bool WaitIdle() {
        return PumpUntil([&] { return fader.PulseInterval() == kInfinite; });
    }

    std::mutex lock;
    std::vector<Sample> samples;  // guarded by lock
    PlaybackLog log;
    // Declared in this order because the overlay takes the surface and the fader takes both.
    // Construction and destruction follow this order, so each one outlives its users.
    ScreenSurface surface{QStringLiteral("Screen 7")};
    ImageWindow overlay{&surface, 64, 48};
    StationStub station;
    // The last argument, 7, is the final number of the fader's event log line (kFaderEvent).
    FaderThread fader{QStringLiteral("Screen 7 Fader"), &station, &overlay, &surface, 7};
};

struct ColourCase {
    int mode;
    int step;
    uint32_t delay;
    // The number of steps expected after the starting picture.
    int steps;
};
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << "mode" << c.mode << "_step" << c.step << "_delay" << c.delay;
}

class ColourFades : public Fades, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourFades, LevelMovesByStepThenFaderIsRaisedOnce) {
    const ColourCase c = GetParam();
    const bool out = c.mode == FaderThread::kModeOut;
    fader.StartColorFade(kNavy, c.step, c.delay, c.mode);
    ASSERT_TRUE(log.WaitFor(kFinished, 10000));
    ASSERT_TRUE(WaitIdle());
    PumpFor(30);

    std::vector<Sample> s = Samples();
    ASSERT_EQ(int(s.size()), 1 + c.steps) << "the start, then one picture per step";
    // Step 0 is clamped to 1, so that case needs 255 steps. For mode in with step 100, the level
    // goes 255, 155, 55, then max(-45, 0) = 0, which is 3 steps.
    const int step = std::clamp(c.step, 1, 255);
    for (int k = 0; k <= c.steps; ++k) {
        // In mode out the level rises from 0 and is capped at 255. In mode in it falls from 255
        // and is floored at 0.
        int level = out ? std::min(k * step, 255) : std::max(255 - k * step, 0);
        EXPECT_LE(Distance(Blend(kNavy, level, kWhite), s[k].centre), 2) << "step " << k;
    }
    EXPECT_EQ(log.CountContaining(kFaderEvent), 1);
    EXPECT_EQ(log.CountContaining(kFinished), 1);
    EXPECT_EQ(log.CountContaining(QStringLiteral("INFO: Fade cycle starting: Screen 7 Fader")), 1);
    // Even a fade in that ends at level 0 leaves its colour layer in place.
    EXPECT_TRUE(overlay.HasColorLayer());
}

// The first two cases differ only in delay, so timing must not change the number of steps. Step
// 255 finishes in one step, and step 0 is clamped to 1.
INSTANTIATE_TEST_SUITE_P(Cases, ColourFades,
                         ::testing::Values(ColourCase{FaderThread::kModeOut, 5, 40, 51},
                                           ColourCase{FaderThread::kModeOut, 5, 10, 51},
                                           ColourCase{FaderThread::kModeIn, 5, 10, 51},
                                           ColourCase{FaderThread::kModeOut, 255, 5, 1},
                                           ColourCase{FaderThread::kModeIn, 100, 5, 3},
                                           ColourCase{FaderThread::kModeOut, 0, 0, 255}));

// The first fade moves by 1 every 10 ms. The second starts with step 51, so it takes 255 / 51 = 5
// steps and draws six pictures.
TEST_F(Fades, SecondFadeoutRestartsFromTransparent) {
    fader.StartColorFade(kRed, 1, 10, FaderThread::kModeOut);
    ASSERT_TRUE(PumpUntil([&] { return Samples().size() >= 6; }));
    const size_t before = Samples().size();
    fader.StartColorFade(kNavy, 51, 5, FaderThread::kModeOut);
    ASSERT_TRUE(log.WaitFor(kFinished));
    ASSERT_TRUE(WaitIdle());

    std::vector<Sample> s = Samples();
    ASSERT_GE(s.size(), before + 6);
    // The last six pictures are the second fade: transparent, then 5 steps to navy.
    const size_t restart = s.size() - 6;
    EXPECT_EQ(Distance(kWhite, s[restart].centre), 0);
    for (int k = 1; k <= 5; ++k)
        EXPECT_LE(Distance(Blend(kNavy, 51 * k, kWhite), s[restart + k].centre), 2) << k;
    // The picture just before the restart is not white, so the first fade had already drawn. Its
    // replacement raises no event of its own (only one is logged).
    EXPECT_GT(Distance(kWhite, s[restart - 1].centre), 0) << "the first fade had begun";
    EXPECT_EQ(log.CountContaining(kFaderEvent), 1);
}

// After at least 10 pictures at step 1, the level is still low, far from navy. For 150 ms after
// the abort the sample count must not grow.
TEST_F(Fades, AbortStopsAtTheCurrentLevelWithoutEvent) {
    fader.StartColorFade(kNavy, 1, 10, FaderThread::kModeOut);
    ASSERT_TRUE(PumpUntil([&] { return Samples().size() >= 10; }));
    fader.AbortFade();
    ASSERT_TRUE(log.WaitFor(QStringLiteral("INFO: Fade cycle aborted: Screen 7 Fader")));
    ASSERT_TRUE(WaitIdle());
    const size_t stopped = Samples().size();
    PumpFor(150);

    std::vector<Sample> s = Samples();
    EXPECT_EQ(s.size(), stopped);
    const QRgb last = s.back().centre;
    EXPECT_GT(Distance(kWhite, last), 0);
    EXPECT_GT(Distance(kNavy, last), 100);
    EXPECT_EQ(surface.Grab().pixel(32, 24), last) << "the screen keeps the last step";
    EXPECT_EQ(log.CountContaining(kFaderEvent), 0);
    EXPECT_EQ(log.CountContaining(kFinished), 0);
}

// The later steps of this fade carry an older layer generation (see FadeStepAfterAChange in the
// overlay tests). They are refused, so the colour does not come back, yet the fade still counts
// its steps to the end.
TEST_F(Fades, LayersClearedDuringAFadeStayClearedByItsSteps) {
    // As the alpha command does: the layers go, the fade is not aborted.
    fader.StartColorFade(kNavy, 5, 10, FaderThread::kModeOut);
    ASSERT_TRUE(PumpUntil([&] { return Samples().size() >= 3; }));
    overlay.ClearLayers();
    overlay.RenderOverlay();
    ASSERT_TRUE(log.WaitFor(kFinished));
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(overlay.HasColorLayer());
    EXPECT_EQ(Distance(kWhite, surface.Grab().pixel(32, 24)), 0);
    EXPECT_EQ(Distance(kWhite, Samples().back().centre), 0);
    EXPECT_EQ(log.CountContaining(kFaderEvent), 1) << "the fade still ends";
}

// With no fade running, an abort neither logs nor starts the pulse.
TEST_F(Fades, AbortWhenIdleDoesNothing) {
    fader.AbortFade();
    PumpFor(50);
    EXPECT_EQ(log.CountContaining(QStringLiteral("Fade cycle aborted")), 0);
    EXPECT_EQ(fader.PulseInterval(), kInfinite);
}

TEST_F(Fades, RefusedModeStartsNothing) {
    // The cross mode is not accepted for a colour fade; the log names it by its number.
    fader.StartColorFade(kNavy, 5, 5, FaderThread::kModeCross);
    EXPECT_TRUE(log.WaitFor(QStringLiteral("Fade mode 1 refused: Screen 7 Fader")));
    PumpFor(30);
    EXPECT_EQ(log.CountContaining(QStringLiteral("Fade cycle starting")), 0);
    EXPECT_EQ(fader.PulseInterval(), kInfinite);
    EXPECT_TRUE(Samples().empty());
}

TEST_F(Fades, ClosingStationStopsThePainting) {
    // With the station marked as not running, the fade still reaches its end and raises its event,
    // but only its starting layer reaches the surface.
    fader.SetRunning(false);
    fader.StartColorFade(kNavy, 5, 5, FaderThread::kModeOut);
    ASSERT_TRUE(log.WaitFor(kFinished));
    PumpFor(30);
    EXPECT_EQ(Samples().size(), 1u) << "only the start was drawn";
    EXPECT_EQ(log.CountContaining(kFaderEvent), 1);
}

struct CrossCase {
    int direction;
    int step;
    // For step 15, 255 / 15 = 17 steps. For step 2, 128 steps, because the 128th reaches 256 and
    // is capped at 255.
    int steps;
};
void PrintTo(const CrossCase& c, std::ostream* os) {
    *os << "direction" << c.direction << "_step" << c.step;
}

class CrossFades : public Fades, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(CrossFades, MoreOpaqueLayerIsAlwaysOnTop) {
    const CrossCase c = GetParam();
    // Red in slot 0 and blue in slot 1. Samples taken while setting this up are cleared, so s[0]
    // is the fader's own preparation.
    surface.FillLayer(0, kRed);
    surface.FillLayer(1, kBlue);
    surface.SetVideoLayers(stacking::Unset, 10, 10);
    ClearSamples();
    // Any non-zero direction brings in slot 1, including the case with direction 7.
    const int incoming = c.direction ? 1 : 0;
    const int outgoing = 1 - incoming;

    fader.StartCrossFade(c.direction, c.step, 3);
    EXPECT_TRUE(log.WaitFor(QStringLiteral("INFO: Video fade starting: Screen 7 Fader")));
    ASSERT_TRUE(log.WaitFor(QStringLiteral("INFO: Video fade finished: Screen 7 Fader")));
    ASSERT_TRUE(PumpUntil([&] { return station.crossFadesDone.load() == 1; }));
    PumpFor(20);

    std::vector<Sample> s = Samples();
    ASSERT_EQ(int(s.size()), 1 + c.steps) << "the preparation, then one picture per step";
    EXPECT_EQ(s[0].alpha[outgoing], 255);
    EXPECT_EQ(s[0].alpha[incoming], 0);
    const QColor fills[2] = {kRed, kBlue};
    // These invariants hold at every picture: the upper layer is at least as opaque as the lower,
    // the two alphas sum to 255, and the centre is the upper fill over the lower fill over white.
    for (size_t k = 0; k < s.size(); ++k) {
        const int upper = s[k].stacking == stacking::SlotOneOnTop ? 1 : 0;
        const int lower = 1 - upper;
        EXPECT_GE(s[k].alpha[upper], s[k].alpha[lower]) << "step " << k;
        EXPECT_EQ(s[k].alpha[0] + s[k].alpha[1], 255) << "step " << k;
        QColor expected =
            Blend(fills[upper], s[k].alpha[upper], Blend(fills[lower], s[k].alpha[lower], kWhite));
        EXPECT_LE(Distance(expected, s[k].centre), 2) << "step " << k;
        if (k > 0) {
            EXPECT_EQ(s[k].alpha[incoming], std::min(int(k) * c.step, 255));
        }
    }
    EXPECT_EQ(s.back().alpha[incoming], 255);
    // The final stacking value equals the incoming slot's index: the incoming layer ends on top.
    EXPECT_EQ(s.back().stacking, incoming);
    EXPECT_EQ(station.crossFadesDone.load(), 1);
    EXPECT_EQ(log.CountContaining(kFaderEvent), 0) << "the station raises it";
    EXPECT_EQ(fader.PulseInterval(), kInfinite);
}

// Both directions with 17 steps and with a single step. Direction 7 with step 2 takes 128 steps,
// the last one capped.
INSTANTIATE_TEST_SUITE_P(Cases, CrossFades,
                         ::testing::Values(CrossCase{1, 15, 17}, CrossCase{0, 15, 17},
                                           CrossCase{1, 255, 1}, CrossCase{0, 255, 1},
                                           CrossCase{7, 2, 128}));

}  // namespace

// A colour fade asked for just before a clear must not begin after it: its
// first layer would undo the clear (a fade in would even cover the screen
// with the colour the clear just took away).
TEST_F(Fades, AClearBeforeTheFadeBeginsCancelsIt) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;  // guarded by gate
    std::atomic<bool> held{false};
    // The fader thread is kept busy inside a cross-fade's first change, so
    // the colour fade waits in its queue while the clear comes.
    surface.SetChangeObserver([&] {
        // Changes made on the test thread pass through. Only the fader thread is held here, inside
        // the cross-fade's first change.
        if (!fader.IsCurrentThread())
            return;
        std::unique_lock<std::mutex> lk(gate);
        held.store(true);
        opened.wait(lk, [&] { return open; });
    });
    // A single-step cross-fade. Its first surface change parks the fader thread in the observer
    // above.
    fader.StartCrossFade(1, 255, 1);
    ASSERT_TRUE(PumpUntil([&] { return held.load(); }));
    // Queued behind the held cross-fade. The clear on the next line, made on the test thread,
    // therefore comes before this fade's first layer.
    fader.StartColorFade(kNavy, 5, 10, FaderThread::kModeIn);
    overlay.ClearLayers();
    {
        std::lock_guard<std::mutex> g(gate);
        open = true;
    }
    opened.notify_all();
    // Once released, the fader sees that the layers were cleared after the request and aborts
    // instead of beginning.
    EXPECT_TRUE(log.WaitFor(QStringLiteral("Fade cycle aborted: Screen 7 Fader")));
    EXPECT_TRUE(WaitIdle());
    PumpFor(50);
    // The observer captures this test's locals by reference, and TearDown runs only after they are
    // gone, so it must be reset here.
    surface.SetChangeObserver(nullptr);
    EXPECT_FALSE(overlay.HasColorLayer());
    EXPECT_EQ(log.CountContaining(kFaderEvent), 0);
    EXPECT_EQ(log.CountContaining(kFinished), 0);
}
