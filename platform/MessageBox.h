#pragma once
// Operator message boxes. In non-interactive mode (QUILVANE_NONINTERACTIVE=1,
// used by tests and unattended runs without an operator) a box is not shown:
// its title and text go to standard error and the default answer is taken.

#include <QMessageBox>
#include <QString>

bool NonInteractive();

int ShowMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                   QMessageBox::StandardButton defaultButton = QMessageBox::Ok,
                   QWidget* parent = nullptr);

// The last box asked for in this process (title and text), for tests.
QString LastMessageBoxTitle();
QString LastMessageBoxText();
