#pragma once
// The console's look for pictures of its windows, as at start-up: the Fusion
// style with the program's style sheet and the dialog background the sheet
// names. The application's style, sheet, font and dialog background come
// back when it goes.

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

#include "app/Globals.h"
#include "app/Startup.h"

class ConsoleStyle {
  public:
    ConsoleStyle()
        : m_savedStyle(QApplication::style()->name()), m_savedFont(QApplication::font()) {
        QFile qss(QStringLiteral(":/style/Quilvane.qss"));
        m_loaded = qss.open(QIODevice::ReadOnly);
        const QString sheet = QString::fromUtf8(qss.readAll());
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        qApp->setStyleSheet(sheet);
        app::dialogBackground = DialogBackgroundFromStyleSheet(sheet);
    }
    ~ConsoleStyle() {
        app::dialogBackground = QColor();
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStyleFactory::create(m_savedStyle));
        QApplication::setFont(m_savedFont);
    }
    ConsoleStyle(const ConsoleStyle&) = delete;
    ConsoleStyle& operator=(const ConsoleStyle&) = delete;

    // False when the style sheet could not be read.
    bool Loaded() const { return m_loaded; }

  private:
    QString m_savedStyle;
    QFont m_savedFont;
    bool m_loaded = false;
};
