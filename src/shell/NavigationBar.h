// The navigation bar on the left of the window: two headers ("Options" above
// "OBD-II"), each opening its column of large buttons; one group is open at a
// time. Every button carries the Tag of the page it shows.
#pragma once

#include <QList>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

class TNavigationBar : public QWidget {
    Q_OBJECT
  public:
    explicit TNavigationBar(QWidget* parent = nullptr);

    // Adds a header with its (closed) column of buttons, below the last one.
    int AddGroup(const QString& objectName, const QString& caption);
    // A 98 x 56 button with the icon above the caption; its Tag is kept in the
    // button's "Tag" property.
    QToolButton* AddButton(int group, const QString& objectName, const QString& caption, int tag,
                           const QIcon& icon);
    void OpenGroup(int group);
    int OpenGroupIndex() const { return open_; }

    QToolButton* Header(int group) const { return groups_[group].header; }
    QList<QToolButton*> Buttons(int group) const { return groups_[group].buttons; }
    // The group a button stands in; -1 for a button of no group.
    int GroupOf(const QToolButton* button) const;

  private:
    struct TGroup {
        QToolButton* header = nullptr;
        QWidget* column = nullptr;
        QVBoxLayout* columnLayout = nullptr;
        QList<QToolButton*> buttons;
    };
    QList<TGroup> groups_;
    QVBoxLayout* layout_ = nullptr;
    int open_ = -1;
};
