// The life of the shares: start-up, the dialog, moved folders, exit.

#include "admin/NetShares.h"

#include <QSettings>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/Log.h"

namespace admin {
// The checks run in order and the first problem found is returned; an empty text means the
// password is acceptable.
QString NetShares::PasswordProblem(const QString& password) {
    if (password.isEmpty())
        return QStringLiteral("The password is empty.");
    if (password == QLatin1String(kDefaultPassword))
        return QStringLiteral("The password is the published default \"%1\": anyone could use it.")
            .arg(QLatin1String(kDefaultPassword));
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r')))
        return QStringLiteral("The password contains a line break.");
    return {};
}

// Without a settings object, m_settings keeps its earlier values. Otherwise each missing key takes
// the default given here.
void NetShares::Load(bool allowed) {
    m_allowed = allowed;
    if (QSettings* s = app::settings) {
        s->beginGroup("NetShare");
        m_settings.user = s->value("Username", QStringLiteral("Quilshare")).toString();
        m_settings.password =
            s->value("Password", QString::fromLatin1(kDefaultPassword)).toString();
        m_settings.enable = s->value("Enable", false).toBool();
        s->endGroup();
    }
}

void NetShares::Save() const {
    QSettings* s = app::settings;
    if (!s)
        return;
    s->beginGroup("NetShare");
    s->setValue("Username", m_settings.user);
    s->setValue("Password", m_settings.password);
    s->setValue("Enable", m_settings.enable);
    s->endGroup();
    // The flush runs after the group is closed, so the values reach the file now.
    FlushSettings(*s);
}

void NetShares::Start() {
    // Start does nothing when sharing is not allowed, is switched off, or the password fails the
    // check.
    if (!m_allowed || !m_settings.enable)
        return;
    if (const QString why = PasswordProblem(m_settings.password); !why.isEmpty()) {
        SystemLog(QtWarningMsg, "Network sharing stays off: %1", why);
        return;
    }
    CreateAccount();
    // Refresh deletes every existing share and creates all three again.
    Refresh();
}

void NetShares::Accept(const ShareSettings& next, int edited) {
    if (!m_allowed)
        return;
    // A bad password rejects the whole change before anything is touched, so m_settings stays as
    // it was.
    if (next.enable && !PasswordProblem(next.password).isEmpty()) {
        SystemLog(QtWarningMsg, "Network sharing stays off: %1", PasswordProblem(next.password));
        return;
    }
    if (!next.enable) {
        // Switching off removes shares and account here, and zeroing edited skips the account
        // rework below.
        edited = 0;
        RemoveAll();
    }
    if (m_account && edited > 0) {
        const QString user = m_accountUser;
        // The comparison is between the account that exists now and the new user name.
        const bool renamed = user != next.user;
        for (int i = 0; i < kShares; ++i) {
            const Share share = static_cast<Share>(i);
            // A share names its user: a new name needs new shares; for a new
            // password only the folder's entry goes with the old account.
            if (Shared(share) && renamed)
                DeleteShare(share);
            else if (Shared(share))
                RevokeFolder(m_shares[share].folder, user);
        }
        // The account goes after its folder entries or shares, which still name it.
        DeleteAccount();
    }
    m_settings = next;
    Save();
    if (!m_settings.enable)
        return;
    // Shares that survived, after a password-only change, have their folders granted to the new
    // account. If a grant fails, the share keeps its old user.
    if (!m_account && CreateAccount()) {
        for (ShareState& s : m_shares) {
            if (s.shared && GrantFolder(s.folder, m_accountUser))
                s.user = m_accountUser;
        }
    }
    // This creates each share that is missing, including those just deleted because of a rename.
    for (int i = 0; i < kShares; ++i) {
        if (!Shared(static_cast<Share>(i)))
            CreateShare(static_cast<Share>(i));
    }
}

void NetShares::Refresh() {
    if (!m_allowed || !m_settings.enable)
        return;
    for (int i = 0; i < kShares; ++i) {
        if (Shared(static_cast<Share>(i)))
            DeleteShare(static_cast<Share>(i));
    }
    // Shares are recreated from the configured folders, so a moved folder is picked up here.
    for (int i = 0; i < kShares; ++i) CreateShare(static_cast<Share>(i));
}

void NetShares::RemoveAll() {
    for (int i = 0; i < kShares; ++i) {
        if (Shared(static_cast<Share>(i)))
            DeleteShare(static_cast<Share>(i));
    }
    // The account is deleted only after every share is gone.
    if (m_account)
        DeleteAccount();
}
}  // namespace admin
