// Start-up helpers: switches, the dialog colour of the style sheet, the
// critical popup's arguments, how the network thread is started.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>

#include "app/Globals.h"
#include "app/LogWindow.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "inputs/NetworkThread.h"
#include "platform/Log.h"
#include "support/Program.h"
#include "support/Wait.h"
#include "tests/inputs/UdpClient.h"

namespace {
// Puts the application's style, style sheet and switch flags back as they were.
class SwitchesTest : public ::testing::Test {
  protected:
    // Records the style name and the style sheet so TearDown can restore them.
    void SetUp() override {
        style = QApplication::style()->name();
        sheet = qApp->styleSheet();
    }
    // Also clears the two global flags that ApplySwitches sets, so they do not leak into later
    // tests.
    void TearDown() override {
        QApplication::setStyle(style);
        qApp->setStyleSheet(sheet);
        app::kioskMode = false;
        app::cleanMode = false;
    }
    QString style, sheet;
};
}  // namespace

TEST(Startup, SwitchesAreWholeArgumentsAnyCaseAnywhere) {
    struct Case {
        QStringList args;
        bool windows, kiosk, clean;
    } cases[] = {
        {{"prog"}, false, false, false},
        {{"prog", "-kiosk"}, false, true, false},
        {{"prog", "-KIOSK"}, false, true, false},
        {{"prog", "-Kiosk", "-CLEAN", "-windows"}, true, true, true},
        {{"prog", "-kiosk=1"}, false, false, false},
        {{"prog", "--kiosk"}, false, false, false},
        {{"prog", "kiosk", "-unknown", "x"}, false, false, false},
        {{"prog", "other", "-clean"}, false, false, true},
        {{"-kiosk"}, false, false, false},  // argument 0 is the program itself
    };
    // A switch counts only when a whole argument equals it, ignoring case. Suffixed forms
    // (-kiosk=1), a double dash, or no dash do not count, and argument 0 is never read.
    for (const Case& c : cases) {
        Switches s = ParseSwitches(c.args);
        EXPECT_EQ(s.windows, c.windows) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.kiosk, c.kiosk) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.clean, c.clean) << c.args.join(' ').toStdString();
    }
}

TEST(Startup, DialogBackgroundComesFromTheQDialogRule) {
    struct Case {
        const char* qss;
        QColor expected;
    } cases[] = {
        {"QDialog { background-color: #102030; }", QColor(0x10, 0x20, 0x30)},
        {"QWidget{color:red}\nQDialog{color:white;background-color:red}", QColor(Qt::red)},
        {"QDialog, QMessageBox { background-color: #abcdef }", QColor(0xab, 0xcd, 0xef)},
        {"/* QDialog { background-color: red } */ QWidget { background-color: blue }", QColor()},
        {"QDialog QPushButton { background-color: red }", QColor()},
        {"QDialog { color: red }", QColor()},
        {"QDialog { background-color: notacolour }", QColor()},
        {"", QColor()},
        {"QDialog { background-color: #123", QColor()},  // unterminated rule
        // Rules that follow another rule's "}" on the same line.
        {"QWidget{color:red} QDialog{background-color:#010203}", QColor(1, 2, 3)},
        {"QWidget{color:red}QDialog{background-color:blue}", QColor(Qt::blue)},
        {"QLabel{}QPushButton{color:red}QDialog,QFrame{background-color:#445566}",
         QColor(0x44, 0x55, 0x66)},
        {"QWidget{a:b}/* note */QDialog{background-color:#00ff00}", QColor(Qt::green)},
        {"QDialog{color:red} QDialog{background-color:red}", QColor()},    // the first rule decides
        {"QWidget{a:b}} QDialog{background-color:red}", QColor(Qt::red)},  // stray brace
    };
    // The first rule whose selector list contains QDialog alone decides the result. If it has no
    // valid background-color, the result is an invalid QColor even when a later QDialog rule has
    // one.
    for (const Case& c : cases)
        EXPECT_EQ(DialogBackgroundFromStyleSheet(c.qss), c.expected) << c.qss;
}

TEST(Startup, EmbeddedStyleSheetHasADialogColour) {
    QFile f(":/style/Quilvane.qss");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The embedded sheet must produce a valid dialog colour.
    EXPECT_TRUE(DialogBackgroundFromStyleSheet(QString::fromUtf8(f.readAll())).isValid());
}

TEST(Startup, CriticalPopupArgumentsNameBothValuesWhenNoTextIsGiven) {
    // Both values are shown as 8-digit hex of their 32-bit patterns: 0x1234 becomes 0x00001234 and
    // -1 becomes 0xFFFFFFFF. A non-empty text replaces the whole message.
    QStringList args = SystemMessageArguments(0x1234, -1, QString());
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], "Quilvane Critical Exception");
    EXPECT_EQ(args[1],
              "The application has detected an unrecoverable system error!\n\nwParam = "
              "0x00001234\nlParam = 0xFFFFFFFF");
    EXPECT_EQ(args[2], "266256");
    EXPECT_EQ(SystemMessageArguments(1, 2, "given")[1], "given");
}

TEST_F(SwitchesTest, StyleAndStyleSheetFollowTheSwitchesAndAnUnusableSheetLeavesTheDefaultLook) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile empty(dir.path() + "/empty.qss");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile own(dir.path() + "/own.qss");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("QDialog { background-color: #102030; }");
    own.close();
    QFile resource(":/style/Quilvane.qss");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString resourceText = QString::fromUtf8(resource.readAll());
    ASSERT_FALSE(resourceText.isEmpty());

    struct Case {
        const char* name;
        Switches switches;
        QString path;
        const char* style;
        QString sheet;
    } cases[] = {
        {"default", {}, ":/style/Quilvane.qss", "fusion", resourceText},
        {"-windows", {true, false, false}, ":/style/Quilvane.qss", "windows", resourceText},
        {"own sheet", {}, own.fileName(), "fusion", "QDialog { background-color: #102030; }"},
        {"-clean", {false, false, true}, ":/style/Quilvane.qss", "fusion", QString()},
        {"-clean -windows", {true, false, true}, own.fileName(), "windows", QString()},
        {"missing sheet", {}, dir.path() + "/none.qss", "fusion", QString()},
        {"unreadable sheet (a folder)", {}, dir.path(), "fusion", QString()},
        {"empty sheet", {}, empty.fileName(), "fusion", QString()},
    };
    for (const Case& c : cases) {
        // A sheet from a previous case must not survive a later one.
        qApp->setStyleSheet("QWidget { color: red; }");
        // Only the style is read back; the sheet is removed first.
        ApplySwitches(c.switches, c.path);
        EXPECT_EQ(qApp->styleSheet(), c.sheet) << c.name;
        // Under a sheet the application's style is the sheet's wrapper
        // around the chosen one; without the sheet the chosen one shows.
        qApp->setStyleSheet(QString());
        // Style names are compared in lower case because the reported case of the name can vary.
        EXPECT_EQ(QApplication::style()->name().toLower(), QString(c.style)) << c.name;
        EXPECT_EQ(app::cleanMode, c.switches.clean) << c.name;
        EXPECT_EQ(app::kioskMode.load(), c.switches.kiosk) << c.name;
    }
    // The kiosk switch sets the global kiosk flag, here together with a sheet file.
    ApplySwitches({false, true, false}, own.fileName());
    EXPECT_TRUE(app::kioskMode.load());
}

TEST_F(SwitchesTest, ALogWindowBuiltAfterTheSwitchesHasReadableColours) {
    struct Case {
        bool clean;
        QColor background, info;
    } cases[] = {
        {false, QColor(0x1e, 0x1f, 0x22), QColor(Qt::white)},
        {true, QColor(Qt::white), QColor(Qt::black)},
    };
    for (const Case& c : cases) {
        // ApplySwitches is called before the window is built, because the window takes its colours
        // from the clean switch.
        ApplySwitches({false, false, c.clean});
        LogWindow window;
        logcore::SetForwarding(true);
        SystemLog(QtInfoMsg, "colour check");
        QPlainTextEdit* view = window.View();
        // The line reaches the window asynchronously, so the test waits for it before reading the
        // palette and the text format.
        ASSERT_TRUE(testwait::Until([&] {
            return window.View()->toPlainText().contains("colour check");
        })) << c.clean;
        EXPECT_EQ(view->palette().color(QPalette::Base), c.background) << c.clean;
        QTextBlock block = view->document()->lastBlock();
        ASSERT_TRUE(block.text().endsWith(" INFO: colour check")) << block.text().toStdString();
        // The colour of the first fragment in the last block is the colour used for the INFO level
        // in that mode.
        EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), c.info) << c.clean;
    }
}

// The network thread answers from its first moment: a reply it sends as soon
// as its sockets are open (a command that arrived at once) reaches the sender,
// because the program knows its network thread before the thread runs.
TEST(Startup, TheNetworkThreadAnswersFromItsFirstMoment) {
    // Sends a reply from OnStart right after the base class has opened the sockets. The reply can
    // only be delivered if the program already knows this thread at that moment.
    class AnswersAtOnce : public NetworkThread {
      public:
        explicit AnswersAtOnce(uint16_t to) : m_to(to) {}

      protected:
        void OnStart() override {
            NetworkThread::OnStart();
            ::TransmitReply(1, "127.0.0.1", m_to, "[OK] first", 10);
        }

      private:
        const uint16_t m_to;  // set at construction
    };
    // The configuration is global. A copy is saved and restored at the end, after the network
    // thread has stopped. Free ports and an empty MIDI address keep this thread away from ports
    // used elsewhere.
    const AppSettings saved = *app::Config();
    app::EditConfig([](AppSettings& c) {
        c.listenOne = ProgramInstance::FreeUdpPort();
        c.listenTwo = ProgramInstance::FreeUdpPort();
        c.midiPort = ProgramInstance::FreeUdpPort();
        c.midiAddress.clear();
    });
    UdpClient client;
    AnswersAtOnce network(client.Port());
    EXPECT_TRUE(StartNetworkThread(&network));
    const std::optional<Datagram> reply = client.Receive(3000);
    network.Stop(5000);
    // Clears the global pointer that StartNetworkThread set, because the thread object is a local
    // variable that is about to be destroyed.
    app::networkThread = nullptr;
    app::SetConfig(saved);
    ASSERT_TRUE(reply) << "the first reply was lost";
    EXPECT_EQ(reply->data, "[OK] first");
}
