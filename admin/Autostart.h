#pragma once
// Kiosk autorun: an XDG autostart entry that starts the program with
// -kiosk when a desktop session begins. Per user in the user's
// configuration folder; for every user in /etc/xdg/autostart when the
// program runs elevated. All paths lie under the system root (SystemTree.h).
//
// Main thread only.

#include <QString>

namespace admin {
// The entry's file name, the same in both places (a user's file of that
// name shadows the system one).
inline constexpr const char* kAutostartName = "quilvane-kiosk.desktop";

// Where the entry lives: system-wide or for the current user.
QString AutostartPath(bool systemWide);

// The Exec value that starts `program` with -kiosk, quoted as the Desktop
// Entry rules ask (double quotes around a path with blanks or reserved
// characters, backslash escapes inside, "%" doubled).
QString AutostartExec(const QString& program);

// Whether the entry exists (whether or not a desktop hid it).
bool AutostartPresent(bool systemWide);

// Writes the entry for `program` anew (exactly one, enabled) and removes a
// hiding copy of the current user that would keep it from starting.
// Returns an empty text or the reason with the file.
QString EnableAutostart(const QString& program, bool systemWide);

// Removes the entry; a user's hiding copy is left alone.
QString DisableAutostart(bool systemWide);
}  // namespace admin
