/*
 * Runs Qt's non-native colour and font dialogs modally, starting from the passed value and writing
 * back to it only when the user accepts.
 */
#include "ui/ColorChoice.h"

#include <QColorDialog>
#include <QFontDialog>

#include "app/Settings.h"
#include "ui/DialogStyle.h"

bool PickColor(QWidget* parent, QColor& colour, bool withAlpha) {
    QColorDialog dialog(colour, parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setOption(QColorDialog::ShowAlphaChannel, withAlpha);
    PrepareDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Custom colours are saved only when the dialog is accepted.
    SaveCustomColors();
    colour = dialog.selectedColor();
    return true;
}

bool PickFont(QWidget* parent, QFont& font) {
    QFontDialog dialog(font, parent);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setSizeGripEnabled(false);
    PrepareDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font = dialog.selectedFont();
    return true;
}
