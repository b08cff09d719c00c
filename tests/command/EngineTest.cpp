// The engine's command cycle on channel 0: replies through the log, the
// 4093-character limit, screen resolution, dispatch and the built handlers.

#include <QCoreApplication>

#include "command/CommandTable.h"
#include "tests/command/EngineFixture.h"

namespace {

// One command logs two lines in order. First comes the engine's own "Handling ShowConsole" line,
// which has no source tag. Then comes the reply tagged with the source name, where "showcon" is
// answered as "showconsole". ReplyCount counts only the reply.
TEST_F(EngineTest, ReplyOnChannelZeroIsLoggedWithTheSourceName) {
    EXPECT_TRUE(Run("showcon"));
    EXPECT_EQ(log.Lines(),
              QStringList({"INFO: Handling ShowConsole", "INFO: [myscript]: [OK] showconsole"}));
    EXPECT_EQ(engine.ReplyCount(), 1);
}

TEST_F(EngineTest, ReplyTextLimit) {
    Run("zzz", "limit");  // sets channel 0 and the source name
    // The lengths straddle the limit. Up to 4093 characters the text comes back whole, and 0 shows
    // that an empty reply is still logged. Lengths 4094 and 5000 produce the single line
    // "vsprintf_s error" rather than a shortened copy.
    for (int length : {0, 1, 4092, 4093, 4094, 5000}) {
        log.Clear();
        const QByteArray text(length, 'a');
        engine.SendReply("%s", text.constData());
        const QString expected = length <= 4093 ? QString::fromLatin1(text) : "vsprintf_s error";
        EXPECT_EQ(Replies("limit"), QStringList{expected}) << length;
    }
    log.Clear();
    engine.SendReply("[OK] %d%s", 12, QByteArray(4086, 'b').constData());  // 4093 with the prefix
    // The limit applies to the formatted line, not to each argument: "[OK] " is 5 characters, "12"
    // is 2 and the run of b is 4086, so 5 + 2 + 4086 = 4093 and the line is kept whole.
    ASSERT_EQ(Replies("limit").size(), 1);
    EXPECT_EQ(Replies("limit")[0].size(), 4093);
}

TEST_F(EngineTest, FormatDirectivesInArgumentsAreText) {
    // The port token "%s%n%x" is echoed unchanged, so arguments reach the reply as text and are
    // never read as format directives. The message "hi" is present, so the port check is what
    // fails.
    Run(R"(transmit 10.0.0.9 %s%n%x hi)");
    EXPECT_EQ(Replies(), QStringList{"[ERR] Invalid transmit port: %s%n%x"});
}

TEST_F(EngineTest, UnbalancedQuotesAreRejectedBeforeAnythingRuns) {
    // A rejected line still returns true, yet no Handling line is logged and nothing is posted, so
    // tokenizing ends before any handler is chosen.
    EXPECT_TRUE(Run(R"(showcon "open)"));
    EXPECT_EQ(log.Lines(), QStringList{"INFO: [myscript]: [ERR] Unbalanced quotes in command"});
    EXPECT_TRUE(mainWindow.codes.isEmpty());
}

TEST_F(EngineTest, LinesWithoutAKnownWordAreLeftToTheCaller) {
    // None of these lines starts with a known word. A tab is no separator, so "stop\tscreen" is
    // one word, and the quotes give an empty first token. "playx" shows that words match whole,
    // the zero byte ends the line before "play", and "\r\n" stays in the word.
    for (QByteArray line : {QByteArray(""), QByteArray("   "), QByteArray("hello"),
                            QByteArray("stop\tscreen=1"), QByteArray("\"\" play"),
                            QByteArray("playx"), QByteArray("\0play", 5), QByteArray("stop\r\n")}) {
        log.Clear();
        EXPECT_FALSE(Run(line)) << line.constData();
        EXPECT_EQ(engine.ReplyCount(), 0);
        EXPECT_TRUE(log.Lines().isEmpty()) << line.constData();
    }
}

// Every word of both tables is found in any letter case and answered exactly
// once. Screen 1 is counted but has no station, so the screen words are
// refused before their handlers run; the global words answer for themselves.
TEST_F(EngineTest, EveryCommandWordAnswersExactlyOnce) {
    app::PublishStations(StationList(1));
    const std::pair<const char*, const char*> expected[] = {
        {"script", "[ERR] Invalid script name {screen}"},  // screen=1 is its second token
        {"trigger", "[ERR] Invalid index"},
        {"showcon", "[OK] showconsole"},
        {"hidecon", "[OK] hideconsole"},
        {"terminate", "[OK] terminate"},
        {"transmit", "[ERR] Missing port and message"},
        {"destroy", "[OK] destroy"},
    };
    // Both tables are compared with a fixed list, so a word added to or moved in either table must
    // be placed here in its dispatch position.
    QList<QByteArray> all;
    for (const CommandEntry& e : commands::GlobalTable()) all << e.word;
    for (const CommandEntry& e : commands::ScreenTable()) all << e.word;
    // Dispatch order: the global words first, each table in its own order.
    ASSERT_EQ(all, QList<QByteArray>({"script",   "trigger", "showcon", "hidecon", "terminate",
                                      "transmit", "destroy", "status",  "play",    "queue",
                                      "seek",     "stop",    "pause",   "resume",  "restart",
                                      "wipe",     "volume",  "text",    "color",   "image",
                                      "alpha",    "clear",   "fadeout", "fadein",  "fadeto"}));
    for (const QByteArray& word : all) {
        // Each word is tried as written and fully upper-cased. The screen words take screen=1 as
        // their screen, while "transmit" and "script" read it as their first argument.
        for (const QByteArray& spelled : {word, word.toUpper()}) {
            log.Clear();
            EXPECT_TRUE(Run(spelled + " screen=1")) << spelled.constData();
            EXPECT_EQ(engine.ReplyCount(), 1) << spelled.constData();
            QString want = "[ERR] Invalid screen number 1";
            for (const auto& [w, reply] : expected)
                if (word == w)
                    want = reply;
            EXPECT_EQ(Replies(), QStringList{want}) << spelled.constData();
        }
    }
}

TEST_F(EngineTest, ConsoleAndExitRequestsReachTheMainWindow) {
    Run("showcon");
    Run("HIDECON");
    Run("Destroy");
    // The codes are read only after the event loop has run, and they must arrive in command order;
    // the upper-case and mixed-case spellings reach the same handlers.
    QCoreApplication::processEvents();
    EXPECT_EQ(mainWindow.codes,
              QVector<uint>({code::ShowConsole, code::HideConsole, code::ForcedExit}));
    EXPECT_EQ(log.CountContaining("Handling HideConsole"), 1);
    EXPECT_EQ(log.CountContaining("Handling Destroy"), 1);
}

struct ScreenCase {
    int fixed;
    uint32_t channel;
    const char* line;
    int screen;  // resolved number
};

TEST_F(EngineTest, ScreenResolution) {
    app::PublishStations(StationList(3));
    // With screenOne = 2 and screenTwo = 3, channels 1 and 2 map to screens 2 and 3; channel 0 has
    // no mapping.
    app::EditConfig([&](AppSettings& c) {
        c.screenOne = 2;
        c.screenTwo = 3;
    });
    // "abc" gives 0, "2x" gives 2, an overflow saturates to 2147483647 and -1 stays. A fixed
    // screen overrides both option and channel. An explicit option beats the channel mapping
    // unless it is 0, so channel 2 with screen=0 still gives 3. The unmapped channel 7 gives 0.
    const ScreenCase cases[] = {
        {0, 0, "play x", 0},
        {0, 0, "play x screen=2", 2},
        {0, 0, "play x Screen=2", 2},
        {0, 0, "play x screen=0", 0},
        {0, 0, "play x screen=abc", 0},
        {0, 0, "play x screen=-1", -1},
        {0, 0, "play x screen=2x", 2},
        {0, 0, "play x screen=99999999999", 2147483647},
        {3, 0, "play x screen=1", 3},  // a screen's own engine ignores the option
        {3, 1, "play x", 3},
        {0, 1, "play x", 2},  // ScreenOne
        {0, 2, "play x", 3},  // ScreenTwo
        {0, 1, "play x screen=1", 1},
        {0, 2, "play x screen=0", 3},
        {0, 7, "play x", 0},
        {0, 0, "showcon", 0},
    };
    for (const ScreenCase& c : cases) {
        TaskEngine e(c.fixed);
        e.ExecuteCommand(c.channel, "src", 0, c.line);
        // Screen() records the resolved number even where no station exists, such as 0, -1 or
        // 2147483647; the range check comes later.
        EXPECT_EQ(e.Screen(), c.screen)
            << c.line << " fixed=" << c.fixed << " channel=" << c.channel;
        EXPECT_EQ(e.FixedScreen(), c.fixed);
    }
}

TEST_F(EngineTest, ScreenSettingsAreReadAtEachCommand) {
    app::PublishStations(StationList(3));
    TaskEngine e;
    app::EditConfig([&](AppSettings& c) { c.screenTwo = 1; });
    // The same engine on channel 2 follows screenTwo as it stands at each ExecuteCommand, not as
    // it stood when the engine was built.
    e.ExecuteCommand(2, "src", 0, "stop");
    EXPECT_EQ(e.Screen(), 1);
    app::EditConfig([&](AppSettings& c) { c.screenTwo = 3; });
    e.ExecuteCommand(2, "src", 0, "stop");
    EXPECT_EQ(e.Screen(), 3);
}

TEST_F(EngineTest, ScreenCommandsNeedAScreenInRange) {
    app::PublishStations(StationList(2));
    // Every row is refused: 0 or no option, 3 above the count, negatives and both saturated
    // extremes, and 1 and 2 because the list holds no stations. The positional screen of "script"
    // has its own message, and "script show" needs no screen.
    const std::pair<const char*, const char*> cases[] = {
        {"stop", "[ERR] Invalid screen number 0"},
        {"stop screen=0", "[ERR] Invalid screen number 0"},
        {"stop screen=3", "[ERR] Invalid screen number 3"},
        {"stop screen=-2", "[ERR] Invalid screen number -2"},
        {"stop screen=99999999999", "[ERR] Invalid screen number 2147483647"},
        {"stop screen=-2147483648", "[ERR] Invalid screen number -2147483648"},
        {"script show -2147483648", "[ERR] Invalid script screen -2147483648"},
        {"stop screen=2", "[ERR] Invalid screen number 2"},  // counted, but no station
        {"STOP SCREEN=1", "[ERR] Invalid screen number 1"},
        {"script show", "[ERR] Invalid script name {show}"},  // global: no screen needed
    };
    for (const auto& [line, reply] : cases) {
        log.Clear();
        EXPECT_TRUE(Run(line)) << line;
        EXPECT_EQ(Replies(), QStringList{reply}) << line;
    }
    app::PublishStations(StationList(0));
    log.Clear();
    Run("stop screen=1");
    EXPECT_EQ(Replies(), QStringList{"[ERR] Invalid screen number 1"});
}

TEST_F(EngineTest, TransmitArgumentErrors) {
    // Missing parts are named from the first absent one on, and the port must be a number. The
    // address must be dotted numbers with each part at most 255. Every refusal comes before the
    // Handling line.
    const std::pair<const char*, const char*> cases[] = {
        {"transmit", "[ERR] Missing address, port, and message"},
        {"transmit 10.0.0.9", "[ERR] Missing port and message"},
        {"transmit 10.0.0.9 900", "[ERR] Missing message"},
        {"transmit 10.0.0.9 abc hello", "[ERR] Invalid transmit port: abc"},
        {"transmit 10.0.0.9 \"\" hello", "[ERR] Invalid transmit port: "},
        {"transmit host.example 900 hello", "[ERR] Invalid transmit address: host.example"},
        {"transmit 10.0.0.256 900 hello", "[ERR] Invalid transmit address: 10.0.0.256"},
    };
    for (const auto& [line, reply] : cases) {
        log.Clear();
        EXPECT_TRUE(Run(line)) << line;
        EXPECT_EQ(Replies(), QStringList{reply}) << line;
        EXPECT_EQ(log.CountContaining("Handling Transmit"), 0) << line;
    }
}

TEST_F(EngineTest, TransmitWithoutNetworkThreadRepliesThenWarns) {
    // With no network thread the command is still handled and answered OK, and the warning about
    // socket 0 follows the reply.
    ASSERT_EQ(app::networkThread.load(), nullptr);
    EXPECT_TRUE(Run("transmit 127.0.0.1 9 hello"));
    EXPECT_EQ(
        log.Lines(),
        QStringList({"INFO: Handling Transmit(Address=127.0.0.1 Port=9 Message=hello)",
                     "INFO: [myscript]: [OK] transmit address=127.0.0.1 port=9 message={hello}",
                     "WARN: Unexpected socket in TransmitReply(0)"}));
}

TEST_F(EngineTest, StateIsResetForEveryCommand) {
    app::PublishStations(StationList(2));
    TaskEngine e;
    e.ExecuteCommand(0, "first", 0, "stop screen=2");
    EXPECT_EQ(e.Screen(), 2);
    EXPECT_EQ(e.SourceName(), "first");
    // A second command on the same engine replaces each per-command field: the screen returns to
    // 0, the station is cleared, the source name and port are new, and Arg(1) is empty instead of
    // the earlier "screen=2".
    e.ExecuteCommand(0, "second", 7, "showcon");
    EXPECT_EQ(e.Screen(), 0);
    EXPECT_EQ(e.Station(), nullptr);
    EXPECT_EQ(e.SourceName(), "second");
    EXPECT_EQ(e.SourcePort(), 7);
    EXPECT_EQ(e.Arg(0), "showcon");
    EXPECT_EQ(e.Arg(1), "");
}
}  // namespace
