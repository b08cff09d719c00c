/*
 * Supplies the script names the trigger dialogs pick from. ScriptNames scans a folder,
 * MakeScriptList fills a new single-selection list from the configured script path, and
 * SelectScript and SelectedScript move one name in and out of that list.
 */
#include "inputs/ScriptChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include "app/Globals.h"
#include "app/Settings.h"

namespace triggers {

QStringList ScriptNames(const QString& folder) {
    QStringList names;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    // Only readable regular files with an accepted suffix are kept, in either case;
    // completeBaseName drops only the last suffix, so "intro.v2.x" yields "intro.v2".
    for (const QFileInfo& file : files)
        if (app::scriptExtensions.contains(file.suffix(), Qt::CaseInsensitive))
            names << file.completeBaseName();
    return names;
}

QListWidget* MakeScriptList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("ScriptList"));
    list->setMinimumSize(400, 500);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->addItems(ScriptNames(app::Config()->scriptPath));
    return list;
}

bool SelectScript(QListWidget* list, const QString& name) {
    QListWidgetItem* found = nullptr;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item->text() == name) {
            found = item;
            break;
        }
        // The first case-insensitive match is remembered, but the search goes on, and an exact
        // match found later replaces it and ends the loop.
        if (!found && item->text().compare(name, Qt::CaseInsensitive) == 0)
            found = item;
    }
    if (!found)
        return false;
    list->setCurrentItem(found);
    list->scrollToItem(found);
    return true;
}

QString SelectedScript(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

}  // namespace triggers
