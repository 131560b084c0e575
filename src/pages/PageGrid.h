// The read-only grids of the diagnostic pages (freeze frame values, O2
// sensors, monitor tests): yellow column heads of fixed widths, grey cells of
// one row height, whole rows chosen one at a time.
#pragma once

#include <QColor>
#include <span>

class QTableWidget;

inline const QColor kPageGridCellColour(0xF0, 0xF0, 0xF0);

// Sets the column count to widths.size() and each column to its width.
void SetUpPageGrid(QTableWidget* grid, std::span<const int> widths, int rowHeight);
