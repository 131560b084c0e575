/*
 * Sets up the code lists and fills their memos. The delegate hands each row's text to
 * PaintPictureItem with the shared cross picture, and SetUpDtcList installs it on a list.
 */
#include "pages/DtcListDelegate.h"

#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>

#include "j1979/TroubleCodes.h"
#include "pages/PageTexts.h"
#include "widgets/PictureItem.h"

// Only a reference to the picture is kept, so the pixmap must outlive the delegate.
TDtcListDelegate::TDtcListDelegate(const QPixmap& cross, QObject* parent)
    : QStyledItemDelegate(parent), cross_(cross) {}

void TDtcListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    PaintPictureItem(*painter, option, index.data(Qt::DisplayRole).toString(), &cross_, kDefaultTextX);
}

QSize TDtcListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
}

void SetUpDtcList(QListWidget* list, const QPixmap& cross) {
    // The view does not own its delegate; the list as parent deletes it.
    list->setItemDelegate(new TDtcListDelegate(cross, list));
    // Holds because sizeHint gives each row the same height.
    list->setUniformItemSizes(true);
    // Items added later are put in order too, so insertion order is lost.
    list->setSortingEnabled(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
}

void DescribeCode(const QString& code, QPlainTextEdit* memo) {
    memo->clear();
    const QStringList descriptions = TroubleCodeDescriptions(code);
    // An empty memo would read as if nothing had been looked up.
    if (descriptions.isEmpty())
        memo->appendPlainText(strNoDescription);
    for (const QString& line : descriptions) memo->appendPlainText(line);
}
