/*
 * Opens the window over a scripted car and works the sensor page through its buttons, as a user
 * would. OpenPage sets page_, which the polling helpers dereference, so it or the test itself must
 * set it before they run. Progress is judged by the counter shown on the page, and the waits
 * process events until it has moved.
 */
#include "SensorPageFixture.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "j1979/SensorThread.h"
#include "pages/LcdReadout.h"
#include "pages/SensorDataPage.h"
#include "support/AnsweringPort.h"

void SensorPageTest::TearDown() {
    // A request held on the line would keep the window's close waiting.
    car_.Release();
    ShellTest::TearDown();
}

TSensorDataPage& SensorPageTest::OpenPage() {
    TMainOptions options;
    options.port = QStringLiteral("COM5");
    options.portDevice = [this] { return std::make_unique<TAnsweringPort>(car_.Script()); };
    TfMain& w = Open(options);
    PressUpdate();
    ClickNavigation("btnSensorData");
    page_ = w.SensorDataPage;
    EXPECT_EQ(w.Notebook->currentWidget(), page_);
    return *page_;
}

void SensorPageTest::ClickNavigation(const char* buttonName) {
    auto* button = window_->findChild<QToolButton*>(QLatin1String(buttonName));
    ASSERT_NE(button, nullptr) << buttonName;
    button->click();
}

void SensorPageTest::StartPolling() {
    // Taken before the click, so that a cycle shown early still counts as a rise.
    const int before = Counter();
    page_->btnSensorsRead->click();
    ASSERT_TRUE(page_->SensorThread->Running());
    ASSERT_TRUE(WaitUntil([&] { return Counter() > before; }));
}

int SensorPageTest::Counter() const {
    return page_->labCounter->Text().toInt();
}

bool SensorPageTest::WaitCycles(int cycles, int ms) {
    const int target = Counter() + cycles;
    return WaitUntil([&] { return Counter() >= target; }, ms);
}

bool SensorPageTest::WaitStopped() {
    return WaitUntil([&] { return !page_->SensorThread->Running(); });
}
