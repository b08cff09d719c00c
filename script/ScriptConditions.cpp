// COMPARE and WAIT: the two statements that decide where, or whether, the
// script goes on.
#include "platform/Log.h"
#include "script/ScriptRunner.h"

namespace {
// Pairs a COMPARE action keyword with its log format and the test that decides the jump; the test
// gets the variable's value first and the statement's value second.
struct CompareAction {
    const char* name;
    const char* log;
    bool (*jumps)(int32_t var, int32_t value);
};

// DoCompare scans these entries in order and uses the first whose name equals the action token
// exactly; a token matching none fails the statement.
const CompareAction kActions[] = {
    {"JUMPEQ", "Script compare(%1 %2=%3): %4", [](int32_t a, int32_t b) { return a == b; }},
    {"JUMPGT", "Script compare(%1 %2>%3): %4", [](int32_t a, int32_t b) { return a > b; }},
    {"JUMPGTE", "Script compare(%1 %2>=%3): %4", [](int32_t a, int32_t b) { return a >= b; }},
    {"JUMPLT", "Script compare(%1 %2<%3): %4", [](int32_t a, int32_t b) { return a < b; }},
    {"JUMPLTE", "Script compare(%1 %2<=%3): %4", [](int32_t a, int32_t b) { return a <= b; }},
};
}  // namespace

// COMPARE var value action label
void ScriptRunner::DoCompare(const QStringList& t) {
    const QString& varName = t[1];
    const QString& label = t[4];
    // Checked first, so a statement with several bad tokens reports the label. The token is upper
    // case, like the label keys, which AddLabel stores without their ':'.
    auto target = m_script.labels.constFind(label);
    if (target == m_script.labels.constEnd()) {
        Fail(QStringLiteral("Invalid compare jump label (%1)").arg(label));
        return;
    }
    auto var = m_script.variables.constFind(varName);
    // A declared variable holding a negative value is refused, the same as an undeclared one.
    if (var == m_script.variables.constEnd() || *var < 0) {
        Fail(QStringLiteral("Invalid compare variable (%1)").arg(varName));
        return;
    }
    int32_t value = 0;
    if (!scriptload::ReadInteger(t[2], value)) {
        Fail(QStringLiteral("Invalid compare value (%1)").arg(t[2]));
        return;
    }
    for (const CompareAction& action : kActions) {
        if (t[3] != QLatin1String(action.name))
            continue;
        SystemLog(QtInfoMsg, QString::fromLatin1(action.log), varName, *var, value, m_script.name);
        // Example: with X at 5, "COMPARE X 3 JUMPGT DONE" tests 5 > 3, so the script moves to the
        // statement stored for label DONE. With X at 2, it simply goes on.
        if (action.jumps(*var, value)) {
            // Position is the index of the next statement to run, so the labelled statement runs
            // on the queued step.
            m_script.position = *target;
            SystemLog(QtInfoMsg, "Script compare jump(%1): %2", label, m_script.name);
            m_host.RequestStep();
        } else {
            Continue();
        }
        return;
    }
    Fail(QStringLiteral("Invalid compare action (%1)").arg(t[3]));
}

// WAIT kind index
void ScriptRunner::DoWait(const QStringList& t) {
    const QString& indexToken = t[2];
    int32_t index = 0;
    // Any token containing '@' stands for this engine's own number instead of a literal.
    if (indexToken.contains(QLatin1Char('@')))
        index = m_host.EngineNumber();  // the engine's own screen
    else if (!scriptload::ReadInteger(indexToken, index))
        index = 0;
    // Zero doubles as "unreadable", so "WAIT x 0" is refused the same way as a non-number;
    // negative indexes pass.
    if (index == 0) {
        Fail(QStringLiteral("Invalid wait index (%1)").arg(indexToken));
        return;
    }
    int kind = scriptevent::KindOf(t[1]);
    if (kind == scriptevent::None) {
        Fail(QStringLiteral("Invalid wait event (%1)").arg(t[1]));
        return;
    }
    m_waitKind = kind;
    m_waitValue = index;
    SystemLog(QtInfoMsg, "Script wait %1(%2): %3", scriptevent::Name(kind).toLower(), index,
              m_script.name);
    // As the last statement, a wait would lead nowhere, so it is cleared and the script finishes
    // at once.
    if (!m_moreToRun) {
        m_waitKind = scriptevent::None;
        m_waitValue = 0;
        Finish();
    }
    // Otherwise nothing is queued: the matching event resumes the script.
}
