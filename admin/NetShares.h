#pragma once
// Network media sharing: a local account for network users and the three
// media folders published as Samba usershares ("Script", "Video", "Image").
// Every system change runs through the command runner (CommandRunner.h).
//
// The account is made so that it cannot log in: no home, a shell that
// refuses, no system password; only Samba knows its password. A share can
// be written by that account only: the usershare's access list names it
// alone, and each folder gets an access entry for it (also inherited by new
// files), removed again with the share.
//
// This object tracks what this run created (the four flags); an account or
// share that someone else made is never changed or deleted. One that an
// earlier run of ours left behind (recognised by its comment) is taken over.
//
// Main thread only; every field belongs to it.

#include <QString>
#include <array>

namespace admin {
struct ShareSettings {
    QString user = QStringLiteral("Quilshare");
    QString password = QStringLiteral("marigold");
    bool enable = false;
};

class NetShares {
  public:
    enum Share { Script = 0, Video = 1, Image = 2 };
    static constexpr int kShares = 3;
    static constexpr const char* kDefaultPassword = "marigold";

    // Why sharing cannot start with this password (the published default,
    // empty, or a line break); empty when it can.
    static QString PasswordProblem(const QString& password);
    // The share's name ("Script", "Video", "Image").
    static QString ShareName(Share share);

    // Reads group "NetShare" of the configuration. `allowed`: the program
    // runs elevated; without it nothing is ever created.
    void Load(bool allowed);
    // At start-up: with sharing enabled, the account and the shares.
    void Start();
    // The dialog was accepted with `next`; `edited` of its two fields were
    // edited. Saves `next` to group "NetShare".
    void Accept(const ShareSettings& next, int edited);
    // The folders may have moved: each share is made anew (sharing enabled only).
    void Refresh();
    // At exit: this run's shares, then its account.
    void RemoveAll();

    const ShareSettings& Settings() const { return m_settings; }
    bool Allowed() const { return m_allowed; }
    bool AccountCreated() const { return m_account; }
    bool Shared(Share share) const { return m_shares[share].shared; }
    QString SharedFolder(Share share) const { return m_shares[share].folder; }

    // The single operations (also used by the steps above).
    bool CreateAccount();
    void DeleteAccount();
    bool CreateShare(Share share);
    void DeleteShare(Share share);

  private:
    struct ShareState {
        bool shared = false;  // created by this run
        QString folder;       // the folder it publishes
        QString user;         // whose access entry the folder holds
    };
    QString FolderOf(Share share) const;
    bool TakeOverAccount();
    bool GrantFolder(const QString& folder, const QString& user);
    void RevokeFolder(const QString& folder, const QString& user);
    void Save() const;

    ShareSettings m_settings;
    QString m_accountUser;  // the name the account was created under
    std::array<ShareState, kShares> m_shares;
    bool m_account = false;  // the account was created (or taken over) by this run
    bool m_allowed = false;  // elevated: sharing may change the system
};
}  // namespace admin
