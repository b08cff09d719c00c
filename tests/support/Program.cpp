/*
 * Runs the program as a child process with a temporary home, its own INI file, its own ports and a
 * log broadcast port. Construction picks the ports and folders. Start writes the INI, sets the
 * environment, launches the program and waits for a ready line. Pump, Wait, WaitForLine and the
 * other readers collect standard error into m_output, and the destructor scans it for sanitizer
 * reports.
 */
#include "Program.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include "platform/Log.h"
#include "tests/inputs/UdpClient.h"

namespace {
// Binding to port 0 lets the kernel choose a free loopback port. The socket is closed before the
// number is returned.
int FreePort(int type) {
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}
}  // namespace

int ProgramInstance::FreeUdpPort() {
    return FreePort(SOCK_DGRAM);
}
int ProgramInstance::FreeTcpPort() {
    return FreePort(SOCK_STREAM);
}

QString ProgramInstance::ProgramPath() {
    return QStringLiteral(QUILVANE_BUILD_DIR "/quilvane");
}

ProgramInstance::ProgramInstance() : ProgramInstance(Options{}) {}

// Each instance gets its own temporary folder, holding a home with Script, Video and Image folders
// and a run folder that Start uses as XDG_RUNTIME_DIR.
ProgramInstance::ProgramInstance(const Options& options)
    : m_options(options), m_dir(std::make_unique<QTemporaryDir>()) {
    m_home = m_dir->path() + "/home";
    m_appDir = QStringLiteral(QUILVANE_BUILD_DIR);
    QDir().mkpath(m_home);
    QDir().mkpath(m_dir->path() + "/run");
    for (const char* f : {"Script", "Video", "Image"}) QDir().mkpath(m_home + "/" + f);
    m_portOne = FreeUdpPort();
    m_portTwo = FreeUdpPort();
    while (m_portTwo == m_portOne) m_portTwo = FreeUdpPort();
    m_midiPort = FreeUdpPort();
    m_webPort = FreeTcpPort();
    m_logReceiver = std::make_unique<UdpClient>();
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

// Kills a program that is still running, then reports only the first sanitizer marker found. The
// report includes up to 4000 characters from that marker.
ProgramInstance::~ProgramInstance() {
    if (Running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // In sanitizer builds the program reports on its standard error, and a
    // report there fails the test that started it.
    const QString output = Output();
    for (const char* marker : {"WARNING: ThreadSanitizer:", "ERROR: AddressSanitizer:",
                               "ERROR: LeakSanitizer:", "runtime error:"}) {
        const qsizetype at = output.indexOf(QLatin1String(marker));
        if (at >= 0) {
            ADD_FAILURE() << "the program reported: " << output.mid(at, 4000).toStdString();
            break;
        }
    }
}

// Writes the defaults first; keys from Options.application then replace them or add to them. QMap
// keeps keys sorted, so the Application group is written in alphabetical order.
void ProgramInstance::WriteIni() {
    QFile f(IniPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QMap<QString, QString> app;
    app["ScriptPath"] = m_home + "/Script";
    app["VideoPath"] = m_home + "/Video";
    app["ImagePath"] = m_home + "/Image";
    app["ListenOne"] = QString::number(m_portOne);
    app["ListenTwo"] = QString::number(m_portTwo);
    app["MidiPort"] = QString::number(m_midiPort);
    app["MidiAddress"] = "";
    app["WebPort"] = QString::number(m_webPort);
    app["LogDebug"] = "true";
    for (auto it = m_options.application.begin(); it != m_options.application.end(); ++it)
        app[it.key()] = it.value();
    QByteArray text = "[Application]\n";
    for (auto it = app.begin(); it != app.end(); ++it)
        text += it.key().toUtf8() + "=" + it.value().toUtf8() + "\n";
    text += "\n[ScreenSetup]\n";
    // Screens are written as a QSettings-style array with "i\Key" entries and a final "size" key.
    // Each screen is 160 × 120, placed side by side, so screen 2 has Left=160. Only the first
    // audio.size() screens get an Audio entry.
    for (int i = 1; i <= m_options.screens; ++i) {
        QByteArray p = QByteArray::number(i) + "\\";
        text += p + "Name=Screen " + QByteArray::number(i) + "\n";
        text += p + "Left=" + QByteArray::number((i - 1) * 160) + "\n";
        text += p + "Top=0\n" + p + "Width=160\n" + p + "Height=120\n";
        text += p + "Color=#000000\n" + p + "Wipe=true\n";
        if (i <= m_options.audio.size())
            text += p + "Audio=" + m_options.audio[i - 1].toUtf8() + "\n";
    }
    text += "size=" + QByteArray::number(m_options.screens) + "\n\n";
    text += m_options.extraIni.toUtf8();
    f.write(text);
}

// Returns false if the process does not start within 10 s. An empty readyLine returns right after
// the start.
bool ProgramInstance::Start(const QString& readyLine, int timeoutMs) {
    if (m_options.writeIni)
        WriteIni();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_home);
    env.insert("XDG_RUNTIME_DIR", m_dir->path() + "/run");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILVANE_NONINTERACTIVE", "1");
    env.insert(logcore::kBroadcastVariable, QStringLiteral("127.0.0.1:%1").arg(LogBroadcastPort()));
    // Options.env is inserted last, so it can replace any of the variables set above.
    for (auto it = m_options.env.begin(); it != m_options.env.end(); ++it)
        env.insert(it.key(), it.value());
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_home);
    // With a launcher, its first element is the command, and its remaining elements come before
    // the program path and the program's switches.
    if (m_options.launcher.isEmpty()) {
        m_process.start(ProgramPath(), m_options.args);
    } else {
        QStringList args = m_options.launcher.mid(1);
        args << ProgramPath() << m_options.args;
        m_process.start(m_options.launcher.first(), args);
    }
    if (!m_process.waitForStarted(10000))
        return false;
    return readyLine.isEmpty() || WaitForLine(readyLine, timeoutMs);
}

// Waits up to 20 ms for data, then keeps standard error and reads and drops standard output.
void ProgramInstance::Pump() {
    m_process.waitForReadyRead(20);
    m_output += m_process.readAllStandardError();
    m_process.readAllStandardOutput();
}

// Searches all output collected so far, so text printed before the call also matches. Once the
// process has ended, a last read is checked and the loop ends.
bool ProgramInstance::WaitForLine(const QString& text, int timeoutMs) {
    QByteArray needle = text.toUtf8();
    QElapsedTimer t;
    t.start();
    while (true) {
        m_output += m_process.readAllStandardError();
        if (m_output.contains(needle))
            return true;
        if (t.elapsed() > timeoutMs)
            return false;
        if (m_process.state() == QProcess::NotRunning) {
            m_output += m_process.readAllStandardError();
            return m_output.contains(needle);
        }
        Pump();
    }
}

void ProgramInstance::Wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && Running()) Pump();
    m_output += m_process.readAllStandardError();
}

// Counts occurrences of the text in all output so far; a line holding it twice counts twice.
int ProgramInstance::CountLines(const QString& text) {
    m_output += m_process.readAllStandardError();
    return static_cast<int>(m_output.count(text.toUtf8()));
}

QString ProgramInstance::Output() {
    m_output += m_process.readAllStandardError();
    return QString::fromUtf8(m_output);
}

int ProgramInstance::LogBroadcastPort() const {
    return m_logReceiver->Port();
}

std::optional<QByteArray> ProgramInstance::NextBroadcast(int timeoutMs) {
    const std::optional<Datagram> d = m_logReceiver->Receive(timeoutMs);
    if (!d)
        return std::nullopt;
    return d->data;
}

bool ProgramInstance::Running() const {
    return m_process.state() != QProcess::NotRunning;
}
qint64 ProgramInstance::Pid() const {
    return m_process.processId();
}

// Returns -1000 if the program is still running at the timeout, -2000 if it did not exit normally,
// and its exit code otherwise.
int ProgramInstance::WaitForExit(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (Running() && t.elapsed() < timeoutMs) Pump();
    m_output += m_process.readAllStandardError();
    if (Running())
        return -1000;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2000;
}

// Sends SIGTERM by pid only while the program runs, then waits as WaitForExit does.
int ProgramInstance::Terminate(int timeoutMs) {
    if (Running())
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    return WaitForExit(timeoutMs);
}
