#pragma once
// Single-instance guard: a per-user lock file held with flock() for the
// whole run, in $XDG_RUNTIME_DIR (else /tmp, named with the user id).

#include <QString>

class InstanceLock {
  public:
    enum class Result { Acquired, AlreadyRunning, Failed };
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result Acquire();
    void Release();
    static QString LockPath();

  private:
    int m_fd = -1;  // owner: main thread
};
