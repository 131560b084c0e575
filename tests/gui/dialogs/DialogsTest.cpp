// Tests of the dialogs module: texts, captions and buttons of the boxes, the
// test hook, the real boxes under the offscreen platform, and the action wrapper.
#include "widgets/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Upper limit for waiting on the event loop. The wait ends as soon as its condition holds, so the
// full five seconds are spent only by a failing test.
constexpr int kWaitMs = 5000;

// The program title is shared by all tests of the process, and some compare captions with it or
// expect its initial value. Restoring it in the destructor also covers a test that leaves early
// through a failed ASSERT.
struct TTitleGuard {
    TTitleGuard() : saved(ProgramTitle()) {}
    ~TTitleGuard() { SetProgramTitle(saved); }
    QString saved;
};

// The rule under test compares character codes instead of looking for punctuation: a full stop
// (46) is added only when the last character's code is above 46. So "!" (33) stays as it is, while
// "?" (63) becomes "?.". An empty text has no last character and stays empty.
TEST(StandardErrorText, AddsAFullStopUnlessTheLastCharacterSortsAtOrBelowIt) {
    struct Case {
        QString message;
        QString shown;
    };
    const Case cases[] = {
        {"abc", "abc."},
        {"abc.", "abc."},
        {"abc!", "abc!"},
        {"abc?", "abc?."},
        {"", ""},
        {"abc ", "abc "},
        {"abc,", "abc,"},
        {"abc-", "abc-"},   // 45, just below
        {"abc/", "abc/."},  // 47, just above
        {"abc)", "abc)"},
        {"abc\"", "abc\""},
        {"Wert 5", "Wert 5."},
        {"abc:", "abc:."},
        {"abc\r\n", "abc\r\n"},
        {"Tür zu: ü", "Tür zu: ü."},
        {"COM1 could not be opened!", "COM1 could not be opened!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StandardErrorText(c.message), c.shown) << c.message.toStdString();
    }
}

TEST(DialogHook, RecordsEachBoxWithItsCaptionAndButtonsAndAnswersIt) {
    struct Case {
        TMsgKind kind;
        QString caption;
    };
    const Case cases[] = {
        {TMsgKind::Warning, "Warnung"},    {TMsgKind::Information, "Information"},
        {TMsgKind::Error, "Fehler"},       {TMsgKind::Confirmation, "Bestätigung"},
        {TMsgKind::Plain, ProgramTitle()},
    };
    // One scripted answer for five boxes: the later ones are answered with their default button.
    // The answers do not matter here, only what was recorded.
    TDialogRecorder recorder({TMsgButton::No});
    for (const Case& c : cases) {
        MessageDlg("Text of the box", c.kind, {TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel});
    }
    // This has to be an ASSERT, because the loop below uses the index of the recorded box for the
    // cases too and would read past their end if there were more boxes than cases.
    ASSERT_EQ(recorder.Dialogs().size(), std::size(cases));
    for (qsizetype i = 0; i < recorder.Dialogs().size(); ++i) {
        const TRecordedDialog& d = recorder.Dialogs()[i];
        EXPECT_EQ(d.kind, cases[i].kind);
        EXPECT_EQ(d.caption, cases[i].caption);
        EXPECT_EQ(d.text, "Text of the box");
        EXPECT_EQ(d.buttons, (QList<TMsgButton>{TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel}));
    }
}

// The two scripted answers serve the first two boxes. From the third on, the default decides: Yes
// for Yes/No/Cancel, Ok for Yes/Ok although Yes is listed first, and No for No/Cancel.
TEST(DialogHook, AnswersInScriptOrderThenWithTheDefaultButton) {
    TDialogRecorder recorder({TMsgButton::Cancel, TMsgButton::No});
    const QList<TMsgButton> yesNoCancel{TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel};
    EXPECT_EQ(MessageDlg("1", TMsgKind::Warning, yesNoCancel), TMsgButton::Cancel);
    EXPECT_EQ(MessageDlg("2", TMsgKind::Warning, yesNoCancel), TMsgButton::No);
    EXPECT_EQ(MessageDlg("3", TMsgKind::Warning, yesNoCancel), TMsgButton::Yes);
    EXPECT_EQ(MessageDlg("4", TMsgKind::Error, {TMsgButton::Yes, TMsgButton::Ok}), TMsgButton::Ok);
    EXPECT_EQ(MessageDlg("5", TMsgKind::Error, {TMsgButton::No, TMsgButton::Cancel}), TMsgButton::No);
    EXPECT_EQ(recorder.Dialogs().size(), 5);
}

// What the caller passes is tidied before it is recorded: "Ω" arrives as "?", an empty button list
// becomes a single Ok, and a button given twice appears once.
TEST(DialogHook, BoxesGetSafeTextsAndAtLeastOneButton) {
    TDialogRecorder recorder;
    MessageDlg("Ω", TMsgKind::Information, {});
    MessageDlg("twice", TMsgKind::Information, {TMsgButton::Ok, TMsgButton::Ok});
    ShowMessage("In this version not possibly.");
    ASSERT_EQ(recorder.Dialogs().size(), 3);
    EXPECT_EQ(recorder.Dialogs()[0].text, "?");
    EXPECT_EQ(recorder.Dialogs()[0].buttons, QList<TMsgButton>{TMsgButton::Ok});
    EXPECT_EQ(recorder.Dialogs()[1].buttons, QList<TMsgButton>{TMsgButton::Ok});
    EXPECT_EQ(recorder.Dialogs()[2].kind, TMsgKind::Plain);
    EXPECT_EQ(recorder.Dialogs()[2].caption, ProgramTitle());
    EXPECT_EQ(recorder.Dialogs()[2].buttons, QList<TMsgButton>{TMsgButton::Ok});
}

// Recorders nest by scope. While the inner one lives it takes the boxes alone, and its destructor
// puts the outer one back in charge, so the outer list holds only the box shown afterwards.
TEST(DialogHook, InnerRecorderHandsBackToTheOuterOne) {
    TDialogRecorder outer;
    {
        TDialogRecorder inner;
        MessageDlg("inner", TMsgKind::Information, {TMsgButton::Ok});
        EXPECT_EQ(inner.Dialogs().size(), 1);
    }
    MessageDlg("outer", TMsgKind::Information, {TMsgButton::Ok});
    ASSERT_EQ(outer.Dialogs().size(), 1);
    EXPECT_EQ(outer.Dialogs()[0].text, "outer");
}

TEST(StandardErrorBox, HasTheProgramTitleTheErrorKindAndOneOk) {
    TTitleGuard title;
    // Checked before the title is changed, so it holds only if each earlier test put the title
    // back.
    EXPECT_EQ(ProgramTitle(), "OBD-II Torqlyn");
    SetProgramTitle("Titel Ω");
    TDialogRecorder recorder;
    ShowStandardError("Failed to store settings");
    // This text already ends in a full stop, so it must be shown without a second one.
    ShowStandardError("Open: file not found: \"customer.dbf\".");
    ASSERT_EQ(recorder.Dialogs().size(), 2);
    const TRecordedDialog& d = recorder.Dialogs()[0];
    EXPECT_EQ(d.kind, TMsgKind::Error);
    EXPECT_EQ(d.caption, "Titel ?");
    EXPECT_EQ(d.text, "Failed to store settings.");
    EXPECT_EQ(d.buttons, QList<TMsgButton>{TMsgButton::Ok});
    EXPECT_EQ(recorder.Dialogs()[1].text, "Open: file not found: \"customer.dbf\".");
}

TEST(RunAction, ShowsWhatAnActionThrowsAndGoesOn) {
    // noexcept is evaluated at compile time and the lambda is not run. The promise matters to
    // callers such as timer slots, which must not let an exception out.
    static_assert(noexcept(RunAction([] {})));
    TDialogRecorder recorder;
    int afterThrow = 0;
    // The throw leaves the lambda before the increment, so afterThrow stays 0: the rest of a
    // failed action is skipped, and RunAction reports that with false.
    EXPECT_FALSE(RunAction([&] {
        throw std::runtime_error("'4x' ist kein gültiger Integerwert");
        ++afterThrow;
    }));
    EXPECT_EQ(afterThrow, 0);
    EXPECT_FALSE(RunAction([] { throw std::out_of_range("Lost communication!!!"); }));
    // An int is no std::exception and carries no message. The box must still appear with some
    // text, and its wording is left open below.
    EXPECT_FALSE(RunAction([] { throw 42; }));
    int ran = 0;
    EXPECT_TRUE(RunAction([&] { ++ran; }));
    EXPECT_EQ(ran, 1);

    ASSERT_EQ(recorder.Dialogs().size(), 3);
    EXPECT_EQ(recorder.Dialogs()[0].text, "'4x' ist kein gültiger Integerwert.");
    EXPECT_EQ(recorder.Dialogs()[0].caption, ProgramTitle());
    EXPECT_EQ(recorder.Dialogs()[0].kind, TMsgKind::Error);
    EXPECT_EQ(recorder.Dialogs()[1].text, "Lost communication!!!");
    EXPECT_FALSE(recorder.Dialogs()[2].text.isEmpty());
}

TEST(RunAction, KeepsATimerSlotsExceptionInsideTheEventLoop) {
    TDialogRecorder recorder;
    bool slotEnded = false;
    // Qt does not support exceptions that pass from a slot into its event loop, so RunAction has
    // to stop them inside the slot. The flag is set after the call and thus shows that control
    // came back normally.
    QTimer::singleShot(0, [&] {
        RunAction([] { throw std::runtime_error("WriteFile function failed (win error code: 5)"); });
        slotEnded = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return slotEnded; }, kWaitMs));
    ASSERT_EQ(recorder.Dialogs().size(), 1);
    EXPECT_EQ(recorder.Dialogs()[0].text, "WriteFile function failed (win error code: 5)")
        << "')' sorts below '.'";
}

// Real boxes: the handler runs on the box once it is up and must close it.
void OnNextBox(std::function<void(QMessageBox&)> handle) {
    // Call this before opening the box, since the call that opens it blocks until the box is
    // closed. The timer fires inside the box's own event loop. It lives on the heap because this
    // function has returned long before then.
    auto* poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, handle] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before the handler runs, as simulated input can process events and a further
            // timeout would call the handler twice. The timer is still emitting here, so it is
            // released with deleteLater and not deleted directly.
            poll->stop();
            poll->deleteLater();
            handle(*box);
            // A handler that bailed out on a failed assertion must not leave the test hanging.
            if (box->isVisible()) {
                box->done(0);
            }
        }
    });
    poll->start();
}

// The order of the buttons in a box depends on the platform's style, so the texts are sorted
// before they are compared. The "&" of a shortcut is part of the text and sorts before letters.
QStringList ButtonTexts(const QMessageBox& box) {
    QStringList texts;
    for (const QAbstractButton* b : box.buttons()) {
        texts.append(b->text());
    }
    texts.sort();
    return texts;
}

// The text must match exactly, with its "&". The result is null when no button has it, so check it
// before clicking.
QAbstractButton* ButtonWithText(QMessageBox& box, const QString& text) {
    for (QAbstractButton* b : box.buttons()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

TEST(RealBox, ShowsCaptionIconAndGermanButtonsAndReturnsTheClickedOne) {
    struct Case {
        TMsgKind kind;
        QString caption;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {TMsgKind::Warning, "Warnung", QMessageBox::Warning},
        {TMsgKind::Information, "Information", QMessageBox::Information},
        {TMsgKind::Error, "Fehler", QMessageBox::Critical},
        {TMsgKind::Confirmation, "Bestätigung", QMessageBox::Question},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        bool seen = false;
        OnNextBox([&](QMessageBox& box) {
            seen = true;
            EXPECT_EQ(box.windowTitle(), c.caption);
            EXPECT_EQ(box.icon(), c.icon);
            // The line end passed as "\r\n" arrives as "\n", and with the plain text format the
            // tags are shown as characters and not taken as markup.
            EXPECT_EQ(box.text(), "first line\nsecond <b>line</b>");
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(ButtonTexts(box), (QStringList{"&Ja", "&Nein", "Abbrechen", "OK"}));
            // A failed ASSERT leaves only this handler, not the test. OnNextBox then closes the
            // box that is still open, and MessageDlg returns.
            ASSERT_NE(box.defaultButton(), nullptr);
            EXPECT_EQ(box.defaultButton()->text(), "OK");
            QAbstractButton* no = ButtonWithText(box, "&Nein");
            ASSERT_NE(no, nullptr);
            // No is neither the default here (OK) nor the Escape button (Cancel), so getting it
            // back proves that the click itself was translated into the answer.
            QTest::mouseClick(no, Qt::LeftButton);
        });
        const TMsgButton answer =
            MessageDlg("first line\r\nsecond <b>line</b>", c.kind,
                       {TMsgButton::Yes, TMsgButton::No, TMsgButton::Ok, TMsgButton::Cancel});
        EXPECT_TRUE(seen);
        EXPECT_EQ(answer, TMsgButton::No);
    }
}

// Where the default button and the Escape button differ, as with Yes/No (Enter would give Yes,
// Escape gives No), the answer shows which of the two was used. A box with Ok alone returns Ok for
// both.
TEST(RealBox, EscapeMeansCancelElseNoElseOk) {
    struct Case {
        QList<TMsgButton> buttons;
        TMsgButton onEscape;
        QString defaultText;
    };
    const Case cases[] = {
        {{TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel}, TMsgButton::Cancel, "&Ja"},
        {{TMsgButton::Yes, TMsgButton::No}, TMsgButton::No, "&Ja"},
        {{TMsgButton::Ok}, TMsgButton::Ok, "OK"},
        {{TMsgButton::Ok, TMsgButton::Cancel}, TMsgButton::Cancel, "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.onEscape));
        OnNextBox([&](QMessageBox& box) {
            ASSERT_NE(box.defaultButton(), nullptr);
            EXPECT_EQ(box.defaultButton()->text(), c.defaultText);
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        EXPECT_EQ(MessageDlg("Escape", TMsgKind::Confirmation, c.buttons), c.onEscape);
    }
}

// The chosen default counts only if the box offers it: No is taken as it is, while Ok is missing
// from Yes/No/Cancel and gives way to Yes.
TEST(RealBox, EnterPressesTheDefaultTheCallerChose) {
    const QList<TMsgButton> yesNoCancel{TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel};
    struct Case {
        TMsgButton chosen;
        TMsgButton onEnter;
    };
    // A default the box does not offer falls back to the usual one.
    const Case cases[] = {{TMsgButton::No, TMsgButton::No}, {TMsgButton::Ok, TMsgButton::Yes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.chosen));
        OnNextBox([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
        EXPECT_EQ(MessageDlg("Enter", TMsgKind::Warning, yesNoCancel, c.chosen), c.onEnter);
        // The recorder answers as Enter would.
        TDialogRecorder recorder;
        // The recorder is created only after the real box has closed, as it would otherwise answer
        // in its place, and it ends with each pass so that the next one shows a real box again.
        EXPECT_EQ(MessageDlg("Enter", TMsgKind::Warning, yesNoCancel, c.chosen), c.onEnter);
        // The default is recorded after the fallback: for Ok the entry says Yes. value(0) yields
        // an empty entry instead of reading out of range if nothing was recorded.
        EXPECT_EQ(recorder.Dialogs().value(0).defaultButton, c.onEnter);
    }
}

TEST(RealBox, StandardErrorAndPlainNoticeCarryTheProgramTitle) {
    TTitleGuard title;
    SetProgramTitle("OBD-II Torqlyn");
    OnNextBox([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "OBD-II Torqlyn");
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.text(), "Failed to load settings.");
        EXPECT_EQ(ButtonTexts(box), QStringList{"OK"});
        box.buttons().first()->click();
    });
    ShowStandardError("Failed to load settings");

    // Each handler serves one box and is set up only once the box before it has closed. Two set up
    // together would both act on the first box.
    OnNextBox([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "OBD-II Torqlyn");
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(ButtonTexts(box), QStringList{"OK"});
        box.buttons().first()->click();
    });
    ShowMessage("In this version not possibly.");
}

TEST(RealBox, ShownAgainOnceTheRecorderIsGone) {
    {
        TDialogRecorder recorder;
        MessageDlg("recorded", TMsgKind::Information, {TMsgButton::Ok});
        EXPECT_EQ(recorder.Dialogs().size(), 1);
    }
    bool seen = false;
    OnNextBox([&](QMessageBox& box) {
        seen = true;
        box.buttons().first()->click();
    });
    // Ok would also be the recorder's default answer, so the result alone does not tell a real box
    // from a recorded one. The flag set by the handler does.
    EXPECT_EQ(MessageDlg("shown", TMsgKind::Information, {TMsgButton::Ok}), TMsgButton::Ok);
    EXPECT_TRUE(seen);
}

}  // namespace
