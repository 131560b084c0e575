#include "PagesFixture.h"

#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "ChipScript.h"
#include "link/OBD_ComPort.h"
#include "shell/NavigationBar.h"

void PagesTest::TearDown() {
    ShellTest::TearDown();
    sim_.reset();
}

void PagesTest::WriteDescriptions(const QStringList& lines) {
    QFile file(Folder() + QStringLiteral("/dtc-gb.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& line : lines) file.write(line.toLatin1() + "\r\n");
}

TfMain& PagesTest::OpenScripted(TPortScript script) {
    TMainOptions options;
    options.port = QStringLiteral("COM5");
    options.portDevice = [script = std::move(script)] { return std::make_unique<TAnsweringPort>(script); };
    TfMain& w = Open(options);
    PressUpdate();
    return w;
}

TfMain& PagesTest::OpenDemo() {
    DemoMode = true;
    TfMain& w = OpenScripted(ChipScript());
    EXPECT_FALSE(LinkFailed);
    return w;
}

TfMain& PagesTest::OpenOnSimulator(const std::string& scenario, const char* chip) {
    elmsim::Options simOptions;
    simOptions.fast = true;
    simOptions.chip = chip;
    simOptions.scenarioText = scenario;
    sim_ = std::make_unique<elmsim::Simulator>(simOptions);
    std::string error;
    EXPECT_TRUE(sim_->start(&error)) << error;
    // Real I/O: generous waits, which only matter if something goes wrong.
    ExchangeTiming = TExchangeTiming{2000, 20};
    TMainOptions options;
    options.port = QString::fromStdString(sim_->slavePath());
    TfMain& w = Open(options);
    PressUpdate();
    EXPECT_FALSE(LinkFailed);
    return w;
}

void PagesTest::ShowPage(const char* button) {
    auto* b = window_->findChild<QToolButton*>(QLatin1String(button));
    ASSERT_NE(b, nullptr) << button;
    window_->OutlookBar->OpenGroup(window_->OutlookBar->GroupOf(b));
    QTest::mouseClick(b, Qt::LeftButton);
}

QStringList PagesTest::Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

QStringList PagesTest::SentSince(int eventIndex) const {
    QStringList sent;
    const QStringList events = LogEvents();
    for (int i = eventIndex; i < events.size(); ++i)
        if (events[i].startsWith(QStringLiteral(" - S: ")))
            sent << events[i].mid(6);
    return sent;
}
