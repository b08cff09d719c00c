#pragma once
// What the AutoRun setup reads and applies, apart from its dialog: the
// start script of kiosk mode, the autostart entry and the automatic login.
//
// Main thread only.

#include <QList>
#include <QString>

#include "admin/AutoLogin.h"

namespace admin {
// The state the dialog is filled from.
struct KioskState {
    bool autorun = false;                                  // our autostart entry exists
    DisplayManager displayManager = DisplayManager::None;  // the machine's display manager
    AutoLoginState login;  // our automatic login (ours = false: not ours)
};

// The operator's choice.
struct KioskChoice {
    QString startScript;  // empty: no start script
    bool autorun = false;
    bool autoLogin = false;
    QString user;
};

// A warning for the operator: a box with this title and text.
struct KioskWarning {
    QString title;
    QString text;
};

// systemWide: the autostart entry for every user (elevated) or the current one.
KioskState ReadKioskState(bool systemWide);

// Saves the start script at once, rewrites or removes the autostart entry,
// and writes our automatic login when it is switched on or was ours when
// `before` was read (someone else's setting is left alone otherwise).
// A failure on one file does not stop the next, except that nothing is
// written for a login whose user does not exist. Each failure is logged
// and returned.
QList<KioskWarning> ApplyKioskChoice(const KioskChoice& choice, const KioskState& before,
                                     const QString& program, bool systemWide);
}  // namespace admin
