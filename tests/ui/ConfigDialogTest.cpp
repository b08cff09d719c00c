// The configuration dialog: its fields and ranges, OK's sequence with a real
// network thread, and Cancel.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <atomic>
#include <thread>

#include "UiFixture.h"
#include "app/ConfigDialog.h"
#include "app/Settings.h"
#include "command/TaskEngine.h"
#include "inputs/NetworkThread.h"
#include "platform/Log.h"
#include "support/Program.h"

namespace {
// Finds the dialog's child by type and object name. A missing or differently typed child records a
// failure that names the widget, but the test goes on and the caller gets null back.
template <typename T>
T* Field(QWidget* dialog, const char* name) {
    T* w = dialog->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// One expected form row, in layout order: the field widget's object name, the text of its label
// (or of the check box itself), and the inclusive range for spin boxes.
struct FieldCase {
    const char* name;
    const char* label;
    // Rows that are not spin boxes carry 0 and 0 here, and the test never reads them for those
    // rows.
    int min;  // spin boxes only
    int max;
};
}  // namespace

class ConfigDialogTest : public UiTest {
  protected:
    // Each test gets three free UDP ports, so the real network thread can bind them. The MIDI
    // multicast address starts empty. Debug logging is on because the network marker is a DEBUG
    // line, and broadcast logging is off until a test turns it on.
    void SetUp() override {
        UiTest::SetUp();
        app::EditConfig([&](AppSettings& c) {
            c.listenOne = ProgramInstance::FreeUdpPort();
            c.listenTwo = ProgramInstance::FreeUdpPort();
            c.midiPort = ProgramInstance::FreeUdpPort();
            c.midiAddress.clear();
            c.screenOne = 1;
            c.logDebug = true;
            c.logBroadcast = false;
        });
        // The thread is real, not a fake, and publishing it in app::networkThread is what lets an
        // accepted dialog restart it.
        network = std::make_unique<NetworkThread>();
        app::networkThread = network.get();
        ASSERT_TRUE(network->Start());
        // The MIDI port line is waited for because it means start-up opened its sockets. Clearing
        // the log afterwards keeps start-up lines out of the later zero counts of closing and
        // connecting lines.
        ASSERT_TRUE(log->WaitFor("Connecting MIDI network port"));
        log->Clear();
    }
    void TearDown() override {
        // The thread is stopped first, with 5000 passed as its limit. The global is cleared next,
        // while the object still exists, and only then is the object destroyed.
        network->Stop(5000);
        app::networkThread = nullptr;
        network.reset();
        UiTest::TearDown();
    }
    // Every line the network thread logs before this marker was caused by
    // what was posted to it before the marker.
    void WaitForNetworkMarker() {
        // The pulse line is only logged while debug logging is on. A test that turns debug off
        // must turn it back on before calling this.
        network->Post(msg::User);
        ASSERT_TRUE(log->WaitFor("System thread pulse(1000): Network"));
    }
    std::unique_ptr<NetworkThread> network;
};

TEST_F(ConfigDialogTest, HasItsTitleFixedSizeAndEveryFieldInOrderWithItsRange) {
    ConfigDialog dialog(window.get());
    EXPECT_EQ(dialog.windowTitle(), "Quilvane Configuration");
    EXPECT_EQ(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
    // The loop indexes this table by form row, so inserting, removing or reordering a row in the
    // dialog fails the test at that row.
    const FieldCase fields[] = {
        {"ScriptPath", "&Script Files Path", 0, 0},
        {"ImagePath", "&Image Files Path", 0, 0},
        {"VideoPath", "&Video Files Path", 0, 0},
        {"RebootTime", "Dail&y Reboot Time", 0, 0},
        {"cb_DailyReboot", "Enable daily &reboot", 0, 0},
        {"ListenOne", "&Network Port 1", 1, 65535},
        {"ListenTwo", "Netw&ork Port 2", 1, 65535},
        {"ScreenOne", "Port 1 S&creen", 1, 32},
        {"ScreenTwo", "Port 2 Scre&en", 1, 32},
        {"MidiPort", "MIDI &Timecode Port", 0, 65535},
        {"MidiAddress", "M&ulticast Address", 0, 0},
        {"WebPort", "Web Server &Port", 1, 65535},
        {"cb_SaveWarning", "&Warn before overwriting any existing file", 0, 0},
        {"cb_DeleteWarning", "W&arn before deleting any existing file", 0, 0},
        {"cb_RecycleBin", "Move deleted files to the recyc&le bin", 0, 0},
        {"cb_ImportPopup", "I&mport popup on media insertion", 0, 0},
        {"cb_LogDebug", "Enable logging of &debug messages", 0, 0},
        {"cb_LogBroadcast", "Enable network &broadcast logging", 0, 0},
    };
    auto* form = dialog.findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    // The row count must match exactly, so an extra row fails here instead of being ignored.
    ASSERT_EQ(form->rowCount(), static_cast<int>(std::size(fields)));
    for (int row = 0; row < form->rowCount(); ++row) {
        const FieldCase& c = fields[row];
        // Check box rows occupy the spanning role with no separate label. Every other row has its
        // widget in the field role and a QLabel in the label role.
        QWidget* field = form->itemAt(row, QFormLayout::FieldRole)
                             ? form->itemAt(row, QFormLayout::FieldRole)->widget()
                             : form->itemAt(row, QFormLayout::SpanningRole)->widget();
        ASSERT_NE(field, nullptr) << row;
        EXPECT_EQ(field->objectName(), c.name) << row;
        if (auto* box = qobject_cast<QCheckBox*>(field)) {
            EXPECT_EQ(box->text(), c.label);
            continue;
        }
        auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text(), c.label);
        // The label's buddy must be the field, so the label's & mnemonic moves focus to it.
        EXPECT_EQ(label->buddy(), field);
        if (auto* spin = qobject_cast<QSpinBox*>(field)) {
            EXPECT_EQ(spin->minimum(), c.min) << c.name;
            EXPECT_EQ(spin->maximum(), c.max) << c.name;
            // Values one past each end must be clamped. For ListenOne, setValue(65536) reads back
            // 65535 and setValue(0) reads back 1. For MidiPort, setValue(-1) reads back 0.
            spin->setValue(c.max + 1);
            EXPECT_EQ(spin->value(), c.max);
            spin->setValue(c.min - 1);
            EXPECT_EQ(spin->value(), c.min);
        }
    }
    // The reboot time is shown as a 12-hour clock with an AM/PM marker. It is stored differently,
    // as the INI check in the OK test shows.
    EXPECT_EQ(Field<QTimeEdit>(&dialog, "RebootTime")->displayFormat(), "hh:mm AP");
}

TEST_F(ConfigDialogTest, OkStoresSavesSetsTheLogRearmsAndRestartsTheNetworkOnAPortChange) {
    const int newPort = ProgramInstance::FreeUdpPort();
    ConfigDialog dialog(window.get());
    // The same connection the console makes, so accepting the dialog re-arms the folder watchers
    // and their "Monitoring" lines appear in the log.
    QObject::connect(&dialog, &ConfigDialog::foldersChanged, window.get(),
                     &MainWindow::ArmFolderWatchers);
    Field<QSpinBox>(&dialog, "ListenOne")->setValue(newPort);
    Field<QLineEdit>(&dialog, "VideoPath")->setText(Dir("Elsewhere"));
    Field<QTimeEdit>(&dialog, "RebootTime")->setTime(QTime(22, 30));
    Field<QCheckBox>(&dialog, "cb_LogBroadcast")->setChecked(true);
    Field<QCheckBox>(&dialog, "cb_RecycleBin")->setChecked(false);
    // One accept must do everything the test name lists: store the settings in memory, write the
    // INI file, apply the log flags, re-arm the watchers and restart the network, because
    // ListenOne changed.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(app::Config()->listenOne, newPort);
    EXPECT_EQ(app::Config()->videoPath, Dir("Elsewhere"));
    EXPECT_FALSE(app::Config()->recycleBin);
    EXPECT_TRUE(logcore::Broadcast());
    // The broadcast reaches the fixture's loopback port and nothing else.
    SystemLog(QtInfoMsg, "broadcast check");
    bool received = false;
    while (!received) {
        const std::optional<Datagram> d = logReceiver.Receive(3000);
        ASSERT_TRUE(d) << "the log broadcast did not reach the test's port";
        received = d->data == "broadcast check";
    }
    // Broadcasting is switched off right after the check, so the rest of the test's log lines are
    // not sent.
    logcore::SetBroadcast(false);
    QSettings ini(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Application/ListenOne").toInt(), newPort);
    // The time is written as 24-hour "22:30" although the editor shows AM/PM. Booleans are written
    // as the text "true" or "false".
    EXPECT_EQ(ini.value("Application/RebootTime").toString(), "22:30");
    EXPECT_EQ(ini.value("Application/RecycleBin").toString(), "false");
    // The re-armed watchers report the new video path as invalid but keep monitoring the unchanged
    // script path.
    EXPECT_TRUE(log->WaitFor("WARN|Invalid Video Path: " + Dir("Elsewhere")));
    EXPECT_TRUE(log->WaitFor("Monitoring Script Path: " + Dir("Script")));
    // The restart reconnects port one with the new number, not the one chosen in SetUp.
    EXPECT_TRUE(log->WaitFor(QStringLiteral("Connecting network port one: %1").arg(newPort)));
}

// Screen, web port and the debug flag are saved without touching the network sockets.
TEST_F(ConfigDialogTest, OkWithoutANetworkChangeDoesNotRestartTheNetwork) {
    ConfigDialog dialog(window.get());
    Field<QSpinBox>(&dialog, "ScreenOne")->setValue(7);
    Field<QSpinBox>(&dialog, "WebPort")->setValue(8080);
    Field<QCheckBox>(&dialog, "cb_LogDebug")->setChecked(false);
    dialog.accept();
    EXPECT_EQ(app::Config()->screenOne, 7);
    EXPECT_EQ(app::Config()->webPort, 8080);
    // Unchecking the debug box turns debug logging off at once.
    EXPECT_FALSE(logcore::Debug());
    logcore::SetDebug(true);  // the marker below is a DEBUG line
    // Every line caused by the accept comes before the marker, so zero counts after it prove no
    // restart happened.
    WaitForNetworkMarker();
    EXPECT_EQ(log->Count("Closing network socket one"), 0);
    EXPECT_EQ(log->Count("Connecting network port one"), 0);
}

// One parameter: the object name of a network field and whether it is edited as text.
struct NetworkChange {
    const char* field;
    bool text;  // a line edit rather than a spin box
};

// Gives each parameterised case the field's name in test output.
void PrintTo(const NetworkChange& c, std::ostream* os) {
    *os << c.field;
}

class ConfigNetworkChange : public ConfigDialogTest,
                            public ::testing::WithParamInterface<NetworkChange> {};

// Changing ListenTwo, MidiPort or MidiAddress on its own still closes socket one and reopens
// everything down to the MIDI port, even though port one is unchanged.
TEST_P(ConfigNetworkChange, RestartsTheNetworkThread) {
    const NetworkChange& c = GetParam();
    ConfigDialog dialog(window.get());
    if (c.text)
        Field<QLineEdit>(&dialog, c.field)->setText("239.1.2.3");
    else
        Field<QSpinBox>(&dialog, c.field)->setValue(ProgramInstance::FreeUdpPort());
    dialog.accept();
    EXPECT_TRUE(log->WaitFor("Closing network socket one"));
    EXPECT_TRUE(log->WaitFor("Connecting MIDI network port"));
}

INSTANTIATE_TEST_SUITE_P(Fields, ConfigNetworkChange,
                         ::testing::Values(NetworkChange{"ListenTwo", false},
                                           NetworkChange{"MidiPort", false},
                                           NetworkChange{"MidiAddress", true}));

// OK publishes the settings while other threads read them: a command thread
// resolving script files, and the network thread reopening its sockets with
// the multicast address. Each command sees one whole set, so its script
// folder is always one of the two saved ones. (Run it under ThreadSanitizer
// too: the build-tsan tree.)
TEST_F(ConfigDialogTest, SavingWhileCommandsResolveFilesOnAnotherThread) {
    // Two script folders, each holding show.TXT, so "script show" resolves whichever folder the
    // current settings name.
    const QString folders[] = {Dir("ScriptA"), Dir("ScriptB")};
    for (const QString& folder : folders) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile show(folder + "/show.TXT");
        ASSERT_TRUE(show.open(QIODevice::WriteOnly));
    }
    // Starts on the second folder, so the first save (i = 0, first folder) is a real change.
    app::EditConfig([&](AppSettings& c) { c.scriptPath = folders[1]; });
    std::atomic<bool> saving{true};
    std::atomic<int> commands{0};
    // The worker uses its own TaskEngine and runs until saving stops. The commands check means it
    // cannot finish with zero commands, even if all saves end before it starts.
    std::thread worker([&] {
        TaskEngine engine;
        while (saving.load() || commands.load() == 0) {
            engine.ExecuteCommand(0, "saver", 0, "script show");
            commands.fetch_add(1);
        }
    });
    // The saves alternate the script folder and the multicast address, so the network reopens its
    // sockets on every save. The reboot time varies too: i = 25 gives QTime(1, 25).
    constexpr int kSaves = 60;
    for (int i = 0; i < kSaves; ++i) {
        ConfigDialog dialog(window.get());
        Field<QLineEdit>(&dialog, "ScriptPath")->setText(folders[i % 2]);
        Field<QLineEdit>(&dialog, "MidiAddress")->setText(i % 2 ? "239.255.255.250" : "");
        Field<QTimeEdit>(&dialog, "RebootTime")->setTime(QTime(i % 24, i % 60));
        dialog.accept();
    }
    saving.store(false);
    worker.join();
    // The last save has i = 59, which is odd, so the second folder remains.
    EXPECT_EQ(app::Config()->scriptPath, folders[(kSaves - 1) % 2]);
    // Command results reach the log asynchronously, so the test waits until at least as many
    // "[saver]" lines as commands exist before counting exact matches.
    EXPECT_TRUE(WaitUntil([&] { return log->Count("[saver]: ") >= commands.load(); }))
        << log->Count("[saver]: ") << " of " << commands.load();
    // Each command must succeed and none may fail. A command that saw a folder other than the two
    // saved ones would log [ERR] instead.
    EXPECT_EQ(log->Count("[saver]: [OK] script {show}"), commands.load());
    EXPECT_EQ(log->Count("[saver]: [ERR]"), 0);
}

TEST_F(ConfigDialogTest, CancelChangesNothing) {
    // The INI is opened before the dialog. sync() later rereads the file, so anything the dialog
    // wrote would show up.
    QSettings ini(IniPath(), QSettings::IniFormat);
    const int before = app::Config()->listenOne;
    ConfigDialog dialog(window.get());
    Field<QSpinBox>(&dialog, "ListenOne")->setValue(before + 1);
    Field<QLineEdit>(&dialog, "ScriptPath")->setText("/nowhere");
    dialog.reject();
    EXPECT_EQ(app::Config()->listenOne, before);
    // The script path stays the fixture's Dir("Script"), not "/nowhere".
    EXPECT_EQ(app::Config()->scriptPath, Dir("Script"));
    ini.sync();
    // SetUp's EditConfig left no ListenOne key in the file, so the key could only appear through a
    // save.
    EXPECT_FALSE(ini.contains("Application/ListenOne"));
    // The marker guarantees a restart caused by the reject would already be logged.
    WaitForNetworkMarker();
    EXPECT_EQ(log->Count("Closing network socket one"), 0);
}

TEST_F(ConfigDialogTest, DialogsGetTheDialogBackgroundUnlessClean) {
    app::dialogBackground = QColor("#2b2d30");
    {
        ConfigDialog dialog(window.get());
        EXPECT_TRUE(dialog.autoFillBackground());
        EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor("#2b2d30"));
    }
    app::cleanMode = true;
    ConfigDialog clean(window.get());
    EXPECT_FALSE(clean.autoFillBackground());
    app::dialogBackground = QColor();
}
