// Scripts driving real stations in-process: a screen engine that plays a
// file, waits for its own screen's VIDEO event and plays the next; the same
// lines on the system engine; engines woken by the VIDEO, FADER and QUEUE
// events a station raises; and a shuffled playlist played by a loop.

#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "support/LogCapture.h"
#include "tests/command/QtPrinters.h"
#include "tests/commandset/StationSet.h"

namespace {
using testenv::WaitUntil;

const QColor kGreen(0, 180, 0);
const QColor kRed(200, 0, 0);
const QColor kPlaylist[] = {{200, 0, 0}, {0, 180, 0}, {0, 0, 200}, {200, 200, 0}};

class ScriptRunTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        media = std::make_unique<testenv::MediaFolder>();
        ASSERT_TRUE(media->AddClip("Video/a.mp4", testenv::ShortClip("run-green-30.mp4", kGreen)));
        ASSERT_TRUE(media->AddClip("Video/b.mp4", testenv::ShortClip("run-red-15.mp4", kRed, 15)));
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("p%1.mp4").arg(i + 1);
            ASSERT_TRUE(media->AddClip("Video/" + name,
                                       testenv::ShortClip("run-" + name, kPlaylist[i], 10)));
        }
    }
    static void TearDownTestSuite() { media.reset(); }
    void SetUp() override {
        log = std::make_unique<LogCapture>();
        stations = std::make_unique<testenv::StationSet>(2);
    }
    void TearDown() override {
        stations.reset();
        log.reset();
    }

    bool StartOnScreen(int screen, const QStringList& lines, const QString& name) {
        bool started = false;
        stations->Screen(screen)->WithScriptEngine(
            [&](ScriptThread* e) { started = e->StartFromLines(lines, name, false); });
        return started;
    }
    // Position of the first log text containing `part` at or after `from` (-1: none).
    int Find(const QString& part, int from = 0) const {
        const QStringList texts = log->Texts();
        for (int i = std::max(from, 0); i < texts.size(); ++i)
            if (texts[i].contains(part))
                return i;
        return -1;
    }

    static std::unique_ptr<testenv::MediaFolder> media;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<testenv::StationSet> stations;
};

std::unique_ptr<testenv::MediaFolder> ScriptRunTest::media;

TEST_F(ScriptRunTest, ScreenEngineWaitsForItsOwnVideoBetweenTwoFiles) {
    PlayStation* one = stations->Screen(1);
    ASSERT_TRUE(StartOnScreen(1, {"PLAY a.mp4 screen=2", "WAIT VIDEO @", "PLAY b.mp4"}, "ab"));
    ASSERT_TRUE(testenv::WaitForClip(one, kGreen));
    EXPECT_TRUE(log->WaitFor("Script wait video(1): ab"));
    EXPECT_EQ(Find("b.mp4"), -1);  // B waits for A's end
    ASSERT_TRUE(log->WaitFor("Script finished: ab", 5000));
    EXPECT_TRUE(testenv::WaitForClip(one, kRed));
    EXPECT_TRUE(stations->Screen(2)->Status().isClosed);  // a screen engine acts on its own screen

    const int playA = Find("Handling Play(Screen=1 File=" + media->Path("Video/a.mp4"));
    const int replyA = Find("[ab]: [OK] play {a.mp4} screen=1 volume=100 loop=0 sync=0");
    const int ended = Find("EVENT 2 1", replyA);
    const int resumed = Find("Script continue(VIDEO=1): ab", ended);
    const int playB = Find("Handling Play(Screen=1 File=" + media->Path("Video/b.mp4"), resumed);
    const int replyB = Find("[ab]: [OK] play {b.mp4} screen=1 volume=100 loop=0 sync=0", playB);
    const int finished = Find("Script finished: ab", replyB);
    EXPECT_TRUE(playA >= 0 && playA < replyA && ended > replyA && resumed > ended &&
                playB > resumed && replyB > playB && finished > replyB)
        << log->Texts().join('\n').toStdString();
}

// The system engine has no screen: the same lines need a screen option, and
// "@" is no index there.
TEST_F(ScriptRunTest, SystemEngineNeedsAScreenOptionAndHasNoOwnIndex) {
    ASSERT_TRUE(stations->System()->StartFromLines({"PLAY a.mp4", "WAIT VIDEO @", "PLAY b.mp4"},
                                                   "ab", false));
    ASSERT_TRUE(log->WaitFor("Script finished: ab"));
    EXPECT_GE(Find("[ab]: [ERR] Invalid screen number 0"), 0);
    EXPECT_GE(Find("SCRIPT ERROR=Invalid wait index (@) SCRIPT=ab LINE=2 TEXT=WAIT VIDEO @"), 0);
    EXPECT_EQ(Find("Handling Play"), -1);
    EXPECT_TRUE(stations->Screen(1)->Status().isClosed);
}

// The events a station raises reach the engines: a script waiting for one
// goes on once the station has raised it, and not before.
struct EventCase {
    const char* name;
    int engine;  // 0: the system engine, else that screen's engine
    QStringList lines;
    const char* wait;       // the WAIT's log line, without the script name
    const char* raised;     // the station's event line
    const char* resumed;    // the engine's line on waking, without the script name
    QColor shown;           // what screen 1 shows once the script has gone on
    const char* notBefore;  // an event line that must not come before the waking, or null
};

TEST_F(ScriptRunTest, EnginesWakeOnTheEventsStationsRaise) {
    const QColor wipe(32, 64, 96);  // the clip has ended
    const QColor black(0, 0, 0);
    const EventCase cases[] = {
        {"video-end",
         0,
         {"PLAY a.mp4 screen=1", "WAIT VIDEO 1", "VAR N", "INC N"},
         "Script wait video(1): ",
         "EVENT 2 1",
         "Script continue(VIDEO=1): ",
         wipe,
         nullptr},
        {"fade-end",
         1,
         {"fadeout black 5 20", "WAIT FADER @", "VAR N", "INC N"},
         "Script wait fader(1): ",
         "EVENT 3 1",
         "Script continue(FADER=1): ",
         black,
         nullptr},
        // The queued file takes over: no VIDEO event for the end of the first.
        {"queue-start",
         1,
         {"PLAY a.mp4", "QUEUE b.mp4", "WAIT QUEUE @", "VAR N", "INC N"},
         "Script wait queue(1): ",
         "EVENT 1 1",
         "Script continue(QUEUE=1): ",
         kRed,
         "EVENT 2 1"},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        stations.reset();  // fresh screens for each case
        stations = std::make_unique<testenv::StationSet>(2);
        log->Clear();
        const QString name = c.name;
        ASSERT_TRUE(c.engine == 0 ? stations->System()->StartFromLines(c.lines, name, false)
                                  : StartOnScreen(c.engine, c.lines, name));
        ASSERT_TRUE(log->WaitFor("Script finished: " + name, 8000))
            << log->Texts().join('\n').toStdString();
        const int waiting = Find(c.wait + name);
        const int raised = Find(c.raised, waiting);
        const int resumed = Find(c.resumed + name, raised);
        const int went = Find("Script increment(N=1): " + name, resumed);
        EXPECT_TRUE(waiting >= 0 && raised > waiting && resumed > raised && went > resumed)
            << log->Texts().join('\n').toStdString();
        EXPECT_EQ(log->Count(c.resumed + name), 1);
        if (c.notBefore) {
            const int early = Find(c.notBefore);
            EXPECT_TRUE(early < 0 || early > resumed) << c.notBefore;
        }
        EXPECT_EQ(Find("SCRIPT ERROR"), -1);
        EXPECT_TRUE(WaitUntil([&] {
            const FrameMark frame = testenv::Frame(stations->Screen(1));
            const QColor seen = frame.valid ? frame.colour : testenv::Shown(stations->Screen(1));
            return clips::Near(seen, c.shown);
        })) << "screen 1 shows "
            << testenv::Shown(stations->Screen(1)).name().toStdString();
    }
}

// A loop of PLAY, WAIT VIDEO and FETCH from a shuffled pool plays every clip
// once per pass, in a new order each pass, never the same clip twice in a row.
TEST_F(ScriptRunTest, ShuffledPlaylistNeverRepeatsAClipInARow) {
    const QStringList lines = {"POOL LIST 1 4",
                               "VAR N 0",
                               "SHUFFLE LIST",
                               ":NEXT",
                               "FETCH LIST N",
                               "COMPARE N 1 JUMPEQ ONE",
                               "COMPARE N 2 JUMPEQ TWO",
                               "COMPARE N 3 JUMPEQ THREE",
                               "PLAY p4.mp4",
                               "JUMP WAIT",
                               ":ONE",
                               "PLAY p1.mp4",
                               "JUMP WAIT",
                               ":TWO",
                               "PLAY p2.mp4",
                               "JUMP WAIT",
                               ":THREE",
                               "PLAY p3.mp4",
                               ":WAIT",
                               "WAIT VIDEO @",
                               "JUMP NEXT"};
    constexpr int kPasses = 3;
    constexpr int kPlays = 4 * kPasses;
    ASSERT_TRUE(StartOnScreen(1, lines, "playlist"));
    ASSERT_TRUE(WaitUntil([&] { return log->Count("[playlist]: [OK] play {") == kPlays + 1; },
                          kPlays * 1500));
    stations->Screen(1)->WithScriptEngine([](ScriptThread* e) { e->StopScript(); });

    // The clips in the order they were played, each played to its end
    // before the next began.
    QList<int> order;
    int at = 0;
    const QRegularExpression reply(R"(^\[playlist\]: \[OK\] play \{p(\d)\.mp4\} screen=1 )");
    for (int i = 0; i < kPlays; ++i) {
        at = Find("[playlist]: [OK] play {", at);
        ASSERT_GE(at, 0);
        order << reply.match(log->Texts()[at]).captured(1).toInt();
        const int resumed = Find("Script continue(VIDEO=1): playlist", at);
        ASSERT_GT(resumed, at) << "play " << i << " did not end before the next";
        at = resumed;
    }
    EXPECT_EQ(log->Count("Script shuffle(LIST): playlist"), 1);
    int ascending = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        QList<int> deck = order.mid(pass * 4, 4);
        const QList<int> drawn = deck;
        std::sort(deck.begin(), deck.end());
        EXPECT_EQ(deck, QList<int>({1, 2, 3, 4})) << "pass " << pass;
        ascending += drawn == deck ? 1 : 0;
    }
    for (int i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << "play " << i;
    EXPECT_LT(ascending, kPasses);  // all three passes in order: about 1 in 8000
}

}  // namespace
