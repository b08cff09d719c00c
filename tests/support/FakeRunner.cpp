/*
 * Records each command in calls, then asks the test's rule, then falls back to defaults.
 * FakeRunnerScope installs one shared instance as the process-wide runner for as long as it lives.
 */
#include "support/FakeRunner.h"

namespace {
bool StartsWith(const QStringList& argv, const QStringList& prefix) {
    return argv.mid(0, prefix.size()) == prefix;
}
}  // namespace

admin::CommandResult FakeRunner::Run(const QStringList& argv, const QByteArray& input) {
    calls.append({argv, input});
    if (m_rule) {
        if (std::optional<admin::CommandResult> r = m_rule(argv))
            return *r;
    }
    // As the real tools answer: getent fails for an unknown name, "net
    // usershare info" succeeds without output.
    admin::CommandResult r;
    // Exit code 2 is what getent gives for a key it cannot find. Every other command exits 0 with
    // empty output.
    r.exitCode = StartsWith(argv, {"getent", "passwd"}) ? 2 : 0;
    return r;
}

void FakeRunner::FailWith(const QStringList& prefix, int exitCode) {
    // Rules stack up. The new rule keeps the previous one by value and defers to it when its
    // prefix does not match, so the latest FailWith wins, while SetRule replaces the whole chain.
    Rule previous = m_rule;
    m_rule = [=](const QStringList& argv) -> std::optional<admin::CommandResult> {
        if (StartsWith(argv, prefix)) {
            admin::CommandResult r;
            r.exitCode = exitCode;
            return r;
        }
        return previous ? previous(argv) : std::nullopt;
    };
}

QStringList FakeRunner::Lines() const {
    QStringList lines;
    for (const Call& c : calls) lines << c.argv.join(QStringLiteral(" | "));
    return lines;
}

FakeRunnerScope::FakeRunnerScope() : m_runner(std::make_shared<FakeRunner>()) {
    admin::SetRunner(m_runner);
}

// This sets the runner to null; it does not restore one set before the scope.
FakeRunnerScope::~FakeRunnerScope() {
    admin::SetRunner(nullptr);
}
