#pragma once
// Every system command of the administration features runs through one
// runner: an argument vector (never a shell, so no name or password is
// ever parsed as shell text), an optional standard input (how a password
// reaches a command: never on its command line, where every process could
// read it), and a time limit. Tests replace the runner to see exactly which
// commands would run.
//
// Main thread only (the runner is process-wide and swapped by tests).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace admin {
struct CommandResult {
    int exitCode = -1;  // the command's exit status; -1 when it did not start or end
    QString output;     // standard output
    QString error;      // standard error, or why the command did not run
    bool ok() const { return exitCode == 0; }
};

class CommandRunner {
  public:
    virtual ~CommandRunner() = default;
    // argv[0] is the program; `input` is written to its standard input.
    virtual CommandResult Run(const QStringList& argv, const QByteArray& input = {}) = 0;
};

// Runs commands as processes (programs looked up in PATH and the sbin folders).
class ProcessRunner : public CommandRunner {
  public:
    static constexpr int kLimitMs = 20000;  // a command that takes longer is killed
    CommandResult Run(const QStringList& argv, const QByteArray& input = {}) override;
};

// Logs at WARN what a failed command said on standard error (its first
// line, or of standard output), so that the operator sees why.
void LogCommandError(const QStringList& argv, const CommandResult& result);

// The process-wide runner (a ProcessRunner unless replaced).
CommandRunner& Runner();
// Replaces it; null puts the ProcessRunner back.
void SetRunner(std::shared_ptr<CommandRunner> runner);
}  // namespace admin
