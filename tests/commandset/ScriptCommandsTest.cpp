// script, trigger, terminate and transmit: which engine runs a script,
// events reaching every engine and the main window, stopping every script,
// and a datagram sent by a script from UDP port one's socket.

#include "inputs/NetworkThread.h"
#include "platform/MainHub.h"
#include "tests/commandset/CommandFixture.h"
#include "tests/inputs/UdpClient.h"
#include "tests/support/Program.h"

namespace {
using testenv::StationSet;
using testenv::WaitUntil;

class ScriptCommandTest : public CommandSetTest {
  protected:
    // The script of engine 0 (system) or of screen n's engine.
    ScriptThread::Activity ScriptOn(int engine) const {
        return engine == 0 ? stations->System()->CurrentScript()
                           : StationSet::ScriptOf(Screen(engine));
    }
    bool AllIdle() const {
        for (int e = 0; e <= kScreens; ++e)
            if (ScriptOn(e).statements != 0)
                return false;
        return true;
    }
    // show.TXT waits for trigger 77 on every engine named (the log is kept,
    // so every engine's wait is seen).
    void StartShowOn(std::initializer_list<int> engines) {
        TaskEngine starter;
        for (int e : engines) {
            const QByteArray line = e == 0 ? "script show" : "script show " + QByteArray::number(e);
            ASSERT_TRUE(starter.ExecuteCommand(0, "starter", 0, line));
        }
        const int n = static_cast<int>(engines.size());
        ASSERT_TRUE(WaitUntil([&] { return log->Count("Script wait network(77): show") == n; }));
    }
    QVector<MainWindowProbe::Post> Triggers() const {
        QVector<MainWindowProbe::Post> out;
        for (const auto& p : mainWindow.posts)
            if (p.code == code::Trigger)
                out << p;
        return out;
    }
};

TEST_F(ScriptCommandTest, ScriptRunsOnTheSystemEngineOrOnTheScreenGiven) {
    const struct {
        int fixed;  // engine the line runs on (a screen's own engine ignores nothing here)
        const char* line;
        const char* reply;
        const char* handling;
        int target;  // engine that runs show.TXT
    } rows[] = {
        {0, "script show", "[OK] script {show}", "Handling Script show", 0},
        {2, "script show", "[OK] script {show}", "Handling Script show", 0},
        {0, "SCRIPT show 2", "[OK] script {show} screen 2", "Handling Script show Screen 2", 2},
        {2, "script show 1", "[OK] script {show} screen 1", "Handling Script show Screen 1", 1},
        {1, "script show 2x", "[OK] script {show} screen 2", "Handling Script show Screen 2", 2},
    };
    for (const auto& row : rows) {
        StopAllScripts();
        ASSERT_TRUE(WaitUntil([&] { return AllIdle(); }));
        const Outcome o = Run(row.line, row.fixed);
        EXPECT_EQ(o.replies, QStringList{row.reply}) << row.line;
        EXPECT_EQ(o.handling, QStringList{row.handling}) << row.line;
        EXPECT_TRUE(o.handlingFirst);
        EXPECT_TRUE(WaitUntil([&] {
            const ScriptThread::Activity a = ScriptOn(row.target);
            return a.name == "show" && a.statements == 2;
        })) << row.line;
        for (int e = 0; e <= kScreens; ++e) {
            const ScriptThread::Activity a = ScriptOn(e);
            EXPECT_EQ(a.statements, e == row.target ? 2 : 0) << row.line << " engine " << e;
        }
    }
}

TEST_F(ScriptCommandTest, TriggerReachesEveryEngineAndTheMainWindow) {
    StartShowOn({0, 1, 2});
    ASSERT_TRUE(Triggers().isEmpty());
    EXPECT_EQ(Reply("trigger 76"), "[OK] trigger 76");
    const Outcome o = Run("trigger 77 screen=1");
    EXPECT_EQ(o.replies, QStringList{"[OK] trigger 77"});
    EXPECT_EQ(o.handling, QStringList{"Handling Trigger(Index=77)"});
    ASSERT_TRUE(WaitUntil([&] { return log->Count("Script continue(NETWORK=77): show") == 3; }));
    EXPECT_TRUE(WaitUntil([&] { return AllIdle(); }));  // each went on to its EXIT
    ASSERT_TRUE(WaitUntil([&] { return Triggers().size() == 2; }));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Triggers()[i].wParam, 4u);
        EXPECT_EQ(Triggers()[i].lParam, 76 + i);
    }
}

TEST_F(ScriptCommandTest, TerminateStopsEveryScriptAndTheirWaits) {
    StartShowOn({0, 1, 2});
    const Outcome o = Run("terminate", 2);
    EXPECT_EQ(o.replies, QStringList{"[OK] terminate"});
    EXPECT_EQ(o.handling, QStringList{"Handling Terminate"});
    ASSERT_TRUE(WaitUntil([&] { return AllIdle(); }));
    EXPECT_EQ(Reply("trigger 77"), "[OK] trigger 77");
    testenv::Pump(200);
    EXPECT_EQ(log->Count("Script continue"), 0);
}

// A script's transmit answers "[OK] " and sends the message alone, from the
// socket of UDP port one, to the low 16 bits of the port.
TEST_F(ScriptCommandTest, TransmitFromAScriptSendsFromPortOne) {
    const AppSettings saved = *app::Config();
    const uint16_t portOne = static_cast<uint16_t>(ProgramInstance::FreeUdpPort());
    app::EditConfig([&](AppSettings& c) {
        c.listenOne = portOne;
        c.listenTwo = ProgramInstance::FreeUdpPort();
        c.midiPort = ProgramInstance::FreeUdpPort();
        c.midiAddress.clear();
    });
    NetworkThread network;
    ASSERT_TRUE(network.Start());
    app::networkThread = &network;
    ASSERT_TRUE(WaitUntil([&] { return network.IsOpen(NetworkThread::kPortOne); }));

    UdpClient receiver;
    const QByteArray port = QByteArray::number(receiver.Port());
    const QByteArray wrapped = QByteArray::number(receiver.Port() + 65536);
    ASSERT_TRUE(media->Write("Script/tx.TXT", "transmit 127.0.0.1 " + port +
                                                  " hello\ntransmit 127.0.0.1 " + wrapped +
                                                  " \"two words\"\n"));
    EXPECT_EQ(Reply("script tx"), "[OK] script {tx}");
    const auto first = receiver.Receive();
    const auto second = receiver.Receive();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->data, "hello");
    EXPECT_EQ(first->fromPort, portOne);
    EXPECT_EQ(second->data, "two words");
    EXPECT_EQ(second->fromPort, portOne);
    ASSERT_TRUE(log->WaitFor("Script finished: tx"));
    const QStringList texts = log->Texts();
    EXPECT_TRUE(
        texts.contains("Handling Transmit(Address=127.0.0.1 Port=" + port + " Message=hello)"));
    EXPECT_TRUE(
        texts.contains("[tx]: [OK] transmit address=127.0.0.1 port=" + port + " message={hello}"));
    EXPECT_TRUE(texts.contains("[tx]: [OK] transmit address=127.0.0.1 port=" + wrapped +
                               " message={two words}"));

    network.Stop(5000);
    app::networkThread = nullptr;
    app::SetConfig(saved);
}

}  // namespace

// A script file whose suffix is not upper case (an uploaded "later.txt")
// runs under its name; the exact ".TXT" wins over a lower-case twin, and a
// name whose own letters differ in case finds nothing.
TEST_F(ScriptCommandTest, ScriptFindsItsFileWhateverTheCaseOfTheSuffix) {
    ASSERT_TRUE(media->Write("Script/later.txt", "WAIT NETWORK 78\nEXIT\n"));
    ASSERT_TRUE(media->Write("Script/twin.txt", "EXIT\n"));
    ASSERT_TRUE(media->Write("Script/twin.TXT", "WAIT NETWORK 79\nSLEEP 1\nEXIT\n"));
    const struct {
        const char* line;
        const char* reply;
        int statements;  // of the script then loaded on the system engine
    } rows[] = {
        {"script later", "[OK] script {later}", 2},
        {"script twin", "[OK] script {twin}", 3},
        {"script LATER", "[ERR] Invalid script name {LATER}", 0},
    };
    for (const auto& row : rows) {
        StopAllScripts();
        ASSERT_TRUE(WaitUntil([&] { return AllIdle(); }));
        EXPECT_EQ(Reply(row.line), row.reply) << row.line;
        if (row.statements == 0)
            continue;
        EXPECT_TRUE(WaitUntil([&] { return ScriptOn(0).statements == row.statements; }))
            << row.line << " " << ScriptOn(0).statements;
    }
}
