/*
 * Creates the console's list tables with one column per label and no rows, and returns them for
 * the caller to fill and lay out.
 */
#include "ui/RowTable.h"

#include <QHeaderView>
#include <QTableWidget>

QTableWidget* MakeRowTable(const char* objectName, const QStringList& columns, QWidget* parent) {
    auto* table = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    table->setObjectName(QLatin1String(objectName));
    table->setHorizontalHeaderLabels(columns);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setHighlightSections(false);
    return table;
}
