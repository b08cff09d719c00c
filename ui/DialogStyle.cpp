/*
 * Fills a dialog's background with the configured dialog colour before first paint, unless in
 * clean mode or with no valid colour.
 */
#include "ui/DialogStyle.h"

#include <QPalette>
#include <QWidget>

#include "app/Globals.h"

void PrepareDialog(QWidget* dialog) {
    if (!dialog || app::cleanMode || !app::dialogBackground.isValid())
        return;
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, app::dialogBackground);
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
}
