#pragma once
// The two servers the UDP benchmark talks to: the real program, started in
// a private home with its own ports, and a minimal echo server in a child
// process that answers the same way an unknown command is answered.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

uint16_t FreeUdpPort();

// A running program instance; stopped (SIGTERM, then SIGKILL) when destroyed.
// With `screens`, that many 160x120 screens are configured; its home is
// also its script, video and image folder.
class ProgramPeer {
  public:
    ProgramPeer(const std::string& programPath, bool logDebug, int screens = 0);
    ~ProgramPeer();
    // Waits until the command ports answer; false when they never do.
    bool WaitReady(int timeoutMs);
    uint16_t Port() const { return m_portOne; }
    const std::string& Home() const { return m_home; }
    // Lines the program wrote to standard error so far.
    long LogLines() const;
    // The lines of standard error so far that contain `text`.
    std::vector<std::string> LogLinesWith(const std::string& text) const;
    // The file that receives the program's standard error (its log).
    std::string LogPath() const { return m_dir + "/stderr.log"; }
    // The id of the program's thread with that name, or -1.
    pid_t ThreadNamed(const std::string& name) const;

  private:
    std::string m_dir;
    std::string m_home;
    pid_t m_pid = -1;
    uint16_t m_portOne = 0;
};

// Sends one command and returns its reply (empty when none came in time).
std::string AskOnce(uint16_t port, const std::string& line, int timeoutMs = 2000);

// Makes an H.264 MP4 of moving test pictures with gst-launch-1.0; false
// when it cannot be made.
bool MakeClip(const std::string& path, int width, int height, int seconds);

// "[ERR] Invalid command: <datagram>\r\n" for every datagram, from a child process.
class EchoPeer {
  public:
    EchoPeer();
    ~EchoPeer();
    uint16_t Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }

  private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};

// Binds a thread or process (0: the caller) to one processor; false when
// the system refuses.
bool PinToCpu(pid_t tid, int cpu);
