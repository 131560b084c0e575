// Tests of the status lamp: its properties, blinking and what it paints.
#include "widgets/TVandrelLed.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives a TVandrelLed through its setters and checks the result in its properties, in ShownColor
// and in the pixels of a grabbed picture. Colours are told apart by exact value, so the tests use
// distinct ones for on, off and outline. The blink tests share a fixture with a short period and
// let the event loop run until a colour appears or enough ticks have passed. The repaint tests
// show the lamp and count its paint events, which separates painting at once from painting
// scheduled for later.
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kBlack(0, 0, 0);
const QColor kStatusBarPen(160, 150, 131);

// Generous: the blink tests run with a 5 ms period, this only bounds a hang.
constexpr int kWaitMs = 5000;

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
  public:
    // The filter only observes the widget and does not own it. In the tests the counter is
    // declared after the lamp, so it is destroyed first, and Qt drops the filter with it.
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        // False passes the event on, so the lamp still paints while it is being counted.
        return false;
    }
};

// Grabbing renders the widget directly, so the lamp need not be shown and no event loop has to
// run.
QImage Picture(TVandrelLed& led) {
    return led.grab().toImage();
}

// Looks the timer up by object name and gives null if there is none. The tests use the result
// unchecked, even before Blink is first set, so the lamp must own a timer of this name from the
// start.
QTimer* BlinkTimer(TVandrelLed& led) {
    return led.findChild<QTimer*>(QStringLiteral("BlinkTimer"));
}

bool WaitForShown(TVandrelLed& led, const QColor& colour) {
    // qWaitFor processes events between its checks, which is what lets the blink timer fire. It
    // returns at once if the colour is already shown, and false after kWaitMs.
    return QTest::qWaitFor([&] { return led.ShownColor() == colour; }, kWaitMs);
}

// The lamp as the status bar sets it up.
void SetUpAsStatusBarLed(TVandrelLed& led) {
    led.resize(17, 9);
    led.SetLedStyle(TVandrelLed::TLedStyle::Rectangle);
    led.SetLedOnColor(kLime);
    led.SetLedOffColor(kGreen);
    led.SetInterval(200);
    led.SetBlink(false);
    // Has to come after the colour writes: a new colour is only stored until the next LedOn write,
    // so the lamp would otherwise stay red.
    led.SetLedOn(false);
    led.SetPenWidth(1);
    led.SetPenColor(kStatusBarPen);
}

TEST(TVandrelLed, PropertiesHaveTheirDefaultsAndGoThroughTheMetaObject) {
    struct Case {
        const char* name;
        QVariant byDefault;
        QVariant written;
    };
    // Each written value differs from its default, so a write that was ignored would be noticed.
    // All rows share one lamp, so a later row also shows that earlier writes left its default
    // alone.
    const Case cases[] = {
        {"Interval", 500, 40},
        {"LedOnColor", kLime, QColor(Qt::yellow)},
        {"LedOffColor", kRed, QColor(Qt::blue)},
        {"Blink", false, true},
        {"LedOn", false, true},
        {"LedStyle", QVariant::fromValue(TVandrelLed::TLedStyle::Ellipse),
         QVariant::fromValue(TVandrelLed::TLedStyle::Rectangle)},
        {"PenWidth", 1, 4},
        {"PenColor", kBlack, QColor(Qt::white)},
    };
    TVandrelLed led;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(led.property(c.name), c.byDefault);
        EXPECT_TRUE(led.setProperty(c.name, c.written));
        EXPECT_EQ(led.property(c.name), c.written);
    }
    EXPECT_EQ(led.size(), QSize(10, 10));
}

TEST(TVandrelLed, NewLampIsARedEllipseWithABlackThinOutline) {
    TVandrelLed led;
    const QImage image = Picture(led);
    ASSERT_EQ(image.size(), QSize(10, 10));
    // The background depends on the palette, so it is taken from a corner. It must differ from the
    // fill and the outline, or the corner check below would prove nothing.
    const QColor background = image.pixelColor(0, 0);
    EXPECT_NE(background, kRed);
    EXPECT_NE(background, kBlack);
    EXPECT_EQ(image.pixelColor(9, 9), background) << "an ellipse leaves the corners free";
    EXPECT_EQ(image.pixelColor(5, 5), kRed);
    EXPECT_EQ(image.pixelColor(1, 5), kRed) << "the outline is one pixel wide";
    // The middle of each side carries the outline.
    EXPECT_EQ(image.pixelColor(0, 5), kBlack);
    EXPECT_EQ(image.pixelColor(9, 5), kBlack);
    EXPECT_EQ(image.pixelColor(5, 0), kBlack);
    EXPECT_EQ(image.pixelColor(5, 9), kBlack);
}

TEST(TVandrelLed, StatusBarLampFillsItsWholeAreaAndFollowsLedOn) {
    TVandrelLed led;
    SetUpAsStatusBarLed(led);
    QImage image = Picture(led);
    ASSERT_EQ(image.size(), QSize(17, 9));
    for (const QPoint corner : {QPoint(0, 0), QPoint(16, 0), QPoint(0, 8), QPoint(16, 8)}) {
        EXPECT_EQ(image.pixelColor(corner), kStatusBarPen) << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(image.pixelColor(1, 1), kGreen);
    EXPECT_EQ(image.pixelColor(15, 7), kGreen);

    led.SetLedOn(true);
    image = Picture(led);
    EXPECT_EQ(image.pixelColor(8, 4), kLime);
    EXPECT_EQ(image.pixelColor(0, 4), kStatusBarPen);

    led.SetLedOn(false);
    EXPECT_EQ(Picture(led).pixelColor(8, 4), kGreen);
}

TEST(TVandrelLed, WideOutlineIsInsetByHalfThePenWidth) {
    TVandrelLed led;
    SetUpAsStatusBarLed(led);
    led.SetPenWidth(3);
    const QImage image = Picture(led);
    // Rectangle from (1, 1) to (16, 8) with a 3-pixel outline centred on its edge:
    // the outline reaches the control's border and the fill starts at 3.
    for (const QPoint p :
         {QPoint(0, 0), QPoint(2, 2), QPoint(16, 8), QPoint(14, 6), QPoint(8, 0), QPoint(0, 4)}) {
        EXPECT_EQ(image.pixelColor(p), kStatusBarPen) << p.x() << "," << p.y();
    }
    // The 3-pixel outline takes columns 0 to 2 and 14 to 16 and rows 0 to 2 and 6 to 8 of the 17
    // by 9 area, which leaves columns 3 to 13 and rows 3 to 5 for the fill.
    for (const QPoint p : {QPoint(3, 3), QPoint(13, 5), QPoint(8, 4)}) {
        EXPECT_EQ(image.pixelColor(p), kGreen) << p.x() << "," << p.y();
    }
}

TEST(TVandrelLed, ColourWritesTakeEffectOnlyWithTheNextLedOnWrite) {
    TVandrelLed led;
    led.SetLedOn(true);
    led.SetLedOnColor(Qt::yellow);
    EXPECT_EQ(led.ShownColor(), kLime);
    EXPECT_EQ(Picture(led).pixelColor(5, 5), kLime);
    // LedOn is already true here, yet the write must still pick up the new colour. A setter that
    // returned early on an unchanged value would break this.
    led.SetLedOn(true);
    EXPECT_EQ(Picture(led).pixelColor(5, 5), QColor(Qt::yellow));

    // Off colour the same way; a new lamp shows red whatever its off colour is.
    TVandrelLed fresh;
    fresh.SetLedOffColor(kGreen);
    EXPECT_EQ(fresh.ShownColor(), kRed);
    fresh.SetLedOn(false);
    EXPECT_EQ(fresh.ShownColor(), kGreen);
}

class TBlinkingLed : public ::testing::Test {
  protected:
    void SetUp() override {
        led.SetLedOnColor(kLime);
        led.SetLedOffColor(kGreen);
        // Short enough for many phases to pass within kWaitMs. Blink stays off here, so each test
        // chooses its own order of LedOn and Blink.
        led.SetInterval(5);
    }
    TVandrelLed led;
};

TEST_F(TBlinkingLed, AlternatesBetweenOnAndOffColourWhileOn) {
    led.SetLedOn(true);
    led.SetBlink(true);
    ASSERT_TRUE(WaitForShown(led, kGreen));
    // No timer event is handled between the wait and the grab, so the phase cannot change in
    // between.
    EXPECT_EQ(Picture(led).pixelColor(5, 5), kGreen);
    ASSERT_TRUE(WaitForShown(led, kLime));
    EXPECT_EQ(Picture(led).pixelColor(5, 5), kLime);
    ASSERT_TRUE(WaitForShown(led, kGreen));
    EXPECT_TRUE(led.LedOn()) << "blinking never changes the LedOn property";
}

TEST_F(TBlinkingLed, StoppingInTheOffPhaseRestoresTheOnColourAtOnce) {
    led.SetLedOn(true);
    led.SetBlink(true);
    ASSERT_TRUE(WaitForShown(led, kGreen));
    led.SetBlink(false);
    // Checked without running the event loop: once the timer has stopped, no later tick could
    // bring the on colour back.
    EXPECT_EQ(led.ShownColor(), kLime);
    EXPECT_FALSE(BlinkTimer(led)->isActive());
    EXPECT_FALSE(led.Blink());
}

TEST_F(TBlinkingLed, LampThatIsOffStaysInTheOffColourWhileTicking) {
    led.SetLedOn(false);
    led.SetBlink(true);
    // Waiting for ticks rather than for time proves that the timer runs although the colour stays
    // the same.
    QSignalSpy ticks(BlinkTimer(led), &QTimer::timeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 3; }, kWaitMs));
    EXPECT_EQ(led.ShownColor(), kGreen);

    // Switched on while Blink is set, it starts blinking.
    led.SetLedOn(true);
    EXPECT_EQ(led.ShownColor(), kLime);
    EXPECT_TRUE(WaitForShown(led, kGreen));
}

TEST_F(TBlinkingLed, SwitchingOffWhileBlinkingShowsTheOffColour) {
    led.SetLedOn(true);
    led.SetBlink(true);
    ASSERT_TRUE(WaitForShown(led, kGreen));
    // Makes sure the on colour is showing before the switch, so the off colour found at the end is
    // not just left over from a blink phase.
    ASSERT_TRUE(WaitForShown(led, kLime));
    led.SetLedOn(false);
    // Created after the switch, so it counts only ticks that came while the lamp was off.
    QSignalSpy ticks(BlinkTimer(led), &QTimer::timeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 3; }, kWaitMs));
    EXPECT_EQ(led.ShownColor(), kGreen);
}

TEST_F(TBlinkingLed, IntervalRestartsARunningBlinkAndIsOnlyStoredOtherwise) {
    led.SetInterval(300);
    EXPECT_FALSE(BlinkTimer(led)->isActive()) << "no blink until Blink is set";

    led.SetBlink(true);
    EXPECT_TRUE(BlinkTimer(led)->isActive());
    EXPECT_EQ(BlinkTimer(led)->interval(), 300);

    led.SetInterval(7);
    EXPECT_TRUE(BlinkTimer(led)->isActive());
    EXPECT_EQ(BlinkTimer(led)->interval(), 7);

    // Setting Blink again replaces the running timer instead of adding one.
    led.SetBlink(true);
    EXPECT_EQ(led.findChildren<QTimer*>().size(), 1);
    EXPECT_TRUE(BlinkTimer(led)->isActive());

    led.SetBlink(false);
    led.SetInterval(9);
    EXPECT_FALSE(BlinkTimer(led)->isActive());
    EXPECT_EQ(led.Interval(), 9);
}

TEST_F(TBlinkingLed, NonPositiveIntervalStillBlinks) {
    // The property keeps the number as written, 0 or -20, while the timer must still run and show
    // both colours. Blink is cleared at the end of each round so that the next one starts its own
    // blink.
    for (const int interval : {0, -20}) {
        SCOPED_TRACE(interval);
        led.SetInterval(interval);
        EXPECT_EQ(led.Interval(), interval);
        led.SetLedOn(true);
        led.SetBlink(true);
        EXPECT_TRUE(BlinkTimer(led)->isActive());
        EXPECT_TRUE(WaitForShown(led, kGreen));
        EXPECT_TRUE(WaitForShown(led, kLime));
        led.SetBlink(false);
    }
}

TEST(TVandrelLed, LookWritesRepaintAtOnceOnlyWhenTheValueChanges) {
    struct Case {
        const char* name;
        std::function<void(TVandrelLed&)> writeSame;
        std::function<void(TVandrelLed&)> writeOther;
    };
    // The first write of each row repeats the default of a new lamp (ellipse, width 1, black), so
    // it has to change along with that default.
    const Case cases[] = {
        {"LedStyle", [](TVandrelLed& l) { l.SetLedStyle(TVandrelLed::TLedStyle::Ellipse); },
         [](TVandrelLed& l) { l.SetLedStyle(TVandrelLed::TLedStyle::Rectangle); }},
        {"PenWidth", [](TVandrelLed& l) { l.SetPenWidth(1); }, [](TVandrelLed& l) { l.SetPenWidth(2); }},
        {"PenColor", [](TVandrelLed& l) { l.SetPenColor(Qt::black); },
         [](TVandrelLed& l) { l.SetPenColor(Qt::white); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVandrelLed led;
        led.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&led));
        TPaintCounter paints(&led);
        // Paints still pending from showing the window are handled first, so they are not counted
        // against the writes below.
        QCoreApplication::processEvents();
        const int before = paints.count;

        c.writeSame(led);
        // Delivers any repaint that was merely scheduled, so an unneeded update would be counted
        // as well as an immediate one.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(paints.count, before);

        c.writeOther(led);
        // No events are processed after the write, so only a synchronous repaint can have raised
        // the count. That needs a visible lamp, since Qt does not repaint a hidden widget.
        EXPECT_GT(paints.count, before) << "painted without a round through the event loop";
    }
}

TEST(TVandrelLed, LedOnWriteSchedulesARepaint) {
    TVandrelLed led;
    led.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&led));
    TPaintCounter paints(&led);
    QCoreApplication::processEvents();
    const int before = paints.count;
    led.SetLedOn(true);
    // Unlike the look properties, LedOn may paint later, so the event loop is given time to
    // deliver the repaint.
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > before; }, kWaitMs));
}

}  // namespace
