#pragma once
// The six console tabs, created in this order by the main window. Each tab's
// controls come with its own feature; until then it is an empty page. The
// System Control tab lives with the triggers (inputs/SystemControlTab.h).

#include <QWidget>

#include "inputs/SystemControlTab.h"
#include "ui/OverlayImageTab.h"
#include "ui/OverlayTextTab.h"
#include "ui/VideoControlTab.h"

#define QV_DECLARE_TAB(Name)                                                                 \
    class Name : public QWidget {                                                            \
      public:                                                                                \
        explicit Name(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(#Name); } \
    };

QV_DECLARE_TAB(tabScreenSetup)

#undef QV_DECLARE_TAB

// The script editor's page keeps the editor's change counter: 0 while the
// editor holds no unsaved change. GUI thread only.
class tabScriptEditor : public QWidget {
  public:
    explicit tabScriptEditor(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName("tabScriptEditor");
    }
    int ChangeCount() const { return m_changes; }
    void NoteChange() { ++m_changes; }
    void ResetChanges() { m_changes = 0; }

  private:
    int m_changes = 0;
};
