// The triggers behind the real console: a joystick press (SDL's virtual
// joystick on the joystick thread) reaches the main window and fires the
// JOYSTICK trigger of its number and no other; MIDI timecode handed to the
// main window shows in the clock, fires its clock trigger and the clock goes
// back to zero a second after the last one; configuration requests from
// another thread edit the lists, are answered with what they did, and the
// file holds the lists after each change.

#include <SDL.h>

#include <QJsonArray>
#include <QLabel>
#include <QSettings>
#include <future>
#include <thread>
#include <vector>

#include "inputs/JoystickThread.h"
#include "inputs/TriggerTable.h"
#include "tests/ui/UiFixture.h"
#include "ui/MainCalls.h"

namespace {

class TriggerConsole : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        Complete();
        table = window->Triggers();
        table->SetStarter([this](const QString& name) { started.push_back(name); });
    }

    triggers::TriggerTable* table = nullptr;
    std::vector<QString> started;
};

TEST_F(TriggerConsole, AJoystickPressFiresTheJoystickTriggerOfItsNumber) {
    table->AppendLocal({"net1", QTime(), triggers::kNetwork, 1, {}});
    table->AppendLocal({"pad1", QTime(), triggers::kJoystick, 1, {}});
    table->AppendLocal({"pad2", QTime(), triggers::kJoystick, 2, {}});
    JoystickThread joystick;
    ASSERT_TRUE(joystick.Start());
    SDL_JoystickID id = -1;
    ASSERT_TRUE(joystick.RunOnThread([&] {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.nbuttons = 2;
        desc.name = "Console Pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        id = index >= 0 ? SDL_JoystickGetDeviceInstanceID(index) : -1;
    }));
    ASSERT_GE(id, 0);
    ASSERT_TRUE(log->WaitFor("Joystick detected (Name:Console Pad Buttons:2)"));
    bool pressed = false;
    ASSERT_TRUE(joystick.RunOnThread([&] {
        SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
        pressed = j && SDL_JoystickSetVirtualButton(j, 0, SDL_PRESSED) == 0;
    }));
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(WaitUntil([&] { return !started.empty(); }));
    EXPECT_TRUE(log->WaitFor("INFO|JOYSTICK TRIGGER 1 RECEIVED (pad1)"));
    EXPECT_EQ(started, std::vector<QString>{"pad1"});
    EXPECT_TRUE(joystick.Stop());
}

TEST_F(TriggerConsole, TimecodeShowsInTheClockFiresAndIsClearedASecondLater) {
    table->StoreClock({"cue", QTime(1, 2, 3, 4)});
    std::thread([] { mainwindow::ClockMessage(QTime(1, 2, 3, 4)); }).join();
    ASSERT_TRUE(WaitUntil([&] { return !started.empty(); }));
    EXPECT_EQ(window->MidiClockText(), "01:02:03.04");
    EXPECT_EQ(started, std::vector<QString>{"cue"});
    EXPECT_TRUE(log->WaitFor("INFO|MIDI TRIGGER 01:02:03.04 DETECTED (cue)"));
    const auto status = mainwindow::QueryStatus(-1);
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)["midi_clock"].toString(), "01:02:03.04");
    ASSERT_TRUE(WaitTicks(MainWindow::kClockHoldTicks + 1));
    EXPECT_EQ(window->MidiClockText(), "00:00:00.00");
}

TEST_F(TriggerConsole, ABurstOfTimecodeRedrawsTheClockOnceWithTheNewest) {
    auto* label = window->findChild<QLabel*>("MidiClock");
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));  // the first tick shows it
    // Queued all at once: they are handled in one go, well within a redraw period.
    for (int f = 0; f < 30; ++f) mainwindow::ClockMessage(QTime(0, 0, 5, f));
    ASSERT_TRUE(WaitUntil([&] { return window->MidiClockText() == "00:00:05.29"; }));
    EXPECT_EQ(label->text(), "00:00:05.00") << "the first one is shown at once, the rest wait";
    EXPECT_TRUE(WaitUntil([&] { return label->text() == "00:00:05.29"; }, 1000));
    const auto status = mainwindow::QueryStatus(-1);
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)["midi_clock"].toString(), "00:00:05.29");
    // A hidden console's clock is brought up to date when it is shown.
    window->hide();
    mainwindow::ClockMessage(QTime(0, 0, 6, 0));
    ASSERT_TRUE(WaitUntil([&] { return window->MidiClockText() == "00:00:06.00"; }));
    EXPECT_EQ(label->text(), "00:00:05.29");
    window->show();
    EXPECT_EQ(label->text(), "00:00:06.00");
}

TEST_F(TriggerConsole, RequestsFromAnotherThreadEditTheListsAndTheFile) {
    auto ask = [](const char* json) {
        return std::async(std::launch::async,
                          [json] { return mainwindow::ModifyConfig(QByteArray(json)); })
            .share();
    };
    auto wait = [](std::shared_future<std::optional<ConfigVerbResult>> f) {
        EXPECT_TRUE(WaitUntil(
            [&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return f.get();
    };
    const auto created =
        wait(ask(R"({"verb":"create-local","script":"late","source":"CLOCK","hh":22,"mm":30})"));
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->IsDone());
    const auto refused = wait(ask(R"({"verb":"delete-clock","frame":5})"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, ConfigVerbResult::Kind::Refused);
    EXPECT_EQ(refused->text, "No MIDI trigger at frame 5");
    ASSERT_TRUE(wait(ask(R"({"verb":"create-clock","hh":0,"mm":0,"ss":1,"ff":2,"script":"cue"})")));

    QSettings file(IniPath(), QSettings::IniFormat);
    ASSERT_EQ(file.beginReadArray("LocalTrigger"), 1);
    file.setArrayIndex(0);
    EXPECT_EQ(file.value("Clock").toString(), "22:30:00");
    file.endArray();
    ASSERT_EQ(file.beginReadArray("ClockTrigger"), 1);
    file.setArrayIndex(0);
    EXPECT_EQ(file.value("Marker").toString(), "00:00:01.002");
    file.endArray();

    auto config = std::async(std::launch::async, [] { return mainwindow::QueryConfig(); });
    ASSERT_TRUE(WaitUntil(
        [&] { return config.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const std::optional<QJsonObject> doc = config.get();
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["local"].toArray().at(0).toObject()["value"].toString(), "10:30 PM");
    EXPECT_EQ((*doc)["clock"].toArray().at(0).toObject()["frame"].toInt(), 32);
    EXPECT_TRUE((*doc)["active"].isArray());
}

}  // namespace
