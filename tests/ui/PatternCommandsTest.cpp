// "Pattern..." and the options' "Templates" page through the real window.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "DialogSteps.h"
#include "FormFixture.h"
#include "core/Insertion.h"
#include "editor/PatternForm.h"
#include "editor/TemplatesPage.h"
#include "settings/LmkPatterns.h"
#include "shell/ColorButton.h"
#include "shell/OptionsDlg.h"

namespace {

using TPatterns = std::vector<TTextPattern>;

// Runs step on the modal dialog of type T once one is up (another dialog may close first).
template <class T> void WhenUp(std::function<void(T&)> step, int tries = 250) {
    // Each try waits 20 ms and a failed one hands the step on to a new timer, so the lambda is
    // mutable to move it out. With 250 retries the test gives up after about 5 seconds.
    QTimer::singleShot(20, [step = std::move(step), tries]() mutable {
        // The cast gives null both when no dialog is up and when one of another type is, so a
        // dialog still closing only costs another try.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (tries > 0)
                WhenUp<T>(std::move(step), tries - 1);
            else
                ADD_FAILURE() << "the expected dialog did not come up";
            return;
        }
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        step(*dialog);
    });
}

// Runs the pattern commands through the window's menus with a fixed clock. A test stores patterns,
// puts text and a selection in the editor with Show, registers the step for the dialog, and then
// calls RunEntry, which triggers the menu entry. Date and Time hold the texts expected for that
// clock.
struct TPatternCommandsTest : TFormFixture {
    TPatternCommandsTest() {
        Notebook().Now = [this] { return Moment; };
        // The expected texts come from the notebook's own format settings, so the tests don't
        // depend on how a date is written. Entries 0 and 8 are what %date% and %time% have to
        // give.
        Date = QString::fromStdString(DateTimeEntries(Moment, Notebook().FormatSettings)[0]);
        Time = QString::fromStdString(DateTimeEntries(Moment, Notebook().FormatSettings)[8]);
    }
    // Text in the editor with [start, end) selected, the editor focused.
    void Show(const QString& text, int start, int end) {
        Form->RE->setFocus();
        Form->RE->selectAll();
        // Inserting over the selection replaces the old text but keeps the undo history, which
        // setPlainText would clear.
        Form->RE->insertPlainText(text);
        QTextCursor cursor = Form->RE->textCursor();
        cursor.setPosition(start);
        // The anchor stays at start while the position goes to end; with both equal there is only
        // a caret.
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        Form->RE->setTextCursor(cursor);
        // Cleared after the text is in, so a later Modified() tells only of what the command did.
        Notebook().SetModified(false);
        Idle();
    }
    // Compares the whole text, the & of a shortcut included, and returns null when no entry has
    // it.
    static QAction* Entry(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    void RunEntry(const char* menu, const char* text) {
        QAction* entry = Entry(Form->Menu(QString::fromLatin1(menu)), QString::fromLatin1(text));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(entry, nullptr) << text;
        // No events may run here: the dialog's step waits for the next turn of the loop.
        Form->UpdateActions();
        // Triggering a disabled action does nothing, so the registered step would wait for a
        // dialog that never comes.
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        Idle();
    }
    void ShowOptions(std::function<void(TOptionsDlg&)> step) {
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QCoreApplication::processEvents();
        WhenShown<TOptionsDlg>(std::move(step));
        Key(Form->TV, Qt::Key_F9);
    }
    // Selects the page by its row's text and returns null if another page is on view, so callers
    // check the result before using it.
    static TTemplatesPage* OpenTemplatesPage(TOptionsDlg& d) {
        for (int i = 0; i < d.OpTV->topLevelItemCount(); ++i)
            if (d.OpTV->topLevelItem(i)->text(0) == QStringLiteral("Templates"))
                d.OpTV->setCurrentItem(d.OpTV->topLevelItem(i));
        return dynamic_cast<TTemplatesPage*>(d.PageStack->currentWidget());
    }
    static QStringList Names(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // Initialised before the constructor's body runs, which already formats it.
    TDateTime Moment = EncodeDateTime(2026, 3, 7, 9, 5, 0);
    QString Date, Time;
};

TEST_F(TPatternCommandsTest, ThePatternChosenReplacesTheSelectionFilledInAsOneEdit) {
    // A doubled percent sign stands for one, so "100%%" comes out as "100%".
    WritePatterns(*RegFile, {{"Sign", "-- %section% of %notebook%, 100%%"},
                             {"Stamp", "%date% %time%\n\xD0\xB8\xD1\x82\xD0\xBE\xD0\xB3:"}});
    AddNamed(QString::fromUtf16(u"План"));
    Notebook().InfoList.SetValue("Name", "Notes");
    const QString stamp = Date + u' ' + Time + QString::fromUtf16(u"\nитог:");
    // Positions 4 to 7 hold "XYZ", the part the pattern has to replace.
    Show(QStringLiteral("abc XYZ def"), 4, 7);

    // From the Editor menu, the second pattern by the keys.
    WhenShown<TPatternForm>([&](TPatternForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Insert Pattern"));
        EXPECT_EQ(Names(f.ListBox), QStringList({"Sign", "Stamp"}));
        EXPECT_EQ(f.Preview->toPlainText(), QString::fromUtf16(u"-- План of Notes, 100%"));
        QTest::keyClick(f.ListBox, Qt::Key_Down);
        EXPECT_EQ(f.Preview->toPlainText(), stamp);
        QTest::keyClick(f.ListBox, Qt::Key_Return);
    });
    RunEntry("EditorInsertMenu", "Pattern...");
    EXPECT_EQ(EditorText(), "abc " + stamp + " def");
    // The caret ends behind the inserted text: 4 characters stand before it, then the whole stamp.
    EXPECT_EQ(Form->RE->textCursor().position(), 4 + stamp.size());
    EXPECT_TRUE(Notebook().Modified());
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QStringLiteral("abc XYZ def")) << "one undo takes it all out";

    // From the editor's context menu, the first one by a double-click.
    Show(QStringLiteral("abc"), 3, 3);
    WhenShown<TPatternForm>([](TPatternForm& f) {
        QListWidget* list = f.ListBox;
        // The item's rectangle is in viewport coordinates, so the clicks go to the viewport and
        // not to the list.
        const QPoint at = list->visualItemRect(list->item(0)).center();
        // As a user's: the first click of the two presses the item.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    RunEntry("REInsertMenu", "&Pattern...");
    EXPECT_EQ(EditorText(), QString::fromUtf16(u"abc-- План of Notes, 100%"));

    // Cancel inserts nothing.
    Show(QStringLiteral("abc"), 0, 3);
    // All of "abc" is selected here, so an insertion after Esc would show as lost text.
    WhenShown<TPatternForm>([](TPatternForm& f) { QTest::keyClick(f.ListBox, Qt::Key_Escape); });
    RunEntry("EditorInsertMenu", "Pattern...");
    EXPECT_EQ(EditorText(), QStringLiteral("abc"));
    EXPECT_FALSE(Notebook().Modified());

    // Without a title the notebook is named after its file; a hand-edited line end is a break.
    WritePatterns(*RegFile, {{"N", "%notebook%\r\nend"}});
    // With an empty title %notebook% falls back to the file's name without folder and extension:
    // "My notes.nib" gives "My notes".
    Notebook().InfoList.SetValue("Name", "");
    Notebook().FileName = StdPath("My notes.nib");
    Show(QString(), 0, 0);
    WhenShown<TPatternForm>([](TPatternForm& f) { f.InsButton->click(); });
    RunEntry("EditorInsertMenu", "Pattern...");
    EXPECT_EQ(EditorText(), QStringLiteral("My notes\nend"));
}

TEST_F(TPatternCommandsTest, WithoutASectionPatternAndInvertCaseCannotBeChosen) {
    for (const char* name : {"EditorPattern", "EditorInvertCase"})
        EXPECT_TRUE(Form->Action(name)->isEnabled()) << name;
    // F8 removes the only section; the actions are then checked with an empty tree.
    Key(Form->TV, Qt::Key_F8);
    ASSERT_EQ(Tree().Count(), 0);
    for (const char* name : {"EditorPattern", "EditorInvertCase"}) {
        EXPECT_FALSE(Form->Action(name)->isEnabled()) << name;
        // Execute has to refuse as well, since it can be called without going through a menu.
        EXPECT_FALSE(Form->Action(name)->Execute()) << name;
    }
}

TEST_F(TPatternCommandsTest, AFirstStartHasTheExamples) {
    // No patterns are written first, so the dialog lists what an untouched store gives.
    Show(QString(), 0, 0);
    WhenShown<TPatternForm>([&](TPatternForm& f) {
        EXPECT_EQ(Names(f.ListBox), QStringList({"Date heading", "Meeting notes"}));
        EXPECT_TRUE(f.Preview->toPlainText().startsWith(Date)) << "Date heading";
        f.InsButton->click();
    });
    RunEntry("EditorInsertMenu", "Pattern...");
    EXPECT_TRUE(EditorText().startsWith(Date));
}

TEST_F(TPatternCommandsTest, WithoutPatternsItOffersTheTemplatesPage) {
    // A stored empty list means no patterns, unlike a store never written to, which gives the two
    // examples.
    WritePatterns(*RegFile, {});
    Show(QStringLiteral("x"), 1, 1);
    Questions.Buttons = {IDNO};
    RunEntry("EditorInsertMenu", "Pattern...");
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.Asked[0].Text.contains(QStringLiteral("\"Templates\"")));
    EXPECT_EQ(EditorText(), QStringLiteral("x"));

    // Yes: the options open on the page; a pattern added there is offered at once.
    Questions.Buttons = {IDYES};
    WhenShown<TOptionsDlg>([](TOptionsDlg& d) {
        auto* page = dynamic_cast<TTemplatesPage*>(d.PageStack->currentWidget());
        ASSERT_TRUE(page);
        EXPECT_EQ(d.OpTV->currentItem()->text(0), QStringLiteral("Templates"));
        EXPECT_EQ(page->TemplatesList->count(), 0);
        page->AddBtn->click();
        QTest::keyClicks(page->NameEdit, QStringLiteral("Hi"));
        page->TextEdit->setFocus();
        QTest::keyClicks(page->TextEdit, QStringLiteral("hello %section%"));
        // Registered while the options are still up. The pattern dialog appears only after OK
        // closes them, so WhenUp has to try again until the modal dialog is of the right type.
        WhenUp<TPatternForm>([](TPatternForm& f) {
            EXPECT_EQ(Names(f.ListBox), QStringList({"Hi"}));
            f.InsButton->click();
        });
        d.OkBtn->click();
    });
    RunEntry("EditorInsertMenu", "Pattern...");
    // The caret stood behind "x", and %section% became the section's name, "(No Name)".
    EXPECT_EQ(EditorText(), QStringLiteral("xhello (No Name)"));
    EXPECT_EQ(ReadPatterns(*RegFile), (TPatterns{{"Hi", "hello %section%"}}));
}

TEST_F(TPatternCommandsTest, TheTemplatesPageAddsRemovesOrdersAndStores) {
    // Quotes, a line that looks like a key header, line breaks and non-Latin letters: text that
    // would be damaged if it went into the settings file unescaped.
    const QString text = QString::fromUtf16(u"a = \"b\"\n[HKEY_CURRENT_USER\\x]\nПривет, %date%");
    ShowOptions([&](TOptionsDlg& d) {
        TTemplatesPage* page = OpenTemplatesPage(d);
        ASSERT_TRUE(page);
        QListWidget* list = page->TemplatesList;
        EXPECT_EQ(Names(list), QStringList({"Date heading", "Meeting notes"}));
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_FALSE(page->UpBtn->isEnabled());
        // The moved pattern stays current, so the row goes from 0 to 1. It is then the last of
        // two, and Down is switched off.
        page->DownBtn->click();
        EXPECT_EQ(Names(list), QStringList({"Meeting notes", "Date heading"}));
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_FALSE(page->DownBtn->isEnabled());
        EXPECT_TRUE(page->NameEdit->text() == QStringLiteral("Date heading"));
        page->UpBtn->click();
        EXPECT_EQ(Names(list), QStringList({"Date heading", "Meeting notes"}));
        // A new pattern goes after the current one, its name ready to type over.
        page->AddBtn->click();
        // Row 0 was current, so the new pattern lands in row 1 and "Meeting notes" moves to 2.
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(QApplication::focusWidget(), page->NameEdit);
        // Typed without selecting anything first: the given name must already be selected, or the
        // new text would be added to it.
        QTest::keyClicks(page->NameEdit, QStringLiteral("Sig = [x] \"q\""));
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("Sig = [x] \"q\""));
        page->TextEdit->setPlainText(text);
        // Removing the first leaves the next one current, its fields shown.
        list->setCurrentRow(0);
        // Row 1 moves up to 0 and the fields must follow it, not keep the removed pattern's text.
        page->RemoveBtn->click();
        EXPECT_EQ(Names(list), QStringList({"Sig = [x] \"q\"", "Meeting notes"}));
        EXPECT_EQ(page->NameEdit->text(), QStringLiteral("Sig = [x] \"q\""));
        EXPECT_EQ(page->TextEdit->toPlainText(), text);
        d.OkBtn->click();
    });
    const TPatterns stored = ReadPatterns(*RegFile);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], (TTextPattern{"Sig = [x] \"q\"", text.toStdString()}));
    // The untouched example must come back exactly as the defaults have it.
    EXPECT_EQ(stored[1], DefaultPatterns()[1]);

    // Read back from the file by the next program; a nameless pattern keeps the dialog open.
    TLmkRegFile again(RegFile->GetFileName());
    // A second store reads the same file, so this compares what was written and not what RegFile
    // holds in memory.
    EXPECT_EQ(ReadPatterns(again), stored);
    ShowOptions([&](TOptionsDlg& d) {
        TTemplatesPage* page = OpenTemplatesPage(d);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->TextEdit->toPlainText(), text);
        page->NameEdit->selectAll();
        QTest::keyClick(page->NameEdit, Qt::Key_Delete);
        Questions.Buttons = {IDOK};
        d.OkBtn->click();
        // OK was refused, so the dialog is still open and the step has to cancel it to let F9
        // finish.
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(Questions.Asked.size(), 1u);
        EXPECT_TRUE(Questions.Asked[0].Text.contains(QStringLiteral("needs a name")));
        d.CancelBtn->click();
    });
    // Neither the refused OK nor the Cancel after it may change the stored patterns.
    EXPECT_EQ(ReadPatterns(*RegFile), stored);
}

} // namespace
