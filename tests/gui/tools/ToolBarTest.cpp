// The tool bar's print and info buttons: each shows its form modally over the
// main window and returns when it is closed.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "ModalCloser.h"
#include "ShellFixture.h"
#include "tools/Info.h"
#include "tools/Report.h"

namespace {

struct TCloseWay {
    const char* name;
    std::function<void(QWidget*)> close;
};

const TCloseWay kInfoCloseWays[] = {
    {"OK",
     [](QWidget* w) {
         QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("dxButton1")), Qt::LeftButton);
     }},
    {"close box", [](QWidget* w) { w->close(); }},
    {"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
};

TEST_F(ShellTest, InfoButtonShowsTheInformationWindowOverTheMainWindow) {
    TfMain& w = Open();
    TfInfo info(&w);
    for (const TCloseWay& way : kInfoCloseWays) {
        SCOPED_TRACE(way.name);
        QPoint centre;
        TModalCloser closer([&centre](QWidget* window) { centre = window->geometry().center(); }, way.close);
        w.FlatSpeedButton3->click();
        ASSERT_TRUE(closer.Seen());
        EXPECT_EQ(closer.Title(), QStringLiteral("Info"));
        EXPECT_FALSE(closer.StillOpenAfterClose());
        EXPECT_FALSE(info.isVisible());
        // Centred on the main window, give or take its frame.
        EXPECT_LE((centre - w.geometry().center()).manhattanLength(), 40);
    }
    EXPECT_TRUE(DialogTexts().isEmpty());
    // The status bar and the window name the same web address.
    EXPECT_EQ(info.Label3->text(), w.labWebAddress->text());
}

TEST_F(ShellTest, PrintButtonShowsThePreviewOverTheMainWindow) {
    TfMain& w = Open();
    TfReport report(&w);
    QWidget* parent = nullptr;
    TModalCloser closer([&parent](QWidget* window) { parent = window->parentWidget(); });
    w.btnPrint->click();
    ASSERT_TRUE(closer.Seen());
    EXPECT_EQ(closer.Title(), QStringLiteral("Print Preview"));
    EXPECT_EQ(parent, &w);
    EXPECT_TRUE(DialogTexts().isEmpty());
}

TEST_F(ShellTest, WithoutTheirFormsTheButtonsShowAnErrorAndTheWindowGoesOn) {
    TfMain& w = Open();
    ASSERT_EQ(fInfo, nullptr);
    ASSERT_EQ(fReport, nullptr);
    for (QToolButton* button : {w.FlatSpeedButton3, w.btnPrint}) {
        TModalCloser closer;
        button->click();
        EXPECT_FALSE(closer.Seen()) << button->objectName().toStdString();
    }
    ASSERT_EQ(dialogs_->Dialogs().size(), 2);
    for (const TRecordedDialog& d : dialogs_->Dialogs()) EXPECT_EQ(d.kind, TMsgKind::Error);
    EXPECT_TRUE(w.isVisible());
}

}  // namespace
