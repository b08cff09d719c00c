// The engine's command cycle: tokenize, resolve the screen, dispatch, and
// the one place where a handler's failure becomes its "[ERR] " reply.

#include "command/TaskEngine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/Globals.h"
#include "app/Settings.h"
#include "command/CommandTable.h"
#include "inputs/NetworkThread.h"
#include "platform/Log.h"
#include "playback/StationTable.h"

TaskEngine::TaskEngine(int fixedScreen) : m_fixedScreen(fixedScreen), m_config(app::Config()) {}

// Returns false only for an empty line or a word found in neither table. Every other path has sent
// at least one reply and returns true.
bool TaskEngine::ExecuteCommand(uint32_t channel, const QByteArray& sourceName, uint16_t sourcePort,
                                const QByteArray& line) {
    m_channel = channel;
    m_sourceName = sourceName;
    m_sourcePort = sourcePort;
    // Per-line state is reset first because the engine handles line after line, and a stale
    // station or reply count would carry over.
    m_station = nullptr;
    m_screen = 0;
    m_replyCount = 0;
    // Settings are fetched again for each line, so a changed configuration applies from the next
    // command on.
    m_config = app::Config();
    QString error;
    // A tokenizer error is answered here, before any screen is resolved or any handler runs.
    if (!Tokenize(line, m_tokens, &error)) {
        SendReply("[ERR] %s", qUtf8Printable(error));
        return true;
    }
    if (m_tokens.isEmpty())
        return false;
    m_screen = ResolveScreen();
    return Dispatch();
}

// Order of precedence: the fixed screen, then a non-zero screen= option, then the channel's
// configured screen; e.g. a line on channel 2 without screen= uses screenTwo. An explicit screen=0
// falls through to the channel's screen.
int TaskEngine::ResolveScreen() const {
    if (m_fixedScreen != 0)
        return m_fixedScreen;
    const int option = GetIntOption("screen", 0);
    if (option != 0)
        return option;
    if (m_channel == 1)
        return m_config->screenOne;
    if (m_channel == 2)
        return m_config->screenTwo;
    return 0;
}

bool TaskEngine::Dispatch() {
    const QByteArray& word = m_tokens.front().key;
    const CommandEntry* entry = commands::Find(commands::GlobalTable(), word);
    if (!entry) {
        entry = commands::Find(commands::ScreenTable(), word);
        if (!entry)
            return false;
        // The screen's station as the table stands now, held for the whole
        // command: a screen deleted meanwhile is stopped, never freed, under it.
        m_station = app::StationOfScreen(m_screen);
        if (!m_station) {
            SendReply("[ERR] Invalid screen number %d", m_screen);
            return true;
        }
    }
    const CommandResult result = entry->handler(*this);
    // The station reference is dropped as soon as the handler returns, so it is never held past
    // the command.
    m_station.reset();
    if (!result.ok) {
        SendReply("[ERR] %s", result.error.constData());
    } else if (m_replyCount == 0) {
        // A handler that forgot its reply must not leave the sender waiting.
        SendReply("[ERR] No reply from command %s", entry->word);
    }
    return true;
}

QByteArray TaskEngine::Arg(int index) const {
    // Any out-of-range index, negative ones included, yields an empty array instead of failing.
    return (index >= 0 && index < m_tokens.size()) ? m_tokens[index].key : QByteArray();
}

const CommandToken& TaskEngine::FindOption(const QByteArray& key) const {
    static const CommandToken kEmpty;  // immutable, safe to share between engines
    // Every token is searched by key, the command word and positional arguments included, and the
    // first match wins.
    for (const CommandToken& t : m_tokens) {
        if (commands::EqualsIgnoreCase(t.key, key))
            return t;
    }
    return kEmpty;
}

int TaskEngine::GetIntOption(const QByteArray& key, int defaultValue) const {
    const CommandToken& t = FindOption(key);
    int value = 0;
    // A missing value or a non-integer value falls back to the default, just like an absent
    // option; e.g. "volume=abc" in play gives 100.
    if (t.key.isEmpty() || t.value.isEmpty() || !ReadInt(t.value, value))
        return defaultValue;
    return value;
}

QByteArray TaskEngine::GetStringOption(const QByteArray& key) const {
    return FindOption(key).value;
}

bool TaskEngine::GetColorOption(const QByteArray& key, QColor& out) const {
    const CommandToken& t = FindOption(key);
    // Returns false only when the option is absent or has no value, so callers still have to test
    // the colour's validity.
    if (t.key.isEmpty() || t.value.isEmpty())
        return false;
    out = ReadColor(t.value);  // stored even when invalid
    return true;
}

void TaskEngine::SendReply(const char* format, ...) {
    char buffer[kReplyBufferSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A formatting failure, or text longer than kMaxReplyText, is replaced by a fixed 16-character
    // message instead of being sent truncated.
    if (n < 0 || n > kMaxReplyText) {
        DeliverReply("vsprintf_s error", 16);
    } else {
        DeliverReply(buffer, n);
    }
}

void TaskEngine::DeliverReply(const char* text, int length) {
    // Counted before delivery, so Dispatch also sees the overflow message as a reply.
    ++m_replyCount;
    // UDP channels 1 and 2 send the text, with CR LF appended, back to the sender's name and port;
    // any other channel only logs it.
    if (m_channel == 1 || m_channel == 2) {
        char line[kReplyBufferSize];
        std::memcpy(line, text, static_cast<size_t>(length));
        line[length] = '\r';
        line[length + 1] = '\n';
        TransmitReply(m_channel, m_sourceName, m_sourcePort, line, static_cast<size_t>(length) + 2);
        return;
    }
    SystemLog(QtInfoMsg, "[%1]: %2", m_sourceName, QByteArray(text, length));
}
