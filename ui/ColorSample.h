#pragma once
// Colour samples: a label filled with a colour, its name written in the
// colour that reads best on it.

#include <QColor>

class QLabel;

// Black or white, whichever contrasts more with `colour` (relative
// luminance above 0.5 → black).
QColor ContrastColor(const QColor& colour);
// Fills `label` with `colour` and writes its upper-case name on it.
void ShowColorSample(QLabel* label, const QColor& colour);
