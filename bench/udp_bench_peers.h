#pragma once
// The two servers the UDP benchmark talks to: the real program, started in
// a private home with its own ports, and a minimal echo server in a child
// process that answers the same way an unknown command is answered.

#include <sys/types.h>

#include <cstdint>
#include <string>

uint16_t FreeUdpPort();

// A running program instance; stopped (SIGTERM, then SIGKILL) when destroyed.
class ProgramPeer {
  public:
    ProgramPeer(const std::string& programPath, bool logDebug);
    ~ProgramPeer();
    // Waits until the command ports answer; false when they never do.
    bool WaitReady(int timeoutMs);
    uint16_t Port() const { return m_portOne; }
    // Lines the program wrote to standard error so far.
    long LogLines() const;

  private:
    std::string m_dir;
    pid_t m_pid = -1;
    uint16_t m_portOne = 0;
};

// "[ERR] Invalid command: <datagram>\r\n" for every datagram, from a child process.
class EchoPeer {
  public:
    EchoPeer();
    ~EchoPeer();
    uint16_t Port() const { return m_port; }

  private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};
