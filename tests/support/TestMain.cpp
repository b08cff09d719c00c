// main() of every test program: a QApplication on the offscreen platform
// (set by ctest; defaulted here for runs by hand), then the test cases.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QApplication>
#include <QByteArray>
#include <cstdlib>

#include "platform/FixedPitchFont.h"
#include "platform/Log.h"

namespace {
// A loopback UDP port this test program holds open until it ends and never
// reads: every log window built here, and every program it starts that does
// not name a target of its own, broadcasts its log there instead of onto
// the network. Tests that look at the broadcast point it at their own socket.
void KeepTheLogBroadcastOnLoopback() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // No loopback port: a target that does not parse keeps the log off the network.
        setenv(logcore::kBroadcastVariable, "none", 1);
        return;
    }
    const QByteArray target = "127.0.0.1:" + QByteArray::number(ntohs(a.sin_port));
    setenv(logcore::kBroadcastVariable, target.constData(), 1);
}
}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QUILVANE_NONINTERACTIVE", "1", 0);
    setenv("QUILVANE_BUILD_DIR", QUILVANE_BUILD_DIR, 0);
    setenv("QUILVANE_SOURCE_DIR", QUILVANE_SOURCE_DIR, 0);
    KeepTheLogBroadcastOnLoopback();
    QApplication app(argc, argv);
    // As the program does before its first window.
    InstallFixedPitchSubstitute();
    // Tests observe DEBUG lines too; the log window tests switch it themselves.
    logcore::SetDebug(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
