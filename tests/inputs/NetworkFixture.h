/*
 * Sets up a NetworkThread on three free loopback ports for each test and puts everything back
 * afterwards. SetUp saves the settings and points the two command ports and the MIDI port at fresh
 * ports. It also clears the multicast address and the allow list, then publishes the new thread
 * through app::networkThread. TearDown undoes these steps in reverse, and tests call StartAndWait,
 * or Start directly when they wait for a different ready line.
 */
#pragma once
// In-process fixture: a real NetworkThread on free loopback ports, set up
// as start-up would (settings, the process-wide pointer), with the log
// captured by the program's log window.

#include <gtest/gtest.h>

#include <memory>

#include "app/Globals.h"
#include "app/Settings.h"
#include "inputs/NetworkThread.h"
#include "tests/command/LogLines.h"
#include "tests/command/QtPrinters.h"
#include "tests/inputs/UdpClient.h"
#include "tests/support/Program.h"

class NetworkThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = *app::Config();
        app::EditConfig([&](AppSettings& c) {
            c.listenOne = portOne;
            c.listenTwo = portTwo;
            c.midiPort = midiPort;
            c.midiAddress.clear();
        });
        app::SetAllowList({});
        thread = std::make_unique<NetworkThread>();
        app::networkThread = thread.get();
    }
    void TearDown() override {
        if (thread->IsRunning())
            thread->Stop(5000);
        // The thread is stopped first, with a 5000 ms limit, and the process-wide pointer is
        // cleared before the object is destroyed.
        app::networkThread = nullptr;
        thread.reset();
        app::SetAllowList({});
        app::SetConfig(saved);
    }
    bool StartAndWait() {
        // The MIDI line is logged last of the three openings, so once it appears every socket has
        // been attempted.
        return thread->Start() && log.WaitUntil([&] {
            return log.CountContaining("Connecting MIDI network port") > 0;
        });
    }
    static uint16_t FreePort() { return static_cast<uint16_t>(ProgramInstance::FreeUdpPort()); }
    static QByteArray Invalid(const QByteArray& text) {
        return "[ERR] Invalid command: " + text + "\r\n";
    }

    LogLines log;
    UdpClient client;
    const uint16_t portOne = FreePort();
    const uint16_t portTwo = FreePort();
    const uint16_t midiPort = FreePort();
    std::unique_ptr<NetworkThread> thread;
    AppSettings saved;
};
