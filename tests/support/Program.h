#pragma once
// Starts the real program (build/quilvane) headless in a private home and
// runtime directory, with its own ports, and observes it through its
// standard error (every log line), its exit code and UDP.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class UdpClient;

class ProgramInstance {
  public:
    struct Options {
        QStringList args;                    // command-line switches
        QMap<QString, QString> application;  // extra "Application" keys written to the INI
        QString extraIni;                    // raw text appended to the INI (other groups)
        int screens = 0;                     // number of 160x120 screens written to "ScreenSetup"
        QStringList audio;                   // sink name of screen 1, 2, ... (missing: default)
        bool writeIni = true;                // false: start without any INI
        QMap<QString, QString> env;          // extra environment
        // A command the program is started through, the program and its
        // switches appended (e.g. a shell that sets up a network namespace
        // and then execs it, so that Pid() is still the program's).
        QStringList launcher;
    };

    ProgramInstance();
    explicit ProgramInstance(const Options& options);
    ~ProgramInstance();

    // Starts the program and waits until `readyLine` appears on its standard error.
    bool Start(const QString& readyLine = QStringLiteral("System thread starting: Network"),
               int timeoutMs = 20000);
    bool WaitForLine(const QString& text, int timeoutMs = 10000);
    // Keeps reading the program's output for `ms` (a pause that loses nothing).
    void Wait(int ms);
    // Number of log lines containing `text`.
    int CountLines(const QString& text);
    QString Output();  // everything written to standard error so far
    // SIGTERM, then waits; returns the exit code (-1000 when it did not end).
    int Terminate(int timeoutMs = 30000);
    int WaitForExit(int timeoutMs = 30000);
    bool Running() const;
    qint64 Pid() const;

    const QString& Home() const { return m_home; }
    const QString& AppDir() const { return m_appDir; }
    QString IniPath() const { return m_home + "/Quilvane.ini"; }
    int PortOne() const { return m_portOne; }
    int PortTwo() const { return m_portTwo; }
    int MidiPort() const { return m_midiPort; }
    int WebPort() const { return m_webPort; }
    // The program's log broadcast comes to this test's own loopback port
    // (QUILVANE_LOG_BROADCAST), never onto the network: the next datagram,
    // or nothing within the time.
    std::optional<QByteArray> NextBroadcast(int timeoutMs = 3000);
    int LogBroadcastPort() const;

    static QString ProgramPath();
    static int FreeUdpPort();
    static int FreeTcpPort();

  private:
    void WriteIni();
    void Pump();

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_home;
    QString m_appDir;
    QProcess m_process;
    QByteArray m_output;
    int m_portOne = 0;
    int m_portTwo = 0;
    int m_midiPort = 0;
    int m_webPort = 0;
    std::unique_ptr<UdpClient> m_logReceiver;  // receives the log broadcast
};
