// Where secondary windows open: beside their owner where the screen has room,
// else centred on it, never off the screen's free area.
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(PlaceBeside, TakesTheRightSideThenTheLeftThenCentresOnTheOwner) {
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    // Just under a third, so that owner and window fit side by side with some pixels left for
    // window frames. On a screen 800 wide this is 800 / 3 - 10 = 256.
    const int third = area.width() / 3 - 10;
    enum class TSide { Right, Left, Centre };
    struct Case {
        const char* where;
        int ownerLeft;
        int ownerWidth;
        TSide side;
    };
    // With a width of 800 and no frames, the owner covers 0 to 255 (room on the right), 534 to 789
    // (10 free on the right, 534 on the left), or 128 to 639 (160 and 128 free, both less than the
    // 256 needed).
    const Case cases[] = {
        {"room on the right", area.left(), third, TSide::Right},
        {"room on the left only", area.right() + 1 - third - 10, third, TSide::Left},
        {"no room on either side", area.left() + third / 2, 2 * third, TSide::Centre},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QWidget owner;
        owner.setGeometry(c.ownerLeft, area.top() + 10, c.ownerWidth, area.height() / 2);
        owner.show();
        QWidget window;
        window.resize(third, area.height() / 3);
        window.show();
        PlaceBeside(&window, &owner);
        const QRect placed = window.frameGeometry();
        const QRect beside = owner.frameGeometry();
        switch (c.side) {
            case TSide::Right:
                // QRect::right() is the last column inside the rectangle, so windows that touch
                // without overlapping differ by one.
                EXPECT_EQ(placed.left(), beside.right() + 1);
                break;
            case TSide::Left:
                EXPECT_EQ(placed.right(), beside.left() - 1);
                break;
            case TSide::Centre:
                // Halving odd sizes rounds, so the centres may be a pixel or so apart.
                EXPECT_LE((placed.center() - beside.center()).manhattanLength(), 2);
                break;
        }
        if (c.side != TSide::Centre) {
            EXPECT_EQ(placed.top(), beside.top());
        }
        EXPECT_TRUE(area.contains(placed)) << "on the screen";
    }
}

TEST(PlaceBeside, AWindowWiderThanEitherSideIsMadeNarrowerDownToItsNarrowest) {
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // A quarter of the screen free on the right, less on the left.
    owner.setGeometry(area.left() + area.width() / 8, area.top(), area.width() * 5 / 8, area.height() / 2);
    owner.show();
    // Both edges are inclusive, so their difference is the number of free columns: at a width of
    // 800 without frames, 799 - 599 = 200. The two limits tried are then 180, which allows
    // shrinking, and 220, which does not.
    const int rightRoom = area.right() - owner.frameGeometry().right();
    for (const int narrowest : {rightRoom - 20, rightRoom + 20}) {
        SCOPED_TRACE(narrowest);
        QWidget window;
        window.resize(area.width() / 2, area.height() / 3);
        window.show();
        PlaceBeside(&window, &owner, narrowest);
        if (narrowest <= rightRoom) {
            EXPECT_EQ(window.frameGeometry().left(), owner.frameGeometry().right() + 1);
            // The window shrinks only as far as needed and fills the room up to the screen's edge,
            // instead of going down to its narrowest width.
            EXPECT_EQ(window.frameGeometry().right(), area.right());
        } else {
            EXPECT_EQ(window.width(), area.width() / 2) << "not narrower than it may be";
            EXPECT_LE((window.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
                      2);
        }
    }
}

TEST(PlaceBeside, AWindowTallerThanTheScreenIsMadeToFit) {
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(area.left(), area.top(), area.width() / 3, area.height() / 2);
    owner.show();
    QWidget window;
    // Only the height is too large. The width fits to the right of the owner, so the window must
    // still be placed there after it was made lower.
    window.resize(area.width() / 3, area.height() * 2);
    window.show();
    PlaceBeside(&window, &owner);
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    EXPECT_EQ(window.frameGeometry().left(), owner.frameGeometry().right() + 1);
}

}  // namespace
