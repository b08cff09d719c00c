#pragma once
// A console whose program folder holds a copy of the help collection built
// with the program (Quilvane.qch and Quilvane.qhc), and whose user data
// folder is private to the test.

#include <QHelpEngine>
#include <QUrl>

#include "UiFixture.h"
#include "ui/HelpWindow.h"

class HelpTest : public UiTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    QString ProgramDir() const { return Dir("program"); }
    QString DataDir() const;  // where the data folder's collection goes
    // Copies the build's file with `suffix` ("qch", "qhc") into `folder`.
    void CopyBuilt(const QString& suffix, const QString& folder);
    // Makes `folder` unwritable even for root (immutable attribute; mode
    // 0555 otherwise). False when neither works here.
    bool LockFolder(const QString& folder);
    // Opens help at `page` as the help key does and waits for the window.
    HelpWindow* OpenHelp(const QString& page);
    // Waits until the contents tree is filled and shows `page` as current.
    bool WaitSelected(HelpWindow* help, const QString& page);
    static QString CurrentContentsPath(HelpWindow* help);

    QStringList m_locked;  // folders to unlock at tear-down
    QByteArray m_xdgData;  // XDG_DATA_HOME before the test
};
