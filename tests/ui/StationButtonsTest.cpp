// The console acting on real play stations: the global buttons and the end
// of kiosk mode.

#include <QPushButton>

#include "UiFixture.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/MainHub.h"
#include "platform/ScreenSurface.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"

class StationButtons : public UiTest {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(InitMediaFramework()); }
    void TearDown() override {
        for (PlayStation* s : stations) s->Stop(10000, msg::Close);
        app::stationCount = 0;
        for (size_t i = 0; i < stations.size(); ++i) {
            app::stations[i] = nullptr;
            SystemThread::Dispose(stations[i]);
        }
        UiTest::TearDown();
    }
    PlayStation* AddStation() {
        const int index = static_cast<int>(stations.size());
        ScreenRecord r{QStringLiteral("Screen %1").arg(index + 1),
                       "",
                       QColor(0, 0, 0),
                       true,
                       index * 160,
                       0,
                       160,
                       120};
        auto* s = new PlayStation(r.name, index);
        EXPECT_TRUE(s->Start());
        s->ApplyScreen(r);
        app::screens[index] = r;
        app::stations[index] = s;
        app::stationCount = index + 1;
        app::screenCount = index + 1;
        stations.push_back(s);
        EXPECT_TRUE(WaitUntil([s] { return s->Surface()->Geometry().width() == 160; }));
        return s;
    }
    void Click(const char* name) { window->findChild<QPushButton*>(name)->click(); }
    std::vector<PlayStation*> stations;
};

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
    a->Play(Dir("missing-a.mp4"), 0, 0, 100, false, 3);
    b->Play(Dir("missing-b.mp4"), 0, 0, 100, false, 3);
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
    EXPECT_EQ(ui::CurrentStation(), a);
}
