/*
 * Test fixture for the command-set tests, which drives command lines through task engines and
 * reads the outcome back from the captured log. A media folder of generated clips, a picture and a
 * script is built once per suite. Each test gets a fresh log capture, a main-window probe and a
 * station set. Run clears the log, executes one line and splits the logged lines into replies and
 * "Handling" lines. Reply and PlayAndWait build on Run.
 */
#include "tests/commandset/CommandFixture.h"

#include <QImage>

#include "platform/MainHub.h"
#include "playback/ImageWindow.h"

std::unique_ptr<testenv::MediaFolder> CommandSetTest::media;

// The files serve the tests: outside.mp4 sits outside Video/ for the "../" rows, Video/sub is a
// folder, and notimage.png holds text instead of a picture.
void CommandSetTest::SetUpTestSuite() {
    media = std::make_unique<testenv::MediaFolder>();
    ASSERT_TRUE(media->AddClip("Video/intro.mp4", clips::Green1s()));
    ASSERT_TRUE(media->AddClip("Video/red.mp4", clips::Red2s()));
    ASSERT_TRUE(media->AddClip("Video/blue.mp4", clips::Blue3s()));
    ASSERT_TRUE(media->AddClip("outside.mp4", clips::Green1s()));
    ASSERT_TRUE(QDir(media->Root()).mkpath("Video/sub"));
    QImage logo(16, 12, QImage::Format_ARGB32);
    logo.fill(colours::kLogo);
    ASSERT_TRUE(logo.save(media->Path("Image/logo.png")));
    ASSERT_TRUE(media->Write("Image/notimage.png", "no picture in here\n"));
    ASSERT_TRUE(media->Write("Script/show.TXT", "WAIT NETWORK 77\nEXIT\n"));
}

void CommandSetTest::TearDownTestSuite() {
    media.reset();
}

// TearDown releases these in reverse order, so the stations are gone before the main window is
// unset and the log capture is dropped.
void CommandSetTest::SetUp() {
    log = std::make_unique<LogCapture>();
    mainhub::SetMainWindow(&mainWindow);
    stations = std::make_unique<testenv::StationSet>(kScreens, kWipe);
}

void CommandSetTest::TearDown() {
    stations.reset();
    mainhub::SetMainWindow(nullptr);
    log.reset();
}

ImageWindow* CommandSetTest::Overlay(int n) const {
    return Screen(n)->Overlay();
}

// Example: the logged line "INFO|[cmd]: [OK] clear screen=1" gives the reply "[OK] clear
// screen=1". "INFO|Handling Clear(Screen=1)" loses its five-character "INFO|" prefix and is kept
// as "Handling Clear(Screen=1)".
CommandSetTest::Outcome CommandSetTest::Run(const QByteArray& line, int fixed) {
    static const QString kReply = QStringLiteral("INFO|[cmd]: ");
    static const QString kHandling = QStringLiteral("INFO|Handling ");
    // Clearing first means only the lines of this command are collected, and log counts taken by
    // the tests afterwards start from here.
    log->Clear();
    // The index selects the engine by its fixed screen, from 0 to kScreens; any other value lies
    // outside the array.
    TaskEngine& engine = m_engines[fixed];
    EXPECT_TRUE(engine.ExecuteCommand(0, "cmd", 0, line)) << line.constData();
    // This waits only for the first reply. Lines logged after the wait returns are not in the
    // Outcome.
    EXPECT_TRUE(log->WaitFor(kReply, 3000)) << line.constData();
    Outcome o;
    for (const QString& l : log->Lines()) {
        if (l.startsWith(kReply)) {
            o.replies << l.mid(kReply.size());
        } else if (l.startsWith(kHandling)) {
            o.handling << l.mid(5);
            // This becomes false as soon as a "Handling" line follows any reply, and it stays
            // false.
            o.handlingFirst = o.handlingFirst && o.replies.isEmpty();
        }
    }
    return o;
}

QString CommandSetTest::Reply(const QByteArray& line, int fixed) {
    const Outcome o = Run(line, fixed);
    // With no reply this gives "<0 replies>", and with two replies it gives "<2 replies>".
    return o.replies.size() == 1 ? o.replies[0]
                                 : QStringLiteral("<%1 replies>").arg(o.replies.size());
}

void CommandSetTest::PlayAndWait(int screen, const QByteArray& file, const QColor& colour,
                                 const QByteArray& options) {
    // With empty options the line ends in a space, so only the reply's prefix is compared.
    const QString reply = Reply("play " + file + " " + options, screen);
    ASSERT_TRUE(reply.startsWith("[OK] play {" + file + "}")) << reply.toStdString();
    ASSERT_TRUE(testenv::WaitForClip(Screen(screen), colour)) << file.constData();
}
