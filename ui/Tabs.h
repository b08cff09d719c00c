#pragma once
// The six console tabs, created in this order by the main window. Each tab's
// controls come with its own feature; until then it is an empty page. The
// System Control tab lives with the triggers (inputs/SystemControlTab.h),
// the Script Editor tab in ui/ScriptEditorTab.h.

#include <QWidget>

#include "inputs/SystemControlTab.h"
#include "ui/ScriptEditorTab.h"

#define QV_DECLARE_TAB(Name)                                                                 \
    class Name : public QWidget {                                                            \
      public:                                                                                \
        explicit Name(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(#Name); } \
    };

QV_DECLARE_TAB(tabVideoControl)
QV_DECLARE_TAB(tabOverlayImage)
QV_DECLARE_TAB(tabOverlayText)
QV_DECLARE_TAB(tabScreenSetup)

#undef QV_DECLARE_TAB
