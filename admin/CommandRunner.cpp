/*
 * Runs system commands through one process-wide runner that can be swapped. ProcessRunner::Run
 * looks up argv[0] and starts it without a shell. It writes the optional input, closes standard
 * input, and waits up to kLimitMs first for the start and then for the end. It returns the output,
 * the error text and the exit code. LogCommandError turns a failed result into one warning line.
 * Runner creates a ProcessRunner on first use, or again after SetRunner(nullptr).
 */
#include "admin/CommandRunner.h"

#include <QProcess>
#include <QStandardPaths>

#include "platform/Log.h"

namespace {
std::shared_ptr<admin::CommandRunner>& Current() {
    static std::shared_ptr<admin::CommandRunner> runner;  // main thread
    return runner;
}

QString Locate(const QString& program) {
    // The fixed folders are searched only when the PATH lookup finds nothing.
    QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            program, {"/usr/local/sbin", "/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return found;
}
}  // namespace

namespace admin {
CommandResult ProcessRunner::Run(const QStringList& argv, const QByteArray& input) {
    CommandResult result;
    // An empty argv also lands here, giving ": command not found".
    const QString program = argv.isEmpty() ? QString() : Locate(argv.first());
    if (program.isEmpty()) {
        result.error = QStringLiteral("%1: command not found").arg(argv.value(0));
        return result;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(argv.mid(1));
    process.start();
    if (!process.waitForStarted(kLimitMs)) {
        result.error = process.errorString();
        return result;
    }
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel gives the program end-of-input, so one that reads its standard input
    // does not wait until the time limit.
    process.closeWriteChannel();
    // On a timeout the process is killed and given one second to be reaped. exitCode stays -1, so
    // ok() is false.
    if (!process.waitForFinished(kLimitMs)) {
        process.kill();
        process.waitForFinished(1000);
        result.error = QStringLiteral("%1: no answer within %2 ms").arg(argv.first()).arg(kLimitMs);
        return result;
    }
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.error = QString::fromUtf8(process.readAllStandardError());
    // A crash counts as -1 even when Qt reports an exit code of 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

void LogCommandError(const QStringList& argv, const CommandResult& result) {
    // Some tools (net) write their complaint to standard output.
    const QString text = result.error.trimmed().isEmpty() ? result.output : result.error;
    const QString said = text.trimmed().section(QLatin1Char('\n'), 0, 0);
    // The program, and its sub-command where it has one ("net usershare").
    QString command = argv.value(0);
    // For example, {"net","usershare","add",...} logs as "net usershare", while
    // {"setfacl","-R",...} logs as "setfacl".
    if (argv.size() > 1 && !argv[1].startsWith(QLatin1Char('-')))
        command += QLatin1Char(' ') + argv[1];
    // If both streams are empty, nothing is logged.
    if (!said.isEmpty())
        SystemLog(QtWarningMsg, "%1: %2", command, said);
}

CommandRunner& Runner() {
    if (!Current())
        Current() = std::make_shared<ProcessRunner>();
    return *Current();
}

void SetRunner(std::shared_ptr<CommandRunner> runner) {
    Current() = std::move(runner);
}
}  // namespace admin
