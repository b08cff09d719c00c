#pragma once
// The one way worker threads reach the main window: a queued call of its
// handle_PostMessage(uint, quintptr, qintptr) slot. Does nothing while no
// main window is registered.

#include <QObject>
#include <QString>
#include <cstdint>

namespace mainhub {
void SetMainWindow(QObject* window);  // main thread; nullptr unregisters
QObject* MainWindow();
}  // namespace mainhub

// Codes the main window accepts (application range).
namespace code {
constexpr uint32_t StationsReady = 0x8065;
constexpr uint32_t NetworkRestart = 0x8066;  // to the network thread
constexpr uint32_t ShowConsole = 0x8067;
constexpr uint32_t HideConsole = 0x8068;
constexpr uint32_t ToggleConsole = 0x8069;
constexpr uint32_t HomeConsole = 0x806A;
constexpr uint32_t UpdateStop = 0x806B;
constexpr uint32_t ForcedExit = 0x806C;
constexpr uint32_t LogClosed = 0x8071;
constexpr uint32_t Trigger = 0x8195;
constexpr uint32_t ScriptStarted = 0x81F5;
constexpr uint32_t ScriptStopped = 0x81F6;
constexpr uint32_t DriveChanged = 0x81F7;
}  // namespace code

void PostMainWindow(uint32_t code, uintptr_t wParam = 0, intptr_t lParam = 0);

// The removable-drive notice (code::DriveChanged) carries its mount point by
// value: a queued call of the main window's handle_DriveChanged(bool arrived,
// QString mountPoint) slot. Does nothing while no main window is registered.
void PostDriveChanged(bool arrived, const QString& mountPoint);
