#pragma once
// Every system file that the administration features read or write lies
// under one root ("/" in the program). Tests point it at a temporary tree,
// so that autostart entries, display-manager configuration and the account
// table they look at are their own.
//
// Main thread only: set before the first use, never while a dialog is open.

#include <QString>

namespace admin {
// The root under which system paths are looked up ("/" unless set).
QString Root();
void SetRoot(const QString& root);

// `absolute` ("/etc/...") under the root.
QString SystemPath(const QString& absolute);

// The current user's configuration folder ($XDG_CONFIG_HOME, else
// $HOME/.config), under the root.
QString UserConfigDir();

// Whether a local account of that name exists: the account table under the
// root, and with the real root also the system's name service.
bool UserExists(const QString& name);
}  // namespace admin
