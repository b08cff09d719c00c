// Fuzz target of the command language: the tokenizer, the value readers,
// the timecode reader and writer, and whole lines through engines on
// channel 0, first without screens, then through every handler with two
// screens present, live and idle (see FuzzStations.h). Replies go nowhere:
// no log window is registered and no network thread exists, so nothing
// leaves the process. Every property below must hold for any input; a
// broken one aborts with a message.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzStations.h"
#include "command/TaskEngine.h"

namespace {
void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

void CheckTokens(const QByteArray& line) {
    QList<CommandToken> tokens;
    QString error;
    const bool ok = TaskEngine::Tokenize(line, tokens, &error);
    QList<CommandToken> again;
    Check(TaskEngine::Tokenize(line, again) == ok && again.size() == tokens.size(),
          "deterministic");
    if (!ok) {
        Check(error == QLatin1String("Unbalanced quotes in command"), "error text");
        Check(tokens.isEmpty(), "no tokens on error");
        return;
    }
    Check(tokens.size() <= line.size(), "token count");
    for (const CommandToken& t : tokens) {
        Check(!t.key.contains('='), "key holds no '='");
        Check(!t.key.contains('\0') && !t.value.contains('\0'), "no zero bytes");
        Check(t.key.size() + t.value.size() <= line.size(), "token length");
    }
}

void CheckTimecode(const QByteArray& text) {
    const Timecode t = TaskEngine::ParseTimecode(text);
    const QString written = TaskEngine::FormatTimecode(t);
    Check(written.size() == 11 && written[2] == ':' && written[5] == ':' && written[8] == '.',
          "timecode shape");
    for (int i : {0, 1, 3, 4, 6, 7, 9, 10}) Check(written[i].isDigit(), "timecode digits");
    if (t >= 0) {
        const Timecode back = TaskEngine::ParseTimecode(written.toLatin1());
        Check(back >= 0 && back <= t, "written time reads back no later");
    }
}

void CheckReaders(const QByteArray& text) {
    int i = 0;
    double d = 0;
    TaskEngine::ReadInt(text, i);
    TaskEngine::ReadDouble(text, d);
    const QRect r = TaskEngine::ReadRect(text);
    Check(qAbs(r.x()) <= (1 << 24) && qAbs(r.width()) <= (1 << 24), "rectangle bounds");
    TaskEngine::ReadColor(text);
}

void CheckEngine(const QByteArray& line) {
    static TaskEngine engine;
    const bool handled = engine.ExecuteCommand(0, "fuzz", 0, line);
    Check(engine.ReplyCount() == (handled ? 1 : 0), "exactly one reply when handled, none else");
}

// The same line on the system engine's way and on screen 1's own engine.
void CheckHandlers(const QByteArray& line) {
    static TaskEngine system(0);
    static TaskEngine screenOne(1);
    for (fuzzworld::Set set : {fuzzworld::Set::Live, fuzzworld::Set::Idle}) {
        fuzzworld::Install(set);
        for (TaskEngine* engine : {&system, &screenOne}) {
            const bool handled = engine->ExecuteCommand(0, "fuzz", 0, line);
            Check(engine->ReplyCount() == (handled ? 1 : 0), "one reply from every handler");
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;  // commands are short; keep each run fast
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckTokens(line);
    CheckTimecode(line);
    CheckReaders(line);
    CheckEngine(line);
    CheckHandlers(line);
    return 0;
}
