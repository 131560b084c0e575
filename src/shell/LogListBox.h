// The log list of the Start page: one line per step of the latest
// initialisation, each drawn with its tick or cross picture.
#pragma once

#include <QListView>
#include <QStyledItemDelegate>

struct TBitmapSet;
class TLogList;

// Draws an item: background, the picture at (3, 3) with its fuchsia left
// transparent, the text 6 pixels right of the picture (at x 2 without one).
class TLogListDelegate : public QStyledItemDelegate {
  public:
    TLogListDelegate(const TBitmapSet& pictures, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kItemHeight = 19;

  private:
    const TBitmapSet& pictures_;
};

class TLogListBox : public QListView {
    Q_OBJECT
  public:
    TLogListBox(TLogList* items, const TBitmapSet& pictures, QWidget* parent = nullptr);

    // Lays out and paints the lines now, so a step shows while the next one
    // still blocks the window.
    void RepaintNow();
};
