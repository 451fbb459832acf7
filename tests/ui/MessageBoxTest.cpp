// The message box and file dialogs of the real question service, and the scripted service the
// window tests use in its place.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "TestQuestions.h"
#include "core/uUtils.h"
#include "shell/Icons.h"
#include "shell/MessageBox.h"

// Checks message boxes built from Win32-style flags, file dialogs, and the exchangeable question
// service behind them. Most tests build a box without running it, press a button or key, and read
// the answer from the closed box. The tests of the real service run a modal box that blocks, so a
// timer set beforehand has to answer it. The scripted service takes the place of the real one for
// as long as it lives, hands out queued answers and records each question. Pictures are compared
// by rendering the same resource again at the same pixel ratio.
static QImage PictureImage(const char* resource, qreal ratio) {
    return SvgPixmap(QString::fromLatin1(resource), 32, ratio).toImage();
}

// The hand and the exclamation flags share one picture, and a box without an icon flag shows
// neither a picture nor one of Qt's standard icons.
TEST(MessageBoxTest, FlagsChooseTheProgramsOwnPicture) {
    const struct {
        unsigned Flags;
        const char* Picture; // nullptr: no picture
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, ":/icons/msg-question.svg"},
        {MB_OK | MB_ICONHAND, ":/icons/msg-exclamation.svg"},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, ":/icons/msg-exclamation.svg"},
        {MB_OK | MB_ICONASTERISK, ":/icons/msg-information.svg"},
        {MB_OK, nullptr},
        {MB_OKCANCEL, nullptr},
    };
    const char* pictures[] = {":/icons/msg-exclamation.svg", ":/icons/msg-question.svg",
                              ":/icons/msg-information.svg"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flags);
        auto box = CreateMessageBox(nullptr, "Lumko", "Text", c.Flags);
        const QPixmap shown = box->iconPixmap();
        if (!c.Picture) {
            EXPECT_TRUE(shown.isNull());
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            continue;
        }
        ASSERT_FALSE(shown.isNull());
        // Measured in device-independent pixels: at a ratio of 2 the pixmap holds 64 by 64 pixels
        // but still counts as 32 by 32.
        EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(32, 32));
        // The reference must be rendered at the ratio of the shown pixmap, or equal pictures would
        // differ in size.
        const qreal ratio = shown.devicePixelRatio();
        // Comparing with all three pictures, not just the expected one, also proves that they
        // differ from each other; otherwise a wrong choice could pass.
        for (const char* picture : pictures)
            EXPECT_EQ(shown.toImage() == PictureImage(picture, ratio),
                      qstrcmp(picture, c.Picture) == 0)
                << picture;
    }
}

// Rendered at ratio 1, so the coordinates below are plain positions in the 32 by 32 picture.
TEST(MessageBoxTest, PicturesAreSymbolsOnTheirColouredDiamonds) {
    // A point inside the diamond, left of the symbol, and a corner outside it.
    const struct {
        const char* Resource;
        bool Red, Green, Blue; // the channels that stand out in the diamond's colour
    } cases[] = {
        {":/icons/msg-exclamation.svg", true, true, false},
        {":/icons/msg-question.svg", false, false, true},
        {":/icons/msg-information.svg", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Resource);
        const QImage image = PictureImage(c.Resource, 1.0);
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
        const QColor fill = image.pixelColor(6, 16);
        EXPECT_EQ(fill.alpha(), 255);
        // A channel stands out when it is above the middle of the 0 to 255 range. Red and green
        // together make the yellow of the exclamation picture.
        const int middle = 128;
        EXPECT_EQ(fill.red() > middle, c.Red) << fill.name().toStdString();
        EXPECT_EQ(fill.green() > middle, c.Green) << fill.name().toStdString();
        EXPECT_EQ(fill.blue() > middle, c.Blue) << fill.name().toStdString();
    }
}

// The text holds markup and an ampersand on purpose. Qt would otherwise guess the format from the
// text and could render the tags, and text() returns the same string either way, so the format has
// to be checked as well.
TEST(MessageBoxTest, CaptionAndTextAreShownAsGiven) {
    auto box = CreateMessageBox(nullptr, "Lumko", "File \"<b>a&b</b>.nib\" is modified.", MB_OK);
    EXPECT_EQ(box->windowTitle(), "Lumko");
    EXPECT_EQ(box->text(), "File \"<b>a&b</b>.nib\" is modified.");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

// One button set with the answers expected from it; one row drives the checks for clicks, Enter
// and Escape.
struct TButtonSetCase {
    unsigned Flags;
    QMessageBox::StandardButtons Buttons;
    int DefaultId; // what Enter answers
    int EscapeId;  // what Escape answers; 0: Escape does not close the box
};

// Escape answers Cancel where there is one, No in a Yes/No box and OK in a box with OK alone.
// Abort/Retry/Ignore has no button that stands for backing out, so Escape must do nothing there.
static const TButtonSetCase ButtonSetCases[] = {
    {MB_OK, QMessageBox::Ok, IDOK, IDOK},
    {MB_OKCANCEL, QMessageBox::Ok | QMessageBox::Cancel, IDOK, IDCANCEL},
    {MB_ABORTRETRYIGNORE, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, IDABORT,
     0},
    {MB_YESNOCANCEL | MB_ICONEXCLAMATION, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
     IDYES, IDCANCEL},
    {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No, IDYES, IDNO},
    {MB_RETRYCANCEL, QMessageBox::Retry | QMessageBox::Cancel, IDRETRY, IDCANCEL},
    {6, QMessageBox::Ok, IDOK, IDOK}, // a set the box does not know: still answerable
};

// The test's own mapping, kept apart from MessageBoxResult so that the two can be compared. The -1
// for other buttons equals none of the ids, so an unexpected button fails the comparison.
static int IdOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return -1;
    }
}

TEST(MessageBoxTest, EachButtonSetHasItsButtonsAndAnswers) {
    for (const auto& c : ButtonSetCases) {
        SCOPED_TRACE(c.Flags);
        auto box = CreateMessageBox(nullptr, "Lumko", "Text", c.Flags);
        EXPECT_EQ(box->standardButtons(), c.Buttons);

        // Every button answers with its own id.
        for (QAbstractButton* button : box->buttons()) {
            // A click closes the box, so each button gets a fresh one, while the outer box stays
            // open to iteration.
            auto answered = CreateMessageBox(nullptr, "Lumko", "Text", c.Flags);
            // Button objects belong to their box; the standard button value is what finds the
            // matching button in the second box.
            const auto which = box->standardButton(button);
            answered->show();
            answered->button(which)->click();
            EXPECT_FALSE(answered->isVisible());
            // The answer is read after the box has closed, from the button that was clicked, so no
            // modal loop is needed.
            EXPECT_EQ(MessageBoxResult(*answered), IdOf(which));
        }

        auto entered = CreateMessageBox(nullptr, "Lumko", "Text", c.Flags);
        entered->show();
        // The key goes to the box itself, so this tests its default button and not a focused one
        // picked by the test.
        QTest::keyClick(entered.get(), Qt::Key_Return);
        EXPECT_FALSE(entered->isVisible());
        EXPECT_EQ(MessageBoxResult(*entered), c.DefaultId);

        auto escaped = CreateMessageBox(nullptr, "Lumko", "Text", c.Flags);
        escaped->show();
        QTest::keyClick(escaped.get(), Qt::Key_Escape);
        // Here both Escape and close() must be refused, and no button may count as clicked, so the
        // user has to choose one of the three.
        if (c.EscapeId == 0) {
            EXPECT_TRUE(escaped->isVisible());
            EXPECT_FALSE(escaped->close());
            EXPECT_TRUE(escaped->isVisible());
            EXPECT_EQ(escaped->clickedButton(), nullptr);
        } else {
            EXPECT_FALSE(escaped->isVisible());
            EXPECT_EQ(MessageBoxResult(*escaped), c.EscapeId);
        }
    }
}

// The default-button flag counts buttons in the order of the set: in Yes/No/Cancel the second is
// No and the third Cancel. Asking for a position the set lacks falls back to the first button.
TEST(MessageBoxTest, TheFlagsCanMakeALaterButtonTheDefault) {
    const struct {
        unsigned Flags;
        int DefaultId;
    } cases[] = {
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_OK | MB_DEFBUTTON2, IDOK}, // no second button: the first
    };
    for (const auto& c : cases) {
        auto box = CreateMessageBox(nullptr, "Lumko", "Text", c.Flags);
        box->show();
        QTest::keyClick(box.get(), Qt::Key_Return);
        EXPECT_EQ(MessageBoxResult(*box), c.DefaultId) << c.Flags;
    }
}

// Answers the modal box the real service is running, from inside its event loop.
static void AnswerModalBox(QMessageBox::StandardButton answer, QPointer<QWidget>* shownParent) {
    // Must be called before the box is shown: the zero timer fires only when an event loop runs,
    // here the one inside the blocking call. The pointer passed in must still be valid at that
    // time.
    QTimer::singleShot(0, [answer, shownParent] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without this branch a box that is not modal would be waited on forever. Closing every
        // open message box lets the blocked call return, and the failure is already recorded.
        if (!box) {
            ADD_FAILURE() << "no modal message box";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<QMessageBox*>(w))
                    other->done(0);
            return;
        }
        *shownParent = box->parentWidget();
        // The parent is noted before the click, since the click ends the box's loop and the box
        // may be gone afterwards.
        box->button(answer)->click();
    });
}

TEST(MessageBoxTest, RealServiceRunsAModalBoxOverTheActiveWindow) {
    QWidget window;
    window.show();
    // Activation is forced, so the expected parent doesn't depend on a window manager giving
    // focus.
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);

    // A QPointer turns null when its widget is deleted, so the later comparison never reads a
    // dangling address.
    QPointer<QWidget> parent;
    AnswerModalBox(QMessageBox::No, &parent);
    EXPECT_EQ(ShowMessageBox("Lumko", "Save changes?", MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDNO);
    EXPECT_EQ(parent.data(), &window);

    QWidget other;
    // This window is never shown or activated, so the box can only get it as parent from the
    // explicit argument, which takes precedence over the active window.
    AnswerModalBox(QMessageBox::Ok, &parent);
    EXPECT_EQ(Questions().MessageBox(&other, "Lumko", "Done", MB_OK), IDOK);
    EXPECT_EQ(parent.data(), &other);
}

TEST(MessageBoxTest, WhileTheProgramIsNotActiveTheBoxBelongsToTheMainWindow) {
    // A plain top-level window, created and shown first, makes sure the fallback looks for a
    // QMainWindow and doesn't simply take the first visible window.
    QWidget loose;
    loose.show();
    QMainWindow main;
    main.show();
    // Simulates the program being in the background, where no window is active to own the box.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    QPointer<QWidget> parent;
    AnswerModalBox(QMessageBox::Ok, &parent);
    EXPECT_EQ(ShowMessageBox("Lumko", "Can not open file.", MB_OK | MB_ICONHAND), IDOK);
    EXPECT_EQ(parent.data(), &main);
}

TEST(MessageBoxTest, FileDialogsOpenExistingFilesOrSaveWithTheSuffix) {
    // Three extensions become three name filters, and the first one has to be preselected in both
    // dialogs.
    const QString filter = QString::fromStdString(FilterToQt(BuildFilter({"*", "nib", "xml"})));
    auto open = CreateFileDialog(nullptr, "Open", "/tmp", filter, false);
    EXPECT_EQ(open->windowTitle(), "Open");
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    ASSERT_EQ(open->nameFilters().size(), 3);
    EXPECT_EQ(open->selectedNameFilter(), open->nameFilters().first());
    EXPECT_TRUE(open->isSizeGripEnabled());

    auto save = CreateFileDialog(nullptr, "Save As", "/tmp", filter, true, "nib");
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    // QFileDialog adds this suffix to a typed name that has none, so only the save dialog is given
    // one.
    EXPECT_EQ(save->defaultSuffix(), "nib");
    EXPECT_EQ(save->selectedNameFilter(), save->nameFilters().first());
    EXPECT_TRUE(save->isSizeGripEnabled());
}

TEST(MessageBoxTest, ScriptedServiceRecordsAndAnswersInOrder) {
    // Remembered before the exchange, to prove at the end that leaving the scope puts the same
    // service back.
    TQuestionService* real = &Questions();
    {
        TScriptedQuestions questions;
        EXPECT_EQ(&Questions(), &questions);
        // Message boxes and file dialogs have separate answer queues, each used from the front,
        // but their questions land in one common list in the order asked.
        questions.Buttons = {IDNO, IDYES};
        questions.FileNames = {"/tmp/a.nib", ""};

        EXPECT_EQ(ShowMessageBox("Lumko", "First?", MB_YESNO | MB_ICONQUESTION), IDNO);
        EXPECT_EQ(ShowMessageBox("Other", "Second?", MB_YESNOCANCEL), IDYES);
        // File dialogs are called on the service directly, with a null parent, while the boxes
        // above go through the free function; both must reach the scripted object.
        EXPECT_EQ(Questions().OpenFileName(nullptr, "Open", "/home", "All files (*)"),
                  "/tmp/a.nib");
        EXPECT_EQ(Questions().SaveFileName(nullptr, "Save As", "/srv", "Notes (*.nib)", "nib"), "");

        using K = TScriptedQuestions::TKind;
        ASSERT_EQ(questions.Asked.size(), 4u);
        EXPECT_EQ(questions.Asked[0].Kind, K::MessageBox);
        EXPECT_EQ(questions.Asked[0].Caption, "Lumko");
        EXPECT_EQ(questions.Asked[0].Text, "First?");
        EXPECT_EQ(questions.Asked[0].Flags, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(questions.Asked[1].Caption, "Other");
        EXPECT_EQ(questions.Asked[1].Flags, MB_YESNOCANCEL);
        EXPECT_EQ(questions.Asked[2].Kind, K::OpenFile);
        // For a file dialog the recorded text is the starting folder, as there is no message.
        EXPECT_EQ(questions.Asked[2].Text, "/home");
        EXPECT_EQ(questions.Asked[2].Filter, "All files (*)");
        EXPECT_EQ(questions.Asked[3].Kind, K::SaveFile);
        EXPECT_EQ(questions.Asked[3].Caption, "Save As");
        EXPECT_EQ(questions.Asked[3].DefaultSuffix, "nib");
    }
    EXPECT_EQ(&Questions(), real);
}

// Each block must produce exactly one failure holding the given words. The inner comparisons
// therefore have to pass, which also fixes the fallback answers: Cancel for a box and an empty
// name for a file dialog.
TEST(MessageBoxTest, ScriptedServiceFailsOnUnexpectedOrUnusedAnswers) {
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedQuestions questions;
            EXPECT_EQ(ShowMessageBox("Lumko", "Sure?", MB_OKCANCEL), IDCANCEL);
        },
        "unexpected message box");
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedQuestions questions;
            EXPECT_EQ(Questions().OpenFileName(nullptr, "Open", "", ""), "");
        },
        "unexpected file dialog");
    // Nothing is asked here, so the complaint about the leftover answer comes when the object goes
    // out of scope. That is why the object must live inside the block.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedQuestions questions;
            questions.Buttons = {IDOK};
        },
        "never asked for");
}

// A period is added when the message ends in a letter or digit, Cyrillic included: "Version 5"
// becomes "Version 5." An ending such as a period, a quote, a bracket or an exclamation mark
// stays, and an empty message stays empty.
TEST(MessageBoxTest, ErrorBoxHasTheTitleTheStopIconAndThePeriodRule) {
    const struct {
        const char* Message;
        const char* Shown;
    } cases[] = {
        {"Invalid file structure", "Invalid file structure."},
        {"Can not open file \"a.nib\".", "Can not open file \"a.nib\"."},
        {"Invalid level (2) for item \"x\"", "Invalid level (2) for item \"x\""},
        {"Failed!", "Failed!"},
        {"Version 5", "Version 5."},
        {"Нет файла", "Нет файла."},
        {"", ""},
    };
    TScriptedQuestions questions;
    for (const auto& c : cases) {
        // One answer is queued for each box, since an unanswered box would be reported as a
        // failure.
        questions.Buttons.push_back(IDOK);
        ShowErrorBox(QString::fromUtf8(c.Message));
        ASSERT_FALSE(questions.Asked.empty());
        // The record grows with every pass, so the newest entry is the one to look at.
        EXPECT_EQ(questions.Asked.back().Caption, "Lumko");
        EXPECT_EQ(questions.Asked.back().Text, QString::fromUtf8(c.Shown));
        EXPECT_EQ(questions.Asked.back().Flags, MB_OK | MB_ICONHAND);
    }
    // The stop icon is drawn as the exclamation picture.
    auto box = CreateMessageBox(nullptr, "Lumko", "x", MB_OK | MB_ICONHAND);
    EXPECT_EQ(box->iconPixmap().toImage(),
              PictureImage(":/icons/msg-exclamation.svg", box->iconPixmap().devicePixelRatio()));
}

TEST(MessageBoxTest, AHugeTextIsCutSoTheBoxKeepsItsTextAndButtons) {
    // Text no caller cut: two megabytes on one line, and a thousand lines.
    const QString wide = QStringLiteral("Invalid level (2) for item \"") +
                         QString(2 << 20, QChar(0x0416)) + QStringLiteral("\"");
    // The two texts each strain another limit: the wide one has no line break and must be cut by
    // length, the tall one is made of short lines and has 1000 breaks.
    QString tall;
    for (int i = 0; i < 1000; ++i)
        tall += QStringLiteral("line %1\n").arg(i);
    for (const QString& text : {wide, tall}) {
        // The caption is oversized too, with 1,048,576 characters, and has a limit of its own.
        auto box = CreateMessageBox(nullptr, QString(1 << 20, u'c'), text, MB_YESNO);
        // Long runs may wrap at zero-width spaces; the text is the same without them.
        const QString shown = box->text().remove(QChar(0x200B));
        // Counted without the zero-width spaces, which serve wrapping only and don't use up the
        // allowance.
        EXPECT_LE(static_cast<size_t>(shown.size()), MessageTextLength);
        EXPECT_LE(static_cast<size_t>(shown.count(u'\n')), MessageLineCount);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
        // Without its three dots the shown text must be an exact beginning of the original, so the
        // cut drops the end and alters nothing before it.
        EXPECT_TRUE(text.startsWith(shown.left(shown.size() - 3)));
        EXPECT_LE(static_cast<size_t>(box->windowTitle().size()), ShownTextLength);
        // Both buttons must survive, or a huge text would leave a question that can't be answered.
        EXPECT_EQ(box->buttons().size(), 2);

        TScriptedQuestions questions;
        questions.Buttons = {IDYES};
        EXPECT_EQ(ShowMessageBox(QStringLiteral("Lumko"), text, MB_YESNO), IDYES);
        // The scripted service must record the same cut text as the real box shows, free of
        // wrapping spaces, so window tests can compare messages with plain strings.
        EXPECT_EQ(questions.LastText(), shown);
    }
    // What is short enough is shown as it is.
    auto box = CreateMessageBox(nullptr, "Lumko", "one\ntwo", MB_OK);
    EXPECT_EQ(box->text(), "one\ntwo");
}
