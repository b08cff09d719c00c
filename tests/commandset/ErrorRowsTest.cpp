// Every "[ERR] " reply of the command set, reached while screen 1 plays a
// looping file: each failing line gets exactly its reply, logs no
// "Handling" line and changes nothing on the screens, the overlay, the fader
// or the script engines.

#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "tests/commandset/CommandFixture.h"

namespace {

// One error case: the engine that runs the line, and the single reply that is expected.
struct Row {
    int fixed;  // engine's fixed screen (1: a screen's own script engine)
    const char* line;
    const char* reply;
};

// Within each command the rows follow its order of checks. "play missing.mp4 sync=33 start=abc"
// reports the file name, so the name is checked before sync and start. "play intro.mp4 sync=33
// start=abc" reports the sync index, so sync is checked before start. "play intro.mp4 start=abc
// end=abc" reports only the start time. Rows with fixed 0 go through the system engine, and the
// last three rows expect that engine to refuse screen 0 and screen 3.
const Row kRows[] = {
    // play, queue and fadeto, in the order of their checks
    {1, "play", "[ERR] Missing video filename"},
    {1, "play missing.mp4", "[ERR] Invalid video filename {missing.mp4}"},
    {1, "play sub", "[ERR] Invalid video filename {sub}"},  // a folder
    {1, "play \"\"", "[ERR] Invalid video filename {}"},
    {1, "play /dev/video99", "[ERR] Invalid video filename {/dev/video99}"},
    {1, "play /dev/video0/../../etc/hostname",
     "[ERR] Invalid video filename {/dev/video0/../../etc/hostname}"},
    {1, "play /dev/null", "[ERR] Invalid video filename {/dev/null}"},
    {1, "play missing.mp4 sync=33 start=abc", "[ERR] Invalid video filename {missing.mp4}"},
    {1, "play intro.mp4 sync=33", "[ERR] Invalid sync index 33"},
    {1, "play intro.mp4 sync=33 start=abc", "[ERR] Invalid sync index 33"},
    {1, "play intro.mp4 start=abc", "[ERR] Invalid start time abc"},
    {1, "play intro.mp4 start=-1:0", "[ERR] Invalid start time -1:0"},
    {1, "play intro.mp4 start=abc end=abc", "[ERR] Invalid start time abc"},
    {1, "play intro.mp4 end=?", "[ERR] Invalid end time ?"},
    {1, "queue", "[ERR] Missing video filename"},
    {1, "queue missing.mp4", "[ERR] Invalid video filename {missing.mp4}"},
    {1, "queue intro.mp4 sync=33 start=x", "[ERR] Invalid start time x"},
    {1, "queue intro.mp4 end=abc", "[ERR] Invalid end time abc"},
    {1, "fadeto", "[ERR] Missing video filename"},
    {1, "fadeto missing.mp4", "[ERR] Invalid video filename {missing.mp4}"},
    {1, "fadeto intro.mp4 sync=40", "[ERR] Invalid sync index 40"},
    {1, "fadeto intro.mp4 start=abc", "[ERR] Invalid start time abc"},
    {1, "fadeto intro.mp4 end=abc", "[ERR] Invalid end time abc"},
    // transport
    {1, "seek", "[ERR] Missing seek time"},
    {1, "seek abc", "[ERR] Invalid seek time abc"},
    {1, "seek -90", "[ERR] Invalid seek time -90"},
    {1, "wipe color=nonsense", "[ERR] Invalid wipe color"},
    {1, "volume", "[ERR] Missing volume"},
    {1, "volume loud", "[ERR] Invalid volume loud"},
    // overlay
    {1, "text", "[ERR] Missing text"},
    {1, "color", "[ERR] Missing color"},
    {1, "color nonsense", "[ERR] Invalid color: nonsense"},
    {1, "color #12345", "[ERR] Invalid color: #12345"},
    {1, "image", "[ERR] Missing image filename"},
    {1, "image none.png", "[ERR] Invalid image filename {none.png}"},
    {1, "image notimage.png", "[ERR] Invalid image filename {notimage.png}"},
    {1, "fadeout", "[ERR] Missing fadeout color, step, and delay"},
    {1, "fadeout black", "[ERR] Missing fadeout step and delay"},
    {1, "fadeout black 5", "[ERR] Missing fadeout delay"},
    {1, "fadeout nocolour x y", "[ERR] Invalid fadeout color: nocolour"},
    {1, "fadeout black x y", "[ERR] Invalid fadeout step: x"},
    {1, "fadeout black 5 y", "[ERR] Invalid fadeout delay: y"},
    {1, "fadein", "[ERR] Missing fadein color, step, and delay"},
    {1, "fadein black", "[ERR] Missing fadein step and delay"},
    {1, "fadein black 5", "[ERR] Missing fadein delay"},
    {1, "fadein nocolour 5 40", "[ERR] Invalid fadein color: nocolour"},
    {1, "fadein black x 40", "[ERR] Invalid fadein step: x"},
    {1, "fadein black 5 abc", "[ERR] Invalid fadein delay: abc"},
    // global commands
    {0, "script", "[ERR] Missing script name"},
    {0, "script show x", "[ERR] Malformed script screen x"},
    {0, "script nothere x", "[ERR] Malformed script screen x"},
    {0, "script show 0", "[ERR] Invalid script screen 0"},
    {0, "script show 3", "[ERR] Invalid script screen 3"},
    {1, "script show -1", "[ERR] Invalid script screen -1"},
    {0, "script nothere", "[ERR] Invalid script name {nothere}"},
    {0, "script nothere 1", "[ERR] Invalid script name {nothere}"},
    {0, "trigger", "[ERR] Missing index"},
    {0, "trigger abc", "[ERR] Invalid index"},
    {0, "transmit", "[ERR] Missing address, port, and message"},
    {0, "transmit 127.0.0.1", "[ERR] Missing port and message"},
    {0, "transmit 127.0.0.1 9", "[ERR] Missing message"},
    {0, "transmit 127.0.0.1 abc hello", "[ERR] Invalid transmit port: abc"},
    // screen resolution on the system engine
    {0, "stop", "[ERR] Invalid screen number 0"},
    {0, "status screen=3", "[ERR] Invalid screen number 3"},
    {0, "Stop Screen=0", "[ERR] Invalid screen number 0"},
};

// Screen 1 plays a looping file at volume 80 and shows overlay text. If a failing line changed
// playback, the overlay, the fader or the scripts, the checks after the loop would see it.
TEST_F(CommandSetTest, EveryErrorRowRepliesAndChangesNothing) {
    PlayAndWait(1, "blue.mp4", colours::kBlue, "loop=1 volume=80");
    const QString text = "kept";
    Overlay(1)->SetText(text);

    for (const Row& row : kRows) {
        // Run clears the log before each row, so each row's replies and "Handling" lines belong to
        // that row alone.
        const Outcome o = Run(row.line, row.fixed);
        EXPECT_EQ(o.replies, QStringList{row.reply}) << row.line;
        // If any "Handling" lines were logged, they are printed in one message joined by '|'.
        EXPECT_TRUE(o.handling.isEmpty()) << row.line << ": " << o.handling.join('|').toStdString();
    }

    // Screen 1 still plays what it played, as it played it; screen 2 stays idle.
    testenv::Pump(150);
    const StationStatus one = Screen(1)->Status();
    EXPECT_EQ(one.playFile, "blue.mp4");
    EXPECT_TRUE(one.isPlaying);
    EXPECT_EQ(one.volume, 80u);
    EXPECT_TRUE(one.loop);
    EXPECT_EQ(one.group, 0);
    // An empty playNext shows that no queue row left a file behind.
    EXPECT_EQ(one.playNext, "");
    EXPECT_TRUE(Screen(2)->Status().isClosed);
    // The frame is still blue, so no wipe or other line replaced the picture.
    EXPECT_TRUE(clips::Near(testenv::Frame(Screen(1)).colour, colours::kBlue));
    // Nothing reached the overlay, the fader, the engines or the main window.
    EXPECT_EQ(Overlay(1)->Text(), text);
    EXPECT_FALSE(Overlay(1)->HasColorLayer());
    EXPECT_FALSE(Overlay(1)->HasImageLayer());
    // kInfinite as the pulse interval means no fade is running.
    EXPECT_EQ(Screen(1)->Fader()->PulseInterval(), kInfinite);
    // No script statements are loaded, so the script rows started nothing.
    EXPECT_EQ(stations->System()->CurrentScript().statements, 0);
    EXPECT_TRUE(mainWindow.posts.isEmpty());
    EXPECT_EQ(log->Count("Fade cycle"), 0);
}

// An engine with a fixed screen reports its own screen and ignores screen=2. The system engine
// follows Screen=2 even when the command and option are written in other cases.
TEST_F(CommandSetTest, StatusOfAnIdleScreen) {
    const struct {
        int fixed;
        const char* line;
        const char* reply;
    } rows[] = {
        {1, "status",
         "[STATUS] SCREEN=1 FILE={} NEXT={} TIME=00:00:00.00 VOLUME=100 LOOP=0 SYNC=0"},
        {1, "status screen=2",
         "[STATUS] SCREEN=1 FILE={} NEXT={} TIME=00:00:00.00 VOLUME=100 LOOP=0 SYNC=0"},
        {0, "STATUS Screen=2",
         "[STATUS] SCREEN=2 FILE={} NEXT={} TIME=00:00:00.00 VOLUME=100 LOOP=0 SYNC=0"},
    };
    for (const auto& row : rows) {
        const Outcome o = Run(row.line, row.fixed);
        EXPECT_EQ(o.replies, QStringList{row.reply}) << row.line;
        // "[STATUS] SCREEN=2 FILE=..." gives "SCREEN=2" as its second word, and the part after '='
        // is "2".
        const QString screen = QString(row.reply).section(' ', 1, 1).section('=', 1);
        EXPECT_EQ(o.handling, QStringList{"Handling Status(Screen=" + screen + ")"}) << row.line;
        // The "Handling" line must be logged before the reply.
        EXPECT_TRUE(o.handlingFirst);
    }
}

}  // namespace
