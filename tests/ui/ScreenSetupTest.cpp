// The Screen Setup tab against live stations: screens created, modified and
// deleted from the tab and through the configuration requests, with the
// stations, sync groups, the screen choice and the INI following.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "UiFixture.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "script/ScriptThread.h"
#include "support/MediaClips.h"
#include "ui/ScreenSetup.h"
#include "ui/ScreenSetupTab.h"

namespace {
// Each screen is 160 by 120, with its left edge one width along per slot: slots 0, 1 and 2 give
// left 0, 160 and 320, so the screens sit side by side. Top keeps the record's default.
ScreenRecord Small(const QString& name, int slot) {
    ScreenRecord r;
    r.name = name;
    r.left = slot * 160;
    r.width = 160;
    r.height = 120;
    return r;
}

// A null reference counts as not playing, so this check can be polled on a station that may
// already be gone.
bool Playing(const StationRef& s) {
    return s && s->Status().isPlaying;
}

// The station's looping file comes round to its start and plays on.
bool LoopsOn(const StationRef& s) {
    // A position lower than the last one seen means the file came back round to its start. The
    // wait succeeds only after such a wrap, once the station plays again past zero, and gives up
    // after 8000 ms. The final Playing check fails a station that stopped after wrapping.
    player::Time last = s->Status().position;
    bool wrapped = false;
    WaitUntil(
        [&] {
            const StationStatus now = s->Status();
            wrapped = wrapped || now.position < last;
            last = now.position;
            return wrapped && now.isPlaying && now.position > 0;
        },
        8000);
    return wrapped && Playing(s);
}
}  // namespace

class ScreenSetup : public UiTest {
  protected:
    // The media framework is set up once for the whole suite, before any station exists, because
    // the tests play clips.
    static void SetUpTestSuite() { ASSERT_TRUE(InitMediaFramework()); }
    void SetUp() override {
        UiTest::SetUp();
        // Two outputs are offered: the default with an empty id and "Desk Speakers" with id
        // "desk". The create dialog then has a second entry to choose, and the table can show a
        // device name for an id.
        app::SetAudioDevices({{"System Default", ""}, {"Desk Speakers", "desk"}});
        Complete();
        tab = window->findChild<tabScreenSetup*>("tabScreenSetup");
        ASSERT_NE(tab, nullptr);
        list = tab->findChild<QTableWidget*>("ScreenList");
    }
    // The screens are created directly, named S1, S2 and so on, in successive slots. The tab's
    // table and the main window's screen choice are then refilled by hand, so later checks see
    // them.
    void AddScreens(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(screensetup::CreateScreen(Small(QStringLiteral("S%1").arg(i + 1), i)));
        tab->RefreshScreenList();
        window->FillScreenChoice();
    }
    // Every station is started on the same one-second green clip with sync group `group` (0 by
    // default). The method returns only after each station reports playing, waiting up to 10000 ms
    // per station.
    void PlayAll(int group = 0) {
        clip = clips::Ensure(clips::Green1s());
        ASSERT_FALSE(clip.isEmpty());
        for (const StationRef& s : *app::Stations()) s->Play(clip, 0, 0, 100, true, group);
        for (const StationRef& s : *app::Stations())
            ASSERT_TRUE(WaitUntil([&] { return Playing(s); }, 10000));
    }
    // The screen table as the INI holds it: one name per record.
    QStringList IniNames() {
        QSettings ini(IniPath(), QSettings::IniFormat);
        QStringList names;
        // beginReadArray returns the stored record count, which is zero when the array is absent,
        // so an INI without screens yields an empty list.
        const int size = ini.beginReadArray("ScreenSetup");
        for (int i = 0; i < size; ++i) {
            ini.setArrayIndex(i);
            names << ini.value("Name").toString();
        }
        ini.endArray();
        return names;
    }
    // Texts of one table column from top to bottom. Every row of that column must hold an item.
    QStringList Column(int column) {
        QStringList cells;
        for (int r = 0; r < list->rowCount(); ++r) cells << list->item(r, column)->text();
        return cells;
    }
    // Answers the next modal dialog with `fill`, then OK.
    void AnswerDialog(std::function<void(QDialog*)> fill) {
        // The zero-delay timer fires inside the dialog's own event loop, after it has opened. It
        // must be queued before the click, because the click does not return until the dialog
        // closes.
        QTimer::singleShot(0, [fill] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            fill(dialog);
            dialog->accept();
        });
    }
    // The request goes to the main window's configuration handler as a JSON document, the same
    // entry point the configuration requests use.
    ConfigVerbResult Verb(const QJsonObject& o) {
        return window->handle_ModifyConfig(QJsonDocument(o).toJson());
    }

    // Set in SetUp: the Screen Setup tab and its ScreenList table. clip holds the path of the last
    // clip that was ensured.
    tabScreenSetup* tab = nullptr;
    QTableWidget* list = nullptr;
    QString clip;
};

TEST_F(ScreenSetup, CreatingAThirdScreenNamesItAndPlaysAtOnce) {
    AddScreens(2);
    // The dialog opens with wipe checked and the default output chosen. The filler then picks the
    // second output and a 160 by 120 area at left 320, which is slot 2 in Small's layout. The name
    // field is left empty.
    AnswerDialog([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Create Video Screen");
        EXPECT_TRUE(d->findChild<QCheckBox*>("ScreenWipe")->isChecked());
        EXPECT_EQ(d->findChild<QComboBox*>("ScreenAudio")->currentText(), "System Default");
        d->findChild<QComboBox*>("ScreenAudio")->setCurrentIndex(1);
        d->findChild<QSpinBox*>("ScreenLeft")->setValue(320);
        d->findChild<QSpinBox*>("ScreenWide")->setValue(160);
        d->findChild<QSpinBox*>("ScreenHigh")->setValue(120);
    });
    tab->findChild<QPushButton*>("CreateScreen")->click();

    // Columns checked: 0 number, 1 name, 2 output name, 7 colour, 8 wipe. Because the name was
    // left empty, the screen takes "Screen 3" from its number. The station's record holds the id
    // "desk", while the table shows the device name.
    ASSERT_EQ(app::StationCount(), 3);
    EXPECT_EQ(Column(0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(Column(1).last(), "Screen 3");
    EXPECT_EQ(Column(2).last(), "Desk Speakers");
    EXPECT_EQ(Column(7).last(), "#000000");
    EXPECT_EQ(Column(8).last(), "Yes");
    EXPECT_EQ(IniNames(), QStringList({"S1", "S2", "Screen 3"}));
    const StationRef third = app::StationAt(2);
    EXPECT_EQ(third->Index(), 2);
    EXPECT_EQ(third->Record().audio, "desk");
    // The new station plays without anything else being set up.
    clip = clips::Ensure(clips::Blue3s());
    // A clip is given straight to the new station's Play, with no sync group and no other setup.
    third->Play(clip, 0, 0, 100, false, 0);
    EXPECT_TRUE(WaitUntil([&] { return Playing(third); }, 10000));
    // The main window's screen choice lists it (the notice is queued).
    auto* choice = window->findChild<QComboBox*>("ScreenChoice");
    ASSERT_NE(choice, nullptr);
    // The screen choice is refilled by a queued notice, so its count is polled rather than read at
    // once.
    EXPECT_TRUE(WaitUntil([&] { return choice->count() == 3; }));
    EXPECT_EQ(choice->itemText(2), "[3] Screen 3");

    // The same from the web: an empty name takes the new number.
    EXPECT_TRUE(Verb({{"verb", "create-screen"}, {"wide", 160.9}, {"high", 120}}).IsDone());
    // The request carries no name, so the new screen is called "Screen 4". Its wide value 160.9
    // comes out as 160. Wipe stays off, although the dialog checks it by default.
    ASSERT_EQ(app::screenCount.load(), 4);
    EXPECT_EQ(app::screens[3].name, "Screen 4");
    EXPECT_EQ(app::screens[3].width, 160);  // truncated
    EXPECT_FALSE(app::screens[3].wipe);     // the web's default
    EXPECT_EQ(IniNames().size(), 4);
}

TEST_F(ScreenSetup, DeletingTheFirstOfThreeRenumbersTheOthersWhichPlayOn) {
    AddScreens(3);
    // All three stations play in sync group 5, and SyncMembers confirms the group has members
    // before the delete.
    PlayAll(5);
    EXPECT_NE(PlayStation::SyncMembers(5), 0u);
    const StationRef second = app::StationAt(1);
    const StationRef third = app::StationAt(2);
    // The console shows screen 3: it stays chosen as screen 2.
    auto* choice = window->findChild<QComboBox*>("ScreenChoice");
    // Index 2 is the third screen. After the first screen is deleted, the same station must stay
    // chosen, now at index 1.
    choice->setCurrentIndex(2);
    ASSERT_EQ(ui::CurrentStation(), third);

    list->selectRow(0);
    tab->findChild<QPushButton*>("DeleteScreen")->click();

    // Deleting row 0 shifts the remaining two stations down as the same objects. Each gets index i
    // and screen number i+1, in its fader as well, and leaves its sync group. Groups 0 to 32 all
    // end empty.
    ASSERT_EQ(app::StationCount(), 2);
    EXPECT_EQ(app::StationAt(0), second);
    EXPECT_EQ(app::StationAt(1), third);
    for (int i = 0; i < 2; ++i) {
        const StationRef s = app::StationAt(i);
        EXPECT_EQ(s->Index(), i);
        EXPECT_EQ(s->ScreenNumber(), i + 1);
        EXPECT_EQ(s->Fader()->ScreenNumber(), i + 1);
        EXPECT_EQ(s->SyncGroup(), 0);
        EXPECT_TRUE(Playing(s)) << "screen " << i + 1;
    }
    for (int g = 0; g <= 32; ++g) EXPECT_EQ(PlayStation::SyncMembers(g), 0u) << g;
    // Out of their group, the looping members no longer wait for each other
    // at the loop's end: each comes round and plays on alone.
    EXPECT_TRUE(LoopsOn(second));
    EXPECT_TRUE(LoopsOn(third));
    EXPECT_EQ(Column(0), QStringList({"1", "2"}));
    EXPECT_EQ(Column(1), QStringList({"S2", "S3"}));
    EXPECT_EQ(IniNames(), QStringList({"S2", "S3"}));
    EXPECT_TRUE(WaitUntil([&] { return choice->count() == 2; }));
    EXPECT_EQ(choice->currentIndex(), 1);
    EXPECT_EQ(ui::CurrentStation(), third);

    // The screen's own script engine follows the new number: a command
    // without a screen goes to its own screen.
    bool started = false;
    // The station's own engine must carry the new number 2. A TEXT line without a screen must
    // reach the third station's overlay, while the second station's overlay stays empty.
    third->WithScriptEngine([&](ScriptThread* e) {
        EXPECT_EQ(e->EngineNumber(), 2);
        started = e->StartFromLines({"text renumbered"}, "own", false);
    });
    ASSERT_TRUE(started);
    EXPECT_TRUE(WaitUntil([&] { return third->Overlay()->Text() == "renumbered"; }));
    EXPECT_EQ(second->Overlay()->Text(), "");

    // Deleting the chosen screen leaves nothing chosen.
    tab->DeleteScreenAt(1);
    // DeleteScreenAt(1) removes the chosen station. The choice falls to index -1 and both
    // current-screen lookups report none, while the remaining station keeps playing.
    EXPECT_TRUE(WaitUntil([&] { return choice->count() == 1; }));
    EXPECT_EQ(choice->currentIndex(), -1);
    EXPECT_EQ(ui::CurrentStation(), nullptr);
    EXPECT_EQ(ui::CurrentScreenIndex(), -1);
    EXPECT_TRUE(Playing(app::StationAt(0)));
}

TEST_F(ScreenSetup, ModifyAppliesTheRecordAndBadIndexesChangeNothing) {
    AddScreens(2);
    // From here on only the default output exists, so any other audio id in a request matches no
    // device.
    app::SetAudioDevices({{"System Default", ""}});
    AnswerDialog([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Modify Video Screen");
        EXPECT_EQ(d->findChild<QLineEdit*>("ScreenName")->text(), "S2");
        EXPECT_EQ(d->findChild<QSpinBox*>("ScreenLeft")->value(), 160);
        d->findChild<QLineEdit*>("ScreenName")->setText("Lobby");
        d->findChild<QSpinBox*>("ScreenTop")->setValue(40);
    });
    // The double-click signal on row 1 opens the modify dialog for S2, preset with its left of
    // 160. The filler renames it "Lobby" and sets top to 40, which reaches the record, the station
    // and the INI.
    emit list->cellDoubleClicked(1, 0);
    EXPECT_EQ(app::screens[1].name, "Lobby");
    EXPECT_EQ(app::screens[1].top, 40);
    EXPECT_EQ(app::StationAt(1)->Record().top, 40);
    EXPECT_EQ(IniNames(), QStringList({"S1", "Lobby"}));

    // An audio id that no output has is listed as UNKNOWN.
    EXPECT_TRUE(Verb({{"verb", "modify-screen"},
                      {"index", 0},
                      {"name", "Gone"},
                      {"audio", "hdmi-7"},
                      {"color", "#ff8000"}})
                    .IsDone());
    // The id "hdmi-7" matches no output, so the table shows UNKNOWN. The colour is shown in
    // upper-case hex. The width the request left out becomes 0.
    EXPECT_EQ(Column(2).first(), "UNKNOWN");
    EXPECT_EQ(Column(7).first(), "#FF8000");
    EXPECT_EQ(app::screens[0].width, 0);  // every member replaced, missing ones by defaults

    // The snapshot of screen 1 must survive five refused requests. These are: a modify at index 7,
    // a modify without an index, deletes at 2 (one past the last), at -1, and at 1e300, which no
    // int holds.
    const ScreenRecord before = app::screens[1];
    for (const QJsonObject& bad :
         {QJsonObject{{"verb", "modify-screen"}, {"index", 7}, {"name", "X"}},
          QJsonObject{{"verb", "modify-screen"}, {"name", "X"}},
          QJsonObject{{"verb", "delete-screen"}, {"index", 2}},
          QJsonObject{{"verb", "delete-screen"}, {"index", -1}},
          QJsonObject{{"verb", "delete-screen"}, {"index", 1e300}}}) {
        const ConfigVerbResult r = Verb(bad);
        EXPECT_EQ(r.kind, ConfigVerbResult::Kind::Refused) << QJsonDocument(bad).toJson().data();
    }
    EXPECT_EQ(app::screenCount.load(), 2);
    EXPECT_EQ(app::screens[1].name, before.name);
    EXPECT_EQ(app::StationCount(), 2);
    // No row: the delete button does nothing.
    list->setCurrentCell(-1, -1);
    // With no current row, the delete button leaves both stations in place.
    tab->findChild<QPushButton*>("DeleteScreen")->click();
    EXPECT_EQ(app::StationCount(), 2);
}

TEST_F(ScreenSetup, ThirtyTwoScreensAreTheLimit) {
    // kMaxScreens records are created, all with empty names and all in slot 0, and overlapping
    // areas are accepted. Each empty name takes its screen's number, so the last one is "Screen
    // 32".
    for (int i = 0; i < kMaxScreens; ++i)
        ASSERT_TRUE(screensetup::CreateScreen(Small(QString(), 0)));
    tab->RefreshScreenList();
    EXPECT_EQ(app::StationCount(), kMaxScreens);
    // Once the limit is reached, the create button is disabled. A create request is refused with
    // screensetup::FullText as its text and leaves the count unchanged.
    EXPECT_FALSE(tab->findChild<QPushButton*>("CreateScreen")->isEnabled());
    const ConfigVerbResult r = Verb({{"verb", "create-screen"}, {"name", "33"}});
    EXPECT_EQ(r.kind, ConfigVerbResult::Kind::Refused);
    EXPECT_EQ(r.text, screensetup::FullText());
    EXPECT_EQ(app::screenCount.load(), kMaxScreens);
    EXPECT_EQ(app::screens[31].name, "Screen 32");
    // Deleting one screen drops below the limit and enables the create button again.
    tab->DeleteScreenAt(0);
    EXPECT_TRUE(tab->findChild<QPushButton*>("CreateScreen")->isEnabled());
}
