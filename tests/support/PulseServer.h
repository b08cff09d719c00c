#pragma once
// A private PulseAudio server for tests: a unix socket in a temporary
// folder and one null sink per requested (name, description). Clients find
// it through PULSE_SERVER (Environment() for child programs, UseInProcess()
// for code under test in this process).

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PulseServer {
public:
    using Sink = QPair<QString, QString>;  // sink name, description
    explicit PulseServer(const QList<Sink>& sinks);
    ~PulseServer();

    bool Start(int timeoutMs = 10000);
    QString ServerAddress() const { return "unix:" + m_dir.path() + "/pulse.sock"; }
    // Sets PULSE_SERVER for this process (and stops it from spawning others).
    void UseInProcess() const;
    // Ends the server at once (SIGKILL), as a crash or a pulled plug would.
    void Kill();

private:
    QList<Sink> m_sinks;
    QTemporaryDir m_dir;
    QProcess m_process;
};
