/*
 * Drives a soak test of the program: two screens, each playing to its own null sink of a private
 * PulseAudio server, with four cached clips copied into the program's Video folder. Start must
 * succeed before anything else. Rounds send play and stop commands over UDP to PortOne and poll
 * "status" until both screens are idle. Measure reads file descriptor, memory and thread counts
 * from /proc.
 */
#include "SoakRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "support/MediaClips.h"
#include "support/Program.h"
#include "support/PulseServer.h"
#include "tests/inputs/UdpClient.h"

SoakRig::SoakRig() = default;
SoakRig::~SoakRig() = default;

// Brings the sound server up first, because the program gets its address through PULSE_SERVER.
// Clips are copied before the program starts, and a copy already present is kept. Returns false
// with *error set at the first failed step.
bool SoakRig::Start(QString* error) {
    m_sound = std::make_unique<PulseServer>(
        QList<PulseServer::Sink>{{"speakers_a", "SpeakersA"}, {"speakers_b", "SpeakersB"}});
    if (!m_sound->Start()) {
        *error = QStringLiteral("pulseaudio did not come up");
        return false;
    }
    ProgramInstance::Options options;
    options.screens = 2;
    options.env["PULSE_SERVER"] = m_sound->ServerAddress();
    options.audio = QStringList{"speakers_a", "speakers_b"};  // a kiosk with two outputs
    m_program = std::make_unique<ProgramInstance>(options);
    for (const ClipSpec& spec :
         {clips::Red2s(), clips::Purple1s(), clips::Silent1s(), clips::ToneOnly()}) {
        const QString path = clips::Ensure(spec, error);
        if (path.isEmpty())
            return false;
        const QString target = m_program->Home() + "/Video/" + spec.name;
        if (!QFileInfo::exists(target) && !QFile::copy(path, target)) {
            *error = QStringLiteral("cannot copy %1").arg(spec.name);
            return false;
        }
        m_files << spec.name;
    }
    // The trailing newline makes the ready text match only at the end of a line.
    if (!m_program->Start(QStringLiteral("System thread starting: Script\n"))) {
        *error = QStringLiteral("the program did not start: ") + m_program->Output();
        return false;
    }
    m_client = std::make_unique<UdpClient>();
    for (int screen = 1; screen <= 2; ++screen)
        if (Status(screen).isEmpty()) {
            *error = QStringLiteral("screen %1 does not answer").arg(screen);
            return false;
        }
    return true;
}

// Waits up to 2 s for a reply and ignores it.
void SoakRig::Send(const QByteArray& line) const {
    m_client->Ask(static_cast<uint16_t>(m_program->PortOne()), line, 2000);
}

// Returns an empty string when no reply comes within 2 s.
QString SoakRig::Status(int screen) const {
    const auto reply = m_client->Ask(static_cast<uint16_t>(m_program->PortOne()),
                                     "status screen=" + QByteArray::number(screen), 2000);
    return reply ? QString::fromUtf8(reply->data) : QString();
}

// A screen counts as closed when its status shows no file, no next file and a zero time.
bool SoakRig::BothClosed() const {
    for (int screen = 1; screen <= 2; ++screen) {
        const QString s = Status(screen);
        if (!s.contains("FILE={} NEXT={} TIME=00:00:00.00"))
            return false;
    }
    return true;
}

// Cycles through the four files by round number. Returns whether the program is still running
// after the gap.
bool SoakRig::PlayStopRound(int round, int playMs, int gapMs) {
    const QByteArray file = m_files[round % m_files.size()].toUtf8();
    Send("play " + file + " screen=1");
    Send("play " + file + " screen=2");
    m_program->Wait(playMs);
    Send("stop screen=1");
    Send("stop screen=2");
    m_program->Wait(gapMs);
    return m_program->Running();
}

// One timer covers both phases: up to 5 s for both screens to report the file, then until 10 s
// from the start for both to close. Fails early if the program exits.
bool SoakRig::PlayToEndRound(int round) {
    const QString file = m_files[round % m_files.size()];
    Send("play " + file.toUtf8() + " screen=1");
    Send("play " + file.toUtf8() + " screen=2");
    QElapsedTimer t;
    t.start();
    bool started = false;
    while (!started && t.elapsed() < 5000) {
        started = Status(1).contains("FILE={" + file + "}") && Status(2).contains("FILE={" + file + "}");
        if (!started)
            m_program->Wait(20);
    }
    if (!started)
        return false;
    while (!BothClosed()) {
        if (t.elapsed() > 10000 || !m_program->Running())
            return false;
        m_program->Wait(50);
    }
    return true;
}

// Allows up to 10 s for both screens to close, then waits 300 ms more with output still being
// read.
bool SoakRig::Settle() {
    QElapsedTimer t;
    t.start();
    while (!BothClosed()) {
        if (t.elapsed() > 10000)
            return false;
        m_program->Wait(50);
    }
    m_program->Wait(300);
    return true;
}

// Counts entries in /proc/<pid>/fd, and takes VmRSS (in kB) and Threads from /proc/<pid>/status.
// Fields stay at their defaults if the file cannot be read.
SoakRig::Sample SoakRig::Measure() const {
    Sample s;
    const QString proc = QStringLiteral("/proc/%1").arg(m_program->Pid());
    s.descriptors = static_cast<int>(
        QDir(proc + "/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
    QFile status(proc + "/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                s.rssKb = line.mid(6).trimmed().split(' ').first().toLong();
            else if (line.startsWith("Threads:"))
                s.threads = line.mid(8).trimmed().toInt();
        }
    }
    return s;
}

QString SoakRig::Output() {
    return m_program->Output();
}

int SoakRig::Terminate() {
    return m_program->Terminate();
}
