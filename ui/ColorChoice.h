#pragma once
// The console's colour and font dialogs: non-native, prepared with the
// first-paint fix, started at the current value. Main thread only.

#include <QColor>
#include <QFont>

class QWidget;

// On OK: saves the dialog's custom colours, stores the chosen colour in
// `colour` and returns true. `withAlpha` offers the alpha channel too.
bool PickColor(QWidget* parent, QColor& colour, bool withAlpha = false);
// On OK: stores the chosen font in `font` and returns true.
bool PickFont(QWidget* parent, QFont& font);
