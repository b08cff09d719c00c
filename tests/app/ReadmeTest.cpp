// The first page a newcomer reads: every UDP command that README.md shows,
// sent to the real program as it starts on its defaults (screens detected
// from the display) with the demo media that scripts/demo-media.sh makes.
// The commands and their replies are read from README.md itself, so a
// change of the README that the program does not follow fails here.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

#include "support/Program.h"
#include "tests/inputs/UdpClient.h"

namespace {
struct Example {
    QByteArray command;
    int port = 0;      // as written in the README
    QString expected;  // the reply after "# ->"; empty when none is given
    QString line;      // the README line, for messages
};

// Every `echo -n ... | nc -u -w1 127.0.0.1 PORT` of the README, in order.
QList<Example> ReadmeExamples() {
    QFile readme(QStringLiteral(QUILVANE_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression command(
        R"re(echo -n (?:"([^"]*)"|([^\s`|]+))\s*\|\s*nc -u -w1 127\.0\.0\.1 (\d+))re");
    static const QRegularExpression reply(R"(#\s*->\s*(.*\S))");
    QList<Example> out;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split('\n')) {
        const QRegularExpressionMatch m = command.match(line);
        if (!m.hasMatch())
            continue;
        Example e;
        e.command = (m.captured(1).isNull() ? m.captured(2) : m.captured(1)).toUtf8();
        e.port = m.captured(3).toInt();
        e.expected = reply.match(line, m.capturedEnd()).captured(1);
        e.line = line.trimmed();
        out << e;
    }
    return out;
}

// "..." at the end of an expected reply stands for the rest of the reply.
bool ReplyMatches(const QString& expected, const QString& reply) {
    if (expected.endsWith("..."))
        return reply.startsWith(expected.chopped(3));
    return reply == expected;
}

class Readme : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ProgramInstance::Options options;
        options.screens = 0;  // one screen per monitor, as on a first run
        program = std::make_unique<ProgramInstance>(options);
        QProcess demo;
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start("bash", {QStringLiteral(QUILVANE_SOURCE_DIR "/scripts/demo-media.sh"),
                            program->Home()});
        made = demo.waitForFinished(120000) && demo.exitCode() == 0;
        demoOutput = demo.readAll();
        started = made && program->Start(QStringLiteral("Connecting MIDI network port"));
    }
    static void TearDownTestSuite() {
        if (program)
            program->Terminate(10000);
        program.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(made) << demoOutput.constData();
        ASSERT_TRUE(started) << program->Output().toStdString();
    }
    // The README's ports are the defaults; the program under test has its own.
    static uint16_t PortFor(int readmePort) {
        if (readmePort == 5236)
            return static_cast<uint16_t>(program->PortOne());
        if (readmePort == 5237)
            return static_cast<uint16_t>(program->PortTwo());
        return 0;
    }

    static std::unique_ptr<ProgramInstance> program;
    static bool made;
    static bool started;
    static QByteArray demoOutput;
    UdpClient client;
};
std::unique_ptr<ProgramInstance> Readme::program;
bool Readme::made = false;
bool Readme::started = false;
QByteArray Readme::demoOutput;
}  // namespace

// Each command gets the reply shown after it. The demo script offered there
// then does something on the screen: its own commands are accepted, not
// refused for want of a screen.
TEST_F(Readme, EveryCommandItShowsGetsTheReplyItShowsAndTheDemoPlays) {
    const QList<Example> examples = ReadmeExamples();
    ASSERT_GE(examples.size(), 4) << "README.md shows the UDP commands to try";
    bool demoOffered = false;
    for (const Example& e : examples) {
        const uint16_t port = PortFor(e.port);
        ASSERT_NE(port, 0) << "not a command port of the defaults: " << e.line.toStdString();
        const std::optional<Datagram> reply = client.Ask(port, e.command);
        ASSERT_TRUE(reply) << "no reply: " << e.line.toStdString();
        ASSERT_TRUE(reply->data.endsWith("\r\n")) << e.line.toStdString();
        const QString text = QString::fromUtf8(reply->data.chopped(2));
        if (e.expected.isEmpty()) {
            // A command shown without its reply is one that works.
            EXPECT_TRUE(text.startsWith("[OK] ") || text.startsWith("[STATUS] "))
                << e.line.toStdString() << "\n  reply: " << text.toStdString();
        } else {
            EXPECT_TRUE(ReplyMatches(e.expected, text))
                << e.line.toStdString() << "\n  reply: " << text.toStdString();
        }
        demoOffered = demoOffered || e.command.startsWith("script DEMO");
    }
    ASSERT_TRUE(demoOffered) << "README.md no longer offers the demo script";
    ASSERT_TRUE(program->WaitForLine("[DEMO]: ", 10000)) << program->Output().toStdString();
    const QString out = program->Output();
    const QString first = out.mid(out.indexOf("[DEMO]: ")).section('\n', 0, 0);
    EXPECT_EQ(first.toStdString(), "[DEMO]: [OK] play {demo.mp4} screen=1 volume=100 loop=1 sync=0");
    EXPECT_FALSE(out.contains("[DEMO]: [ERR]")) << out.toStdString();
}
