/*
 * Reads the kiosk state and applies the operator's choice in a fixed order. It saves the start
 * script, writes or removes the autostart entry, then handles the automatic login. Each problem is
 * both logged and collected as a warning for the dialog. ApplyLogin takes ownership and the
 * display manager from the `before` snapshot; it does not detect them again.
 */
#include "admin/KioskSetup.h"

#include "admin/Autostart.h"
#include "admin/SystemTree.h"
#include "app/Settings.h"
#include "platform/Log.h"

namespace {
const QString kDenied = QStringLiteral("File Access Denied");

void Warn(QList<admin::KioskWarning>& warnings, const QString& title, const QString& text) {
    // The log gets one line, while the dialog text keeps its line breaks.
    SystemLog(QtWarningMsg, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    warnings.append({title, text});
}

void ApplyLogin(const admin::KioskChoice& choice, const admin::KioskState& before,
                QList<admin::KioskWarning>& warnings) {
    using admin::DisplayManager;
    // Switching on always writes, even over another setting. Switching off writes only if the
    // setting was ours.
    if (!choice.autoLogin && !before.login.ours)
        return;  // someone else's login (or none): not ours to change
    const DisplayManager dm = before.displayManager;
    // The display manager comes from `before`, as read when the dialog was filled.
    if (dm == DisplayManager::None || dm == DisplayManager::Unknown) {
        Warn(warnings, QStringLiteral("No Display Manager"),
             QStringLiteral("No supported display manager (LightDM, GDM or SDDM) was found.\n"
                            "The automatic login is unchanged."));
        return;
    }
    // The user is checked only when switching on. Switching off is written even for an unknown or
    // empty user.
    if (choice.autoLogin && !admin::UserExists(choice.user)) {
        Warn(warnings, QStringLiteral("Unknown User"),
             QStringLiteral("The user \"%1\" does not exist on this machine.\n"
                            "The automatic login is unchanged.")
                 .arg(choice.user));
        return;
    }
    const QString why = admin::WriteAutoLogin(dm, choice.autoLogin, choice.user);
    if (!why.isEmpty())
        Warn(warnings, kDenied,
             QStringLiteral("Unable to update the automatic login.\n%1").arg(why));
}
}  // namespace

namespace admin {
KioskState ReadKioskState(bool systemWide) {
    KioskState state;
    state.autorun = AutostartPresent(systemWide);
    state.displayManager = DetectDisplayManager();
    state.login = ReadAutoLogin(state.displayManager);
    return state;
}

QList<KioskWarning> ApplyKioskChoice(const KioskChoice& choice, const KioskState& before,
                                     const QString& program, bool systemWide) {
    QList<KioskWarning> warnings;
    // The start script is saved before anything else, whatever later steps do.
    app::EditConfig([&](AppSettings& c) { c.startScript = choice.startScript; });
    SaveSettings(false);  // logs its own warning when the file cannot be written
    // A failure here is only recorded; the login step below still runs.
    const QString why =
        choice.autorun ? EnableAutostart(program, systemWide) : DisableAutostart(systemWide);
    if (!why.isEmpty())
        Warn(warnings, kDenied,
             QStringLiteral("Unable to update the autostart entry.\n%1").arg(why));
    ApplyLogin(choice, before, warnings);
    return warnings;
}
}  // namespace admin
