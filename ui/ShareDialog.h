#pragma once
// "Network Sharing": the share account's name and password and whether the
// account and the media shares exist. The work is done by
// admin/NetShares.h; the dialog collects the choice and refuses a password
// that sharing cannot start with, saying why.
//
// Main thread only.

#include <QDialog>

#include "admin/NetShares.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class ShareDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 354;
    static constexpr int kHeight = 200;

    ShareDialog(const admin::ShareSettings& settings, QWidget* parent = nullptr);

    admin::ShareSettings Settings() const;
    // How many of the two fields the operator edited (0, 1 or 2).
    int EditedFields() const;
    // The text under the fields, with this machine's name in each share's line.
    static QString CommentText(const QString& computer);
    // The machine's name as the network sees it (at most 15 characters).
    static QString ComputerName();

    void accept() override;

  private:
    QLineEdit* Username = nullptr;
    QLineEdit* Password = nullptr;
    QCheckBox* cb_EnableSharing = nullptr;
    QLabel* Comment = nullptr;
};
