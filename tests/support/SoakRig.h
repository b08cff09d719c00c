#pragma once
// Drives the real program the way a kiosk does, over UDP: two screens, each
// with its own sink of a private sound server, playing a mix of files
// (H.264 + AAC, VP8 + Vorbis, picture only, sound only) that are either
// stopped a moment after they start or played to their ends. Reads the
// program's resident memory, open descriptors and threads from /proc, so a
// file that leaves anything behind shows as a count that keeps growing.

#include <QString>
#include <QStringList>
#include <memory>

class ProgramInstance;
class PulseServer;
class UdpClient;

class SoakRig {
  public:
    struct Sample {
        long rssKb = 0;
        int descriptors = 0;
        int threads = 0;
    };

    SoakRig();
    ~SoakRig();

    // Makes the media, starts the sound server and the program. False with
    // the reason when any of it fails.
    bool Start(QString* error);

    // Plays file `round` (of the mix, in turn) on both screens, stops both
    // after `playMs` and waits `gapMs`; nothing waits for the files to open.
    bool PlayStopRound(int round, int playMs = 150, int gapMs = 150);
    // Plays file `round` on both screens and waits until both have ended.
    bool PlayToEndRound(int round);
    // Waits until both screens have closed their files (and a moment more,
    // so that what closing frees is gone).
    bool Settle();

    Sample Measure() const;
    QString Output();  // everything the program logged so far
    int Terminate();         // the program's exit code
    const QStringList& Files() const { return m_files; }

  private:
    QString Status(int screen) const;
    bool BothClosed() const;
    void Send(const QByteArray& line) const;

    std::unique_ptr<PulseServer> m_sound;
    std::unique_ptr<ProgramInstance> m_program;
    std::unique_ptr<UdpClient> m_client;
    QStringList m_files;
};
