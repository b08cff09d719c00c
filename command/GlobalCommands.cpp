// Global commands that need no screen: console requests to the main window,
// program exit, and sending a datagram of one's own.

#include "command/CommandHandlers.h"
#include "command/TaskEngine.h"
#include "inputs/NetworkThread.h"
#include "platform/Log.h"
#include "platform/MainHub.h"

namespace commands {

CommandResult ShowConsole(TaskEngine& engine) {
    SystemLog(QtInfoMsg, "Handling ShowConsole");
    engine.SendReply("[OK] showconsole");
    PostMainWindow(code::ShowConsole);
    return CommandResult::Ok();
}

CommandResult HideConsole(TaskEngine& engine) {
    SystemLog(QtInfoMsg, "Handling HideConsole");
    engine.SendReply("[OK] hideconsole");
    PostMainWindow(code::HideConsole);
    return CommandResult::Ok();
}

CommandResult Destroy(TaskEngine& engine) {
    SystemLog(QtInfoMsg, "Handling Destroy");
    engine.SendReply("[OK] destroy");
    PostMainWindow(code::ForcedExit);
    return CommandResult::Ok();
}

// transmit <address> <port> <message>: the message goes out as one datagram
// from the socket of the command's port (port one when not from UDP).
CommandResult Transmit(TaskEngine& engine) {
    const int count = static_cast<int>(engine.Tokens().size());
    if (count < 2)
        return CommandResult::Error("Missing address, port, and message");
    if (count < 3)
        return CommandResult::Error("Missing port and message");
    if (count < 4)
        return CommandResult::Error("Missing message");
    const QByteArray address = engine.Arg(1);
    const QByteArray portText = engine.Arg(2);
    const QByteArray message = engine.Arg(3);
    int port = 0;
    if (!TaskEngine::ReadInt(portText, port))
        return CommandResult::Error("Invalid transmit port: " + portText);
    // A text that is no dotted IPv4 address would otherwise be "sent"
    // nowhere after an "[OK] " reply.
    if (!IsDottedIPv4(address))
        return CommandResult::Error("Invalid transmit address: " + address);
    SystemLog(QtInfoMsg, "Handling Transmit(Address=%1 Port=%2 Message=%3)", address, port,
              message);
    engine.SendReply("[OK] transmit address=%s port=%d message={%s}", address.constData(), port,
                     message.constData());
    const uint32_t channel =
        (engine.Channel() == 1 || engine.Channel() == 2) ? engine.Channel() : 1;
    TransmitReply(channel, address, static_cast<uint16_t>(port & 0xFFFF), message.constData(),
                  static_cast<size_t>(message.size()));
    return CommandResult::Ok();
}

}  // namespace commands
