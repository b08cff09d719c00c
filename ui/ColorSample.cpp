/*
 * Chooses black or white text for a colour from its relative luminance, and draws a labelled
 * swatch with it.
 */
#include "ui/ColorSample.h"

#include <QLabel>
#include <cmath>

namespace {
// One sRGB channel (0..1) in linear light.
double Linear(double channel) {
    // sRGB decoding: values up to 0.04045 are scaled linearly, and a channel of 0.5 becomes about
    // 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
}  // namespace

QColor ContrastColor(const QColor& colour) {
    const double luminance = 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF()) +
                             0.0722 * Linear(colour.blueF());
    // Mid grey #808080 has a luminance of about 0.22, so it gets white text.
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

void ShowColorSample(QLabel* label, const QColor& colour) {
    label->setStyleSheet(QStringLiteral("color: %1; background-color: %2; border-radius: 8px;")
                             .arg(ContrastColor(colour).name(), colour.name()));
    label->setText(colour.name().toUpper());
}
