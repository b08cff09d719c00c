#pragma once
// The six console tabs, created in this order by the main window. Each tab's
// controls come with its own feature; until then it is an empty page. The
// System Control tab lives with the triggers (inputs/SystemControlTab.h).

#include <QWidget>

#include "inputs/SystemControlTab.h"
#include "ui/ScreenSetupTab.h"

#define QV_DECLARE_TAB(Name)                                                                 \
    class Name : public QWidget {                                                            \
      public:                                                                                \
        explicit Name(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(#Name); } \
    };

QV_DECLARE_TAB(tabVideoControl)
QV_DECLARE_TAB(tabOverlayImage)
QV_DECLARE_TAB(tabOverlayText)

#undef QV_DECLARE_TAB

// The Script Editor tab keeps the editor's change counter, which the
// console's Exit asks through.
#include "ui/ScriptEditorTab.h"
