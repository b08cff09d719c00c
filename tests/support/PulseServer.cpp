/*
 * Runs a PulseAudio server whose socket, home and configuration all live in a temporary folder.
 * Start writes a configuration with an anonymous unix socket and one null sink per Sink, launches
 * the server, and polls until pactl lists the sinks. Kill and the destructor stop the server, and
 * UseInProcess points this process at it.
 */
#include "PulseServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdlib>

PulseServer::PulseServer(const QList<Sink>& sinks) : m_sinks(sinks) {}

// Asks the server to stop, and sends SIGKILL if it has not ended after 3 s.
PulseServer::~PulseServer() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool PulseServer::Start(int timeoutMs) {
    const QString config = m_dir.path() + "/server.pa";
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray text = "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                      m_dir.path().toUtf8() + "/pulse.sock\n";
    for (const Sink& s : m_sinks)
        text += "load-module module-null-sink sink_name=" + s.first.toUtf8() +
                " sink_properties=device.description=" + s.second.toUtf8() + "\n";
    f.write(text);
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME point into the temporary folder, so the server
    // reads no user configuration.
    env.insert("HOME", m_dir.path());
    env.insert("XDG_RUNTIME_DIR", m_dir.path());
    env.insert("XDG_CONFIG_HOME", m_dir.path());
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start("pulseaudio", {"-n", "-F", config, "--daemonize=no", "--exit-idle-time=-1",
                                   "--disallow-exit", "--log-target=stderr"});
    if (!m_process.waitForStarted(5000)) return false;
    QElapsedTimer t;
    t.start();
    // Ready means the socket exists and pactl, through PULSE_SERVER, lists at least as many lines
    // as requested sinks. If the server process ends, Start returns false at once.
    while (t.elapsed() < timeoutMs) {
        if (QFileInfo::exists(m_dir.path() + "/pulse.sock")) {
            QProcess info;
            QProcessEnvironment e = env;
            e.insert("PULSE_SERVER", ServerAddress());
            info.setProcessEnvironment(e);
            info.start("pactl", {"list", "short", "sinks"});
            if (info.waitForFinished(3000) && info.exitCode() == 0 &&
                info.readAllStandardOutput().count('\n') >= m_sinks.size())
                return true;
        }
        if (m_process.state() == QProcess::NotRunning) return false;
        QThread::msleep(50);
    }
    return false;
}

void PulseServer::Kill() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    m_process.waitForFinished(3000);
}

void PulseServer::UseInProcess() const {
    // The last argument 1 replaces any PULSE_SERVER already set.
    setenv("PULSE_SERVER", ServerAddress().toUtf8().constData(), 1);
}
