#include "pages/PageGrid.h"

#include <QHeaderView>
#include <QTableWidget>

void SetUpPageGrid(QTableWidget* grid, std::span<const int> widths, int rowHeight) {
    grid->setColumnCount(static_cast<int>(widths.size()));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();

    QHeaderView* header = grid->horizontalHeader();
    // The style's minimum section width (about 30 pixels) would widen the
    // narrow columns; the widths are ours.
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < grid->columnCount(); ++c)
        header->resizeSection(c, widths[static_cast<std::size_t>(c)]);
    header->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: #FFD157; border: none;"
                       " border-right: 1px solid #A0A0A0; border-bottom: 1px solid #A0A0A0;"
                       " padding-left: 2px; }"));
    QHeaderView* rows = grid->verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rowHeight);

    QPalette pal = grid->palette();
    pal.setColor(QPalette::Base, kPageGridCellColour);
    grid->setPalette(pal);
}
