// The console acting on real play stations and script engines: the global
// buttons and the end of kiosk mode.

#include <QPushButton>

#include "TabFixture.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/MainHub.h"
#include "platform/ScreenSurface.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "script/ScriptThread.h"
#include "support/MediaClips.h"

class StationButtons : public TabTest {
  protected:
    void TearDown() override {
        if (systemEngine) {
            app::scriptThread = nullptr;
            systemEngine->Stop(5000);
            SystemThread::Dispose(systemEngine);
        }
        TabTest::TearDown();
    }
    // The system engine ("Script", 0), started on first use.
    ScriptThread* SystemEngine() {
        if (!systemEngine) {
            systemEngine = new ScriptThread("Script", 0);
            EXPECT_TRUE(systemEngine->Start());
            app::scriptThread = systemEngine;
        }
        return systemEngine;
    }
    // Runs `f` on station's screen engine, or on the system engine.
    template <typename F>
    void OnEngine(PlayStation* station, bool screen, F f) {
        if (screen)
            station->WithScriptEngine(f);
        else
            f(SystemEngine());
    }
    ScriptThread* systemEngine = nullptr;
};

// "Stop All Scripts" ends a loop without SLEEP on the system engine and on
// every screen's engine: once both have published the stop, nothing of the
// loops runs any more (the next script is the only one that does).
TEST_F(StationButtons, StopAllScriptsEndsLoopsOnEveryEngine) {
    PlayStation* a = AddStation();
    // Statements loaded and statements run, of the system engine and of a's.
    // Read in that order: once no script is loaded, the count read after it
    // is final.
    auto counts = [&](uint64_t& run, int& loaded, bool screen) {
        OnEngine(a, screen, [&](ScriptThread* e) {
            loaded = e->StatementCount();
            run = e->StatementsRun();
        });
    };
    for (bool screen : {false, true}) {
        bool started = false;
        OnEngine(a, screen, [&](ScriptThread* e) {
            started = e->StartFromLines({":A", "JUMP A"}, "spin", false);
        });
        ASSERT_TRUE(started);
    }
    uint64_t run = 0;
    int loaded = 0;
    for (bool screen : {false, true})
        ASSERT_TRUE(WaitUntil([&] {
            counts(run, loaded, screen);
            return run > 1000;
        })) << (screen ? "screen" : "system");

    Click("StopAllScripts");
    for (bool screen : {false, true}) {
        SCOPED_TRACE(screen ? "screen engine" : "system engine");
        ASSERT_TRUE(WaitUntil([&] {
            counts(run, loaded, screen);
            return loaded == 0;
        }));
        const uint64_t stopped = run;
        // A script of one statement: only it runs from here on.
        bool started = false;
        OnEngine(a, screen,
                 [&](ScriptThread* e) { started = e->StartFromLines({"EXIT"}, "after", false); });
        ASSERT_TRUE(started);
        ASSERT_TRUE(WaitUntil([&] {
            counts(run, loaded, screen);
            return run > stopped && loaded == 0;
        }));
        EXPECT_EQ(run, stopped + 1);
    }
}

TEST_F(StationButtons, ClearAllOverlaysEmptiesEveryOverlay) {
    PlayStation* a = AddStation();
    PlayStation* b = AddStation();
    a->SetOverlayText("Welcome");
    b->SetOverlayColor(200, 255, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !b->Overlay()->Picture().isNull(); }));
    Click("ClearAllOverlays");
    EXPECT_EQ(a->Overlay()->Text(), QString());
    EXPECT_FALSE(b->Overlay()->HasColorLayer());
    EXPECT_FALSE(b->Overlay()->HasImageLayer());
}

TEST_F(StationButtons, StopAllScreensTakesEveryStationOutOfItsSyncGroup) {
    PlayStation* a = AddStation();
    PlayStation* b = AddStation();
    // Files that play: a file that fails would leave the group by itself.
    const QString clip = clips::Ensure(clips::Blue3s());
    ASSERT_FALSE(clip.isEmpty());
    a->Play(clip, 0, 0, 100, false, 3);
    b->Play(clip, 0, 0, 100, false, 3);
    EXPECT_EQ(a->SyncGroup(), 3);
    EXPECT_EQ(b->SyncGroup(), 3);
    Click("StopAllScreens");
    EXPECT_EQ(a->SyncGroup(), 0);
    EXPECT_EQ(b->SyncGroup(), 0);
    EXPECT_EQ(PlayStation::SyncMembers(3), 0u);
}

TEST_F(StationButtons, ShowingTheConsoleTakesTheStationsOutOfKioskMode) {
    app::kioskMode = true;
    PlayStation* a = AddStation();
    ASSERT_TRUE(WaitUntil([&] { return a->Surface()->State().kiosk; }));
    Complete();
    Post(code::ToggleConsole);
    EXPECT_TRUE(WaitUntil([&] { return !a->Surface()->State().kiosk; }));
    EXPECT_EQ(ui::CurrentStation().get(), a);
}
