// The window over the test car, initialised and showing the sensor data page,
// with the waits the polling tests need: events are processed until a
// condition holds or a generous deadline passes.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "ShellFixture.h"
#include "TestCar.h"

class TSensorDataPage;

template <class F>
bool WaitUntil(F done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class SensorPageTest : public ShellTest {
  protected:
    void TearDown() override;

    // Opens the window over the car, runs "Update" and shows the page through
    // the navigation bar.
    TSensorDataPage& OpenPage();
    void ClickNavigation(const char* buttonName);
    // "Read", and the wait until the first cycle has been shown.
    void StartPolling();
    int Counter() const;
    // Waits until the counter has risen by cycles from what it shows now.
    bool WaitCycles(int cycles, int ms = 10000);
    bool WaitStopped();

    TTestCar car_;
    TSensorDataPage* page_ = nullptr;
};
