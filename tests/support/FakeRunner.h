#pragma once
// A command runner for tests: records every command (argument vector and
// standard input) instead of running it, and answers from a rule that the
// test sets. Without one, nothing exists yet ("getent passwd" fails, "net
// usershare info" prints nothing, as the real tools answer) and every other
// command succeeds.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

#include "admin/CommandRunner.h"

class FakeRunner : public admin::CommandRunner {
  public:
    struct Call {
        QStringList argv;
        QByteArray input;
    };
    using Rule = std::function<std::optional<admin::CommandResult>(const QStringList& argv)>;

    admin::CommandResult Run(const QStringList& argv, const QByteArray& input = {}) override;

    // A rule asked first; returning nothing falls back to the defaults.
    void SetRule(Rule rule) { m_rule = std::move(rule); }
    // Every command whose argument vector begins with `prefix` ends with `exitCode`.
    void FailWith(const QStringList& prefix, int exitCode);

    QList<Call> calls;
    // The argument vectors only, each joined with " | " between arguments.
    QStringList Lines() const;

  private:
    Rule m_rule;
};

// Installs a fresh FakeRunner as the process-wide runner while it lives.
class FakeRunnerScope {
  public:
    FakeRunnerScope();
    ~FakeRunnerScope();
    FakeRunner& operator*() const { return *m_runner; }
    FakeRunner* operator->() const { return m_runner.get(); }

  private:
    std::shared_ptr<FakeRunner> m_runner;
};
