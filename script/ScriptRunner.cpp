/*
 * Runs a loaded script one statement per Step. Each step takes the statement at position, advances
 * position, then dispatches on the first token through kStatements; a token that names no
 * statement goes to the host as a command. BeginLoad and EndLoad bracket every load: they clear
 * the old script and any pending wait or pulse, then tell the host whether a script started or the
 * previous one stopped. Execution comes back to Step through the host's RequestStep, through Event
 * after a matching wait, or through Pulse once a pulse interval is set.
 */
#include "script/ScriptRunner.h"

#include <chrono>
#include <mutex>
#include <random>

#include "platform/Log.h"
#include "platform/SystemThread.h"

namespace scriptevent {
namespace {
// Indexed by the kind constants, so the order must follow None..Input in the header.
const char* const kNames[] = {"NONE", "QUEUE", "VIDEO", "FADER", "NETWORK", "STICK", "INPUT"};
}

QString Name(int kind) {
    if (kind < None || kind > Input)
        return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(kNames[kind]);
}

int KindOf(const QString& name) {
    // Starting at Queue means "NONE" is never accepted as a wait kind.
    for (int kind = Queue; kind <= Input; ++kind) {
        if (name == QLatin1String(kNames[kind]))
            return kind;
    }
    return None;
}
}  // namespace scriptevent

int ScriptRandom() {
    static std::mutex lock;
    // Seeded from the clock on the first call only; the mutex serializes calls from different
    // threads, and % 32768 gives 0..32767.
    static std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    std::lock_guard<std::mutex> g(lock);
    return static_cast<int>(generator() % 32768u);
}

bool ScriptRunner::BeginLoad(const QString& name, bool popup) {
    // Read before Discard empties the statements, so EndLoad can still tell whether a running
    // script was replaced.
    bool wasLoaded = Loaded();
    m_script.name = name;
    m_script.popup = popup;
    m_script.Discard();
    ClearPending();
    return wasLoaded;
}

void ScriptRunner::EndLoad(scriptload::LoadStatus status, bool wasLoaded) {
    using scriptload::LoadStatus;
    // Ok alone is not enough: a file holding only comments, labels or declarations has no
    // statements and is reported as empty.
    if (status == LoadStatus::Ok && Loaded()) {
        SystemLog(QtInfoMsg, "Script starting: %1", m_script.name);
        m_host.RequestStep();
        m_host.ScriptStarted();
        return;
    }
    if (status == LoadStatus::Unreadable) {
        SystemLog(QtCriticalMsg, "Unable to read script: %1", m_script.name);
    } else if (status == LoadStatus::TooLarge) {
        SystemLog(QtCriticalMsg, "Script too large: %1", m_script.name);
        // A too-large script holds only what was read before the limit, so even that part is
        // dropped.
        m_script.Discard();
    } else {
        SystemLog(QtWarningMsg, "Script empty: %1", m_script.name);
    }
    // The script that ran before is gone and nothing replaces it.
    if (wasLoaded)
        m_host.ScriptStopped();
}

void ScriptRunner::LoadFile(const QString& path, const QString& name, bool popup) {
    if (path.isEmpty())
        return;
    bool wasLoaded = BeginLoad(name, popup);
    auto report = [this](const QString& message, int line, const QString& text) {
        scriptload::ReportScriptError(m_script.name, m_script.popup, message, line, text);
    };
    EndLoad(scriptload::ParseFile(path, m_script, report), wasLoaded);
}

void ScriptRunner::LoadLines(const QStringList& lines, const QString& name, bool popup) {
    if (lines.isEmpty())
        return;
    bool wasLoaded = BeginLoad(name, popup);
    auto report = [this](const QString& message, int line, const QString& text) {
        scriptload::ReportScriptError(m_script.name, m_script.popup, message, line, text);
    };
    EndLoad(scriptload::ParseLines(lines, m_script, report), wasLoaded);
}

void ScriptRunner::ClearPending() {
    m_waitKind = scriptevent::None;
    m_waitValue = 0;
    // Changed only when it differs, so no change message is announced needlessly.
    if (m_host.PulseInterval() != kInfinite)
        m_host.ChangePulseInterval(kInfinite);
}

void ScriptRunner::Stop() {
    ClearPending();
    // Only statements and position are cleared; variables, labels and pools stay readable through
    // Script().
    m_script.statements.clear();
    m_script.position = 0;
    m_host.ScriptStopped();
}

void ScriptRunner::Finish() {
    Stop();
    SystemLog(QtInfoMsg, "Script finished: %1", m_script.name);
}

void ScriptRunner::Continue() {
    // m_moreToRun is set by Step, so continuing after the last statement finishes instead of
    // queuing an empty step.
    if (m_moreToRun)
        m_host.RequestStep();
    else
        Finish();
}

void ScriptRunner::Fail(const QString& message) {
    scriptload::ReportScriptError(m_script.name, m_script.popup, message, m_current.line,
                                  m_current.text);
    Finish();
}

void ScriptRunner::Event(int kind, int value) {
    // Both kind and value must match, so a WAIT for index 2 ignores the same event for index 1.
    if (m_waitKind == scriptevent::None || kind != m_waitKind || value != m_waitValue)
        return;
    SystemLog(QtInfoMsg, "Script continue(%1=%2): %3", scriptevent::Name(kind), value,
              m_script.name);
    m_waitKind = scriptevent::None;
    m_waitValue = 0;
    // The resumed step runs at once, not queued behind other messages.
    Step();
}

void ScriptRunner::Pulse() {
    // Without an interval set, a pulse is stale and ignored. Otherwise the interval is reset
    // before the step is queued, so the sleep ends exactly once.
    if (m_host.PulseInterval() == kInfinite)
        return;
    m_host.ChangePulseInterval(kInfinite);
    m_host.RequestStep();
}

void ScriptRunner::Step() {
    if (m_script.position >= m_script.statements.size()) {
        Finish();
        return;
    }
    m_current = m_script.statements.at(m_script.position);
    // Position is advanced before the handler runs, so a jump simply overwrites it and a plain
    // continue moves to the next statement.
    ++m_script.position;
    m_moreToRun = m_script.position < m_script.statements.size();
    SystemLog(QtDebugMsg, "SCRIPT:%1 LINE:%2 (%3)", m_script.name, m_current.line, m_current.text);

    QStringList tokens = scriptload::Tokenize(m_current.text);
    if (tokens.isEmpty()) {
        Fail(QStringLiteral("Invalid command"));
        return;
    }
    // The table ends at an entry with a null keyword; each keyword is compared with the upper-case
    // first token.
    for (const StatementKind* kind = kStatements; kind->keyword; ++kind) {
        if (tokens.first() != QLatin1String(kind->keyword))
            continue;
        if (tokens.size() < kind->minTokens)
            Fail(QStringLiteral("Invalid number of arguments for command"));
        else
            (this->*kind->handler)(tokens);
        return;
    }
    // The statement is passed to the host as written, not upper-cased.
    RunCommand();
}

void ScriptRunner::RunCommand() {
    if (m_host.ExecuteCommand(m_script.name, m_current.text))
        Continue();
    else
        Fail(QStringLiteral("Invalid command"));
}
