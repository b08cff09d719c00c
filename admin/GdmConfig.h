#pragma once
// GDM's automatic login lives in the [daemon] group of its configuration
// file, which also holds the administrator's other settings: we change only
// our lines there (marker, AutomaticLoginEnable, AutomaticLogin) and keep
// every other line as it was, comments included.

#include <QStringList>

#include "admin/AutoLogin.h"

namespace admin {
// /etc/gdm3/daemon.conf (Debian), or /etc/gdm/custom.conf where only that
// exists; under the system root.
QString GdmConfigPath();

AutoLoginState ReadGdmAutoLogin(const QStringList& lines);

// The file's lines with our setting in its [daemon] group (added when missing).
QStringList EditGdmAutoLogin(QStringList lines, bool enabled, const QString& user);
}  // namespace admin
