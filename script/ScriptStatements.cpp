// The twelve statements of the script language. Every handler ends the
// statement by continuing, jumping, sleeping, waiting, stopping or failing.
#include <limits>

#include "platform/Log.h"
#include "script/ScriptRunner.h"

namespace {
// These bounds stop INC and DEC at either end of the int32_t range instead of wrapping.
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// Parses the token with scriptload::ReadInteger and falls back when it is unreadable. For example,
// SLEEP with "abc" sleeps 1000 ms, and SET with "abc" stores 0.
int32_t IntegerOr(const QString& token, int32_t fallback) {
    int32_t v = 0;
    return scriptload::ReadInteger(token, v) ? v : fallback;
}
}  // namespace

// Maps each keyword to a number and its handler. In the handlers shown, the number is one more
// than the highest token index read: SET reads t[1] and t[2] and is listed with 3. The table
// closes with an all-null entry.
const ScriptRunner::StatementKind ScriptRunner::kStatements[] = {
    {"RECYCLE", 1, &ScriptRunner::DoRecycle},
    {"EXIT", 1, &ScriptRunner::DoExit},
    {"SLEEP", 2, &ScriptRunner::DoSleep},
    {"JUMP", 2, &ScriptRunner::DoJump},
    {"SET", 3, &ScriptRunner::DoSet},
    {"INC", 2, &ScriptRunner::DoInc},
    {"DEC", 2, &ScriptRunner::DoDec},
    {"FETCH", 3, &ScriptRunner::DoFetch},
    {"SHUFFLE", 2, &ScriptRunner::DoShuffle},
    {"RANDOM", 4, &ScriptRunner::DoRandom},
    {"COMPARE", 5, &ScriptRunner::DoCompare},
    {"WAIT", 3, &ScriptRunner::DoWait},
    {nullptr, 0, nullptr},
};

void ScriptRunner::DoRecycle(const QStringList&) {
    SystemLog(QtInfoMsg, "Script recycle: %1", m_script.name);
    // Rewinding to the first statement and then requesting a step runs the script again from the
    // top.
    m_script.position = 0;
    m_host.RequestStep();
}

void ScriptRunner::DoExit(const QStringList&) {
    SystemLog(QtInfoMsg, "Script exit: %1", m_script.name);
    Stop();
}

void ScriptRunner::DoSleep(const QStringList& t) {
    // An unreadable duration becomes 1000 ms. It is logged before the check below, so a SLEEP with
    // nothing more to run still appears in the log.
    int32_t ms = IntegerOr(t[1], 1000);
    SystemLog(QtInfoMsg, "Script sleep: %1", ms);
    if (!m_moreToRun) {
        Finish();
        return;
    }
    // The script resumes from the pulse once the thread has been idle for ms;
    // -1 is INFINITE and never resumes.
    uint32_t interval = static_cast<uint32_t>(ms);
    // The interval is only changed when it differs, so repeated SLEEPs of the same length leave
    // the running pulse alone.
    if (m_host.PulseInterval() != interval)
        m_host.ChangePulseInterval(interval);
}

void ScriptRunner::DoJump(const QStringList& t) {
    // Labels map names to statement positions. An unknown name ends the script through Fail, while
    // a found one becomes the next position.
    auto label = m_script.labels.constFind(t[1]);
    if (label == m_script.labels.constEnd()) {
        Fail(QStringLiteral("Invalid jump label (%1)").arg(t[1]));
        return;
    }
    m_script.position = *label;
    SystemLog(QtInfoMsg, "Script logical jump(%1): %2", t[1], m_script.name);
    m_host.RequestStep();
}

// format takes %1 as the variable name, %2 as its value and %3 as the script name.
void ScriptRunner::LogVariable(const char* format, const QString& name, bool declared,
                               int32_t value) {
    // An undeclared variable is left alone and shown as -1.
    SystemLog(QtInfoMsg, QString::fromLatin1(format), name, declared ? value : -1, m_script.name);
}

void ScriptRunner::DoSet(const QStringList& t) {
    // SET only writes a variable that already exists; an unknown name creates nothing, but the
    // statement is still logged and the script continues.
    auto var = m_script.variables.find(t[1]);
    bool declared = var != m_script.variables.end();
    if (declared)
        *var = IntegerOr(t[2], 0);
    LogVariable("Script set(%1=%2): %3", t[1], declared, declared ? *var : 0);
    Continue();
}

void ScriptRunner::DoInc(const QStringList& t) {
    auto var = m_script.variables.find(t[1]);
    bool declared = var != m_script.variables.end();
    // Saturating: a value of 2147483647 stays 2147483647.
    if (declared && *var < kMaxInt)
        ++*var;
    LogVariable("Script increment(%1=%2): %3", t[1], declared, declared ? *var : 0);
    Continue();
}

void ScriptRunner::DoDec(const QStringList& t) {
    auto var = m_script.variables.find(t[1]);
    bool declared = var != m_script.variables.end();
    // Saturating: a value of -2147483648 stays put.
    if (declared && *var > kMinInt)
        --*var;
    LogVariable("Script decrement(%1=%2): %3", t[1], declared, declared ? *var : 0);
    Continue();
}

void ScriptRunner::DoFetch(const QStringList& t) {
    auto pool = m_script.pools.find(t[1]);
    // The pool is checked before the variable, so when both are missing the message names the
    // pool.
    if (pool == m_script.pools.end() || pool->second.Count() <= 0) {
        // Missing, or empty (maximum below minimum): nothing to draw.
        Fail(QStringLiteral("Invalid fetch pool (%1)").arg(t[1]));
        return;
    }
    auto var = m_script.variables.find(t[2]);
    if (var == m_script.variables.end()) {
        Fail(QStringLiteral("Invalid fetch variable (%1)").arg(t[2]));
        return;
    }
    int32_t number = 0;
    pool->second.Draw(number);
    *var = number;
    if (number < 0) {
        Fail(QStringLiteral("Invalid fetch variable (%1)").arg(t[2]));
        return;
    }
    SystemLog(QtInfoMsg, "Script fetch(%1=%2): %3", t[1], number, m_script.name);
    Continue();
}

void ScriptRunner::DoShuffle(const QStringList& t) {
    auto pool = m_script.pools.find(t[1]);
    if (pool == m_script.pools.end()) {
        Fail(QStringLiteral("Invalid shuffle pool (%1)").arg(t[1]));
        return;
    }
    // Only existence is checked here, so an empty pool is shuffled and the script continues.
    pool->second.Shuffle();
    SystemLog(QtInfoMsg, "Script shuffle(%1): %2", t[1], m_script.name);
    Continue();
}

void ScriptRunner::DoRandom(const QStringList& t) {
    int64_t minimum = IntegerOr(t[2], 0);
    int64_t maximum = IntegerOr(t[3], 0);
    // 64-bit arithmetic: the full 32-bit range gives minimum + r, which fits.
    int32_t value = 0;
    // Equal or reversed bounds give 0, not the minimum, so RANDOM v 5 5 stores 0. With bounds 1
    // and 6 the range is 6, and the value is 1 plus ScriptRandom() modulo 6.
    if (maximum > minimum)
        value = static_cast<int32_t>(minimum + ScriptRandom() % (maximum - minimum + 1));
    // The value is computed and logged even for an undeclared variable; only the store is skipped.
    auto var = m_script.variables.find(t[1]);
    bool declared = var != m_script.variables.end();
    if (declared)
        *var = value;
    LogVariable("Script random(%1=%2): %3", t[1], declared, value);
    Continue();
}
