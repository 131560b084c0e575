#include "shell/NavigationBar.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/Dialogs.h"

TNavigationBar::TNavigationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OutlookBar"));
    setFixedWidth(108);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(160, 150, 131));
    setPalette(pal);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

int TNavigationBar::AddGroup(const QString& objectName, const QString& caption) {
    TGroup group;
    group.header = new QToolButton(this);
    group.header->setObjectName(objectName);
    group.header->setText(caption);
    group.header->setFixedHeight(20);
    group.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group.column = new QWidget(this);
    group.columnLayout = new QVBoxLayout(group.column);
    group.columnLayout->setContentsMargins(5, 4, 5, 4);
    group.columnLayout->setSpacing(2);
    group.columnLayout->addStretch();
    group.column->hide();
    layout_->addWidget(group.header);
    layout_->addWidget(group.column, 1);
    const int index = static_cast<int>(groups_.size());
    connect(group.header, &QToolButton::clicked, this,
            [this, index] { RunAction([&] { OpenGroup(index); }); });
    groups_.append(group);
    return index;
}

QToolButton* TNavigationBar::AddButton(int group, const QString& objectName, const QString& caption, int tag,
                                       const QIcon& icon) {
    TGroup& g = groups_[group];
    auto* button = new QToolButton(g.column);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setProperty("Tag", tag);
    button->setIcon(icon);
    button->setIconSize({32, 32});
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedSize(98, 56);
    // Before the stretch, so the column stays packed at its top.
    g.columnLayout->insertWidget(static_cast<int>(g.buttons.size()), button);
    g.buttons.append(button);
    return button;
}

void TNavigationBar::OpenGroup(int group) {
    // The old column goes before the new one shows: with both shown at once the
    // bar's minimum height would grow the window, which never shrinks back.
    for (int i = 0; i < groups_.size(); ++i)
        if (i != group)
            groups_[i].column->hide();
    if (group >= 0 && group < groups_.size())
        groups_[group].column->show();
    open_ = group;
}

int TNavigationBar::GroupOf(const QToolButton* button) const {
    for (int i = 0; i < groups_.size(); ++i)
        if (groups_[i].buttons.contains(button))
            return i;
    return -1;
}
