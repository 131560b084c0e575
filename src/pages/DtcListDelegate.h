// Draws the items of the trouble code lists (stored, pending, freeze frame):
// every code with the red cross in front of it, on rows of 19 pixels; and
// fills the description memo beside such a list.
#pragma once

#include <QStyledItemDelegate>

class QListWidget;
class QPixmap;
class QPlainTextEdit;

class TDtcListDelegate : public QStyledItemDelegate {
  public:
    // cross: the picture set's "BMP_ERROR", read at each paint, so a picture
    // loaded after the list was made is drawn too.
    TDtcListDelegate(const QPixmap& cross, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kItemHeight = 19;
    // Where the text starts when the picture is missing: as if it were the
    // usual 15 pixels wide, so codes stay in one column.
    static constexpr int kDefaultTextX = 21;

  private:
    const QPixmap& cross_;
};

// A list as the trouble code pages use it: owner-drawn by TDtcListDelegate,
// kept sorted by the codes' text, without a border.
void SetUpDtcList(QListWidget* list, const QPixmap& cross);

// Every description of code, one a line, in place of what the memo held; the
// notice strNoDescription when the description file has none for it.
void DescribeCode(const QString& code, QPlainTextEdit* memo);
