/*
 * Turns a stored font description into a usable font and applies it: bad text or sizes fall back
 * to the default, and the font becomes the application font, then goes to each existing widget
 * according to its properties.
 */
#include "ui/AppFont.h"

#include <QApplication>
#include <QWidget>

#include "platform/Log.h"

QFont DefaultApplicationFont() {
    return QFont(QStringLiteral("Segoe UI"), 11);
}

QFont ParseFontDescription(const QString& text) {
    if (text.trimmed().isEmpty())
        return DefaultApplicationFont();
    QFont font;
    if (!font.fromString(text)) {
        SystemLog(QtWarningMsg, "Invalid font description: %1", text);
        return DefaultApplicationFont();
    }
    const double points = font.pointSizeF();
    const bool pixelSized = font.pixelSize() > 0;
    // Point sizes of zero or less or above 144, and pixel sizes above 576 (4 × 144), become the
    // default's point size, while the family and style stay as parsed.
    if (!pixelSized && (points <= 0 || points > kMaxApplicationFontPoints)) {
        SystemLog(QtWarningMsg, "Invalid font size in %1", text);
        font.setPointSizeF(DefaultApplicationFont().pointSizeF());
    } else if (pixelSized && font.pixelSize() > 4 * kMaxApplicationFontPoints) {
        SystemLog(QtWarningMsg, "Invalid font size in %1", text);
        font.setPointSizeF(DefaultApplicationFont().pointSizeF());
    }
    return font;
}

void ApplyApplicationFont(const QFont& font) {
    QApplication::setFont(font);
    const QList<QWidget*> widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        if (w->property("customFont").toBool())
            continue;
        if (w->property("customFace").toBool()) {
            QFont own = w->font();
            // The size is copied in the new font's own unit, pixels or points.
            if (font.pixelSize() > 0)
                own.setPixelSize(font.pixelSize());
            else
                own.setPointSizeF(font.pointSizeF());
            w->setFont(own);
        } else {
            w->setFont(font);
        }
        w->update();
    }
}
