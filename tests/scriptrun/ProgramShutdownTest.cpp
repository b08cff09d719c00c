// Shutdown of the real program while a screen's script keeps replying over
// the network and raises events for every engine: the screen engines stop
// after the network thread and the system engine, and must not find them
// gone.

#include <gtest/gtest.h>

#include <QFile>

#include "tests/inputs/UdpClient.h"
#include "tests/support/Program.h"

namespace {

TEST(ProgramShutdown, ScreenScriptsSendingToTheEndDoNotOutliveTheNetworkThread) {
    ProgramInstance::Options options;
    options.screens = 2;
    ProgramInstance program(options);
    UdpClient listener;
    const QByteArray script = QByteArray(":top\n") + "transmit 127.0.0.1 " +
                              QByteArray::number(listener.Port()) +
                              " tick\ntrigger 5\nSLEEP 1\nJUMP top\n";
    QFile file(program.Home() + "/Script/talk.TXT");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(script), script.size());
    file.close();
    ASSERT_TRUE(program.Start(QStringLiteral("System thread starting: Script\n")))
        << program.Output().toStdString();

    UdpClient client;
    for (int screen : {1, 2}) {
        const auto reply = client.Ask(static_cast<uint16_t>(program.PortOne()),
                                      "script talk " + QByteArray::number(screen));
        ASSERT_TRUE(reply) << screen;
    }
    // Both engines are sending before the program is told to end.
    int ticks = 0;
    while (ticks < 6) {
        const auto datagram = listener.Receive(5000);
        ASSERT_TRUE(datagram) << program.Output().toStdString();
        ticks += datagram->data == "tick";
    }

    EXPECT_EQ(program.Terminate(), 0) << program.Output().toStdString();
    const QString out = program.Output();
    for (const char* name : {"Script", "Network", "Application"})
        EXPECT_TRUE(out.contains(QStringLiteral("System thread completed: %1\n").arg(name)))
            << name;
    EXPECT_TRUE(out.contains("is finished"));
    EXPECT_FALSE(out.contains("System thread terminated"));
}

}  // namespace
