// The tool bar: the info button shows the information window modally over the
// main window; the print button shows the report's preview beside it; every
// picture button has a name.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "ModalCloser.h"
#include "ShellFixture.h"
#include "shell/NavigationBar.h"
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
        TModalCloser closer([&centre](QWidget* window) { centre = window->frameGeometry().center(); },
                            way.close);
        w.FlatSpeedButton3->click();
        ASSERT_TRUE(closer.Seen());
        EXPECT_EQ(closer.Title(), QStringLiteral("Info"));
        EXPECT_FALSE(closer.StillOpenAfterClose());
        EXPECT_FALSE(info.isVisible());
        // Centred on the main window, which has no frame of its own.
        EXPECT_LE((centre - w.frameGeometry().center()).manhattanLength(), 4);
    }
    EXPECT_TRUE(DialogTexts().isEmpty());
    // The status bar and the window name the same web address.
    EXPECT_EQ(info.Label3->text(), w.labWebAddress->text());
}

TEST_F(ShellTest, PrintButtonShowsThePreviewBesideTheMainWindowWhichGoesOnWorking) {
    TfMain& w = Open();
    // Where the preview fits on the screen beside the window.
    w.move(60, 10);
    TfReport report(&w);
    w.btnPrint->click();
    QPrintPreviewDialog* preview = report.PreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Print Preview"));
    EXPECT_EQ(preview->parentWidget(), &w);
    EXPECT_LE((preview->frameGeometry().center() - w.frameGeometry().center()).manhattanLength(), 4);
    // Nothing modal: the navigation still answers while the preview is open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::mouseClick(w.OutlookBar->findChild<QToolButton*>(QStringLiteral("btnCustomer")), Qt::LeftButton);
    EXPECT_EQ(w.ActivePageName(), QStringLiteral("Customer"));
    // Nothing read yet: the empty form.
    EXPECT_TRUE(report.Content().isEmpty());
    EXPECT_TRUE(DialogTexts().isEmpty());
}

TEST_F(ShellTest, MessageBoxesOpenCentredOnTheMainWindow) {
    TfMain& w = Open();
    // Without the test hook the real box comes up, over the window.
    dialogs_.reset();
    QPoint centre;
    TModalCloser closer([&centre](QWidget* box) { centre = box->frameGeometry().center(); });
    w.btnOpen->click();
    ASSERT_TRUE(closer.Seen());
    EXPECT_EQ(closer.Title(), QStringLiteral("OBD-II Torqlyn"));
    EXPECT_LE((centre - w.frameGeometry().center()).manhattanLength(), 4);
}

TEST_F(ShellTest, PictureButtonsHaveATipAndANameForScreenReaders) {
    TfMain& w = Open();
    const std::pair<QToolButton*, const char*> buttons[] = {{w.btnOpen, "Open"},
                                                            {w.btnSave, "Save"},
                                                            {w.btnPrint, "Print"},
                                                            {w.FlatSpeedButton3, "Info"},
                                                            {w.btnApplicationClose, "Close"}};
    for (const auto& [button, name] : buttons) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
        // The tip names the button and, where it has one, its shortcut.
        EXPECT_EQ(button->toolTip(),
                  button == w.btnPrint ? QStringLiteral("Print (Ctrl+P)") : QLatin1String(name));
        EXPECT_EQ(button->accessibleName(), QLatin1String(name));
    }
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
