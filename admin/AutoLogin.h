#pragma once
// Automatic login through the display manager that the machine runs. We
// keep our own setting apart from anyone else's and mark it as ours:
// - LightDM and SDDM: a drop-in file of ours in their conf.d folder;
// - GDM (no drop-in folder): the [daemon] keys of its configuration file,
//   edited in place (every other line kept) and replaced atomically, with
//   our marker line in front of them.
// A login that someone else configured (no marker of ours) is left alone
// unless the operator switches ours on. No password is ever written: the
// display managers log the user in without one.
//
// All paths lie under the system root (SystemTree.h). Main thread only.

#include <QString>

namespace admin {
enum class DisplayManager { None, LightDM, GDM, SDDM, Unknown };

// The display manager the machine starts: /etc/X11/default-display-manager,
// else the display-manager.service link of systemd.
DisplayManager DetectDisplayManager();
QString DisplayManagerName(DisplayManager dm);  // "LightDM", ...; empty for None

// The file that holds our setting for `dm` (empty for None and Unknown).
QString AutoLoginPath(DisplayManager dm);

struct AutoLoginState {
    bool ours = false;     // our marker is there: the setting is under our control
    bool enabled = false;  // our automatic login is on
    QString user;          // the user of our setting (kept while it is off)
};

// Our setting as the configuration holds it (nothing of ours: ours = false).
AutoLoginState ReadAutoLogin(DisplayManager dm);

// Writes our setting: on or off for `user`. Anything a former setting of
// ours held besides (a stored password) goes. Empty text, or the file and why.
QString WriteAutoLogin(DisplayManager dm, bool enabled, const QString& user);
}  // namespace admin
