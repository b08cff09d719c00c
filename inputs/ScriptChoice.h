#pragma once
// The list of scripts the trigger dialogs choose from: the names of the
// script folder's files (without their extension), one selectable at a time.
// Main thread only.

#include <QString>
#include <QStringList>

class QListWidget;
class QWidget;

namespace triggers {

// The names of the script files in `folder` (the suffixes of
// app::scriptExtensions, in any case), sorted without regard to case.
QStringList ScriptNames(const QString& folder);

// A list `ScriptList` of the script folder's names, at least 400 x 500.
QListWidget* MakeScriptList(QWidget* parent);

// Makes the entry named `name` current and selected, comparing without
// regard to case (an exact match is preferred); false when there is none.
bool SelectScript(QListWidget* list, const QString& name);

// The selected entry's name; empty when none is selected.
QString SelectedScript(const QListWidget* list);

}  // namespace triggers
