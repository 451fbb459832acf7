// The toolbars through the window: the first start, the stored layout across a restart, the
// customization dialog, the context menu and double-click, View > Toolbars, the drop-downs and
// the buttons of commands that come late.
#include <QLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "FormFixture.h"
#include "shell/ColorButton.h"
#include "shell/CustomizingDlg.h"

namespace {

// Drives the seven toolbars of the real window and reads them back as short texts: Buttons gives
// one bar's entries, Rows the arrangement of the visible bars. Changes go through the
// customization dialog, which Customize opens and works from inside its modal loop. Restart then
// replaces both the window and the settings object, so a later check sees only what was stored.
struct TToolBarsTest : TFormFixture {
    // The File bar has 17 entries, with separators at 2, 5, 8, 12 and 15. Tests below refer to
    // these positions, such as 4 for Save As and 9 for Print.
    const QStringList DesignFile = {
        "FileNew",   "FileOpen",       "|",             "FileSave", "FileSaveAs",
        "|",         "FileExport",     "FileImport",    "|",        "FilePrint",
        "FilePrintSetup", "FilePageSetup", "|",         "FileSendMail", "FileInfo",
        "|",         "FileExit"};
    // Looks the bar up by object name on every call, so it also finds the new window's bars after
    // a Restart.
    QToolBar* Bar(int i) { return Form->findChild<QToolBar*>(QStringLiteral("ToolBar%1").arg(i)); }
    // The bar's entries as "name+" / "name-" (shown or hidden), separators as "|".
    QStringList Buttons(int i) {
        QStringList out;
        // A shown entry is its bare name and a hidden one ends in a minus, as in "FileSaveAs-".
        // The action's own visibility is read, so the list is also right for a bar that is itself
        // hidden.
        for (QAction* a : Bar(i)->actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->objectName()) +
                       (a->isVisible() ? QString() : QStringLiteral("-"));
        return out;
    }
    // The shown bars, row by row: "0 1 2 / 3".
    QString Rows() {
        // Applies any pending layout now; the positions read below could otherwise be those from
        // before the last change.
        Form->layout()->activate();
        std::vector<QToolBar*> shown;
        for (int i = 0; i < 7; ++i)
            if (Bar(i)->isVisible())
                shown.push_back(Bar(i));
        // Orders by height first and then from left to right, since bars on one row share the same
        // y.
        std::sort(shown.begin(), shown.end(), [](QToolBar* a, QToolBar* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        QString out;
        for (size_t k = 0; k < shown.size(); ++k) {
            // A change of y starts a new row. Bars 0, 1 and 2 above bars 3 and 6 give "0 1 2 / 3
            // 6".
            if (k > 0)
                out += shown[k]->y() != shown[k - 1]->y() ? QStringLiteral(" / ") : QStringLiteral(" ");
            // Cuts off the seven letters of "ToolBar", leaving the number.
            out += shown[k]->objectName().mid(7);
        }
        return out;
    }
    // Closes the program and starts it again on the same settings file; forgetting the
    // stored toolbar layout in between gives a first start of the toolbars.
    void Restart(bool forgetToolBars = false) {
        // The window goes first. If the layout were erased while it still lived, anything it
        // stores on closing could bring the layout back.
        Form.reset();
        if (forgetToolBars)
            RegFile->EraseSection("Main\\ToolBar");
        // The settings object is made anew as well, so the next window reads the file and not
        // values still held in memory.
        FreeRegFile();
        CreateRegFile();
        // Pointers to bars, actions or menus taken before this point belong to the destroyed
        // window and must be fetched again.
        Form = std::make_unique<TLumkoForm>();
        Form->show();
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Idle();
    }
    // Runs step in the customization dialog, opened by open; the dialog is closed afterwards.
    void Customize(const std::function<void()>& open,
                   const std::function<void(TCustomizingDlg&)>& step) {
        bool ran = false;
        std::function<void(int)> poll = [&](int tries) {
            // Looks for the dialog on every pass of the event loop, 200 times without delay and
            // once more after 10 ms. The timers also fire inside the dialog's own loop, which is
            // where step runs.
            QTimer::singleShot(tries > 0 ? 0 : 10, [&, tries] {
                auto* dlg = qobject_cast<TCustomizingDlg*>(QApplication::activeModalWidget());
                if (!dlg) {
                    if (tries > 0)
                        poll(tries - 1);
                    // Gives up quietly; ran stays false and the check at the end reports it.
                    return;
                }
                ran = true;
                step(*dlg);
                // A dialog left open would keep open() from returning. Closing with the button
                // takes the user's way out.
                if (dlg->isVisible())
                    QTest::mouseClick(dlg->ColorBtnClose, Qt::LeftButton);
            });
        };
        // Polling starts before open(), because open() does not return while the modal dialog is
        // up.
        poll(200);
        open();
        Idle();
        EXPECT_TRUE(ran) << "no dialog";
    }
    void FromContextMenu(int bar) {
        QMenu* popup = Form->findChild<QMenu*>(QStringLiteral("ToolBarPopup"));
        // Emits the signal directly instead of sending a mouse event, so it works for a hidden bar
        // too.
        emit Bar(bar)->customContextMenuRequested(QPoint(2, 2));
        Idle();
        ASSERT_TRUE(popup->isVisible());
        popup->findChild<QAction*>(QStringLiteral("CustomizeItem"))->trigger();
        // Triggering the action from code does not close the popup as a click on it would.
        popup->hide();
    }
    static int Row(QListWidget* list, const QString& text) {
        // Finds the first match only, which matters for "Separator", a text that occurs several
        // times in a list of buttons.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text)
                return i;
        return -1;
    }
    static void Toggle(QListWidget* list, const QString& text) {
        // For an unknown text Row gives -1 and item(-1) is null, which the next line reports along
        // with the text.
        QListWidgetItem* item = list->item(Row(list, text));
        ASSERT_NE(item, nullptr) << text.toStdString();
        // Changing the check state emits the list's change signal, just as ticking the box does,
        // so the dialog reacts at once.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    static void Select(QListWidget* list, const QString& text) {
        // An unknown text gives row -1, which leaves the list without a current row.
        list->setCurrentRow(Row(list, text));
    }
};

} // namespace

TEST_F(TToolBarsTest, FirstStartShowsFileNavigatorAndEditorOnOneRow) {
    EXPECT_EQ(Rows(), QStringLiteral("0 1 2"));
    // Bars 3 to 6 exist and are filled from the start but stay hidden until switched on; their
    // buttons are still checked below.
    for (int i = 3; i < 7; ++i)
        EXPECT_TRUE(Bar(i)->isHidden()) << i;
    // Every bar has its buttons in design order, also those of the features made after the
    // bars, whose buttons came when their commands did.
    EXPECT_EQ(Buttons(0), DesignFile);
    EXPECT_EQ(Buttons(1), QStringList({"NaviNewSection", "NaviNewChild", "NaviDelete", "NaviFind"}));
    EXPECT_EQ(Buttons(2),
              QStringList({"EditorUndo", "EditorRedo", "|", "EditorCut", "EditorCopy",
                           "EditorPaste", "EditorDelete", "|", "EditorSelectAll", "EditorFind",
                           "EditorReplace", "|", "EditorShl", "EditorShr", "|", "EditorDateTime",
                           "EditAutoClip", "EditWordWrap"}));
    EXPECT_EQ(Buttons(3), QStringList({"ViewFontLower", "ViewFontBigger", "|", "ViewFullScreen"}));
    EXPECT_EQ(Buttons(4), QStringList({"FavoriteAdd", "FavoriteChange"}));
    EXPECT_EQ(Buttons(5), QStringList({"ServiceNewWindow", "ServiceOptions"}));
    EXPECT_EQ(Buttons(6), QStringList({"HelpContents", "HelpWeb", "HelpFeedBack", "HelpAbout"}));
    for (int i = 0; i < 7; ++i)
        for (QAction* a : Bar(i)->actions())
            EXPECT_TRUE(a->isSeparator() || !a->icon().isNull()) << a->objectName().toStdString();
    EXPECT_EQ(Bar(0)->windowTitle(), QStringLiteral("File"));
    // This bar's title is its object name, although the dialog lists it as "View".
    EXPECT_EQ(Bar(3)->windowTitle(), QStringLiteral("ToolBar3"));
}

// Each case changes the layout in one run of the program and checks it in the next two, so both
// reading the stored layout and storing it again are covered.
TEST_F(TToolBarsTest, LayoutSurvivesARestart) {
    const struct {
        const char* Case;
        std::function<void(TToolBarsTest&)> Change;
        std::function<void(TToolBarsTest&)> Check;
    } cases[] = {
        {"Editor band first, Navigator hidden",
         [](TToolBarsTest& t) {
             // What dragging the band does to the window's layout.
             t.Form->insertToolBar(t.Bar(0), t.Bar(2));
             t.Customize([&] { t.FromContextMenu(0); },
                         [&](TCustomizingDlg& d) { Toggle(d.BarList, QStringLiteral("Navigator")); });
         },
         [](TToolBarsTest& t) {
             // The move gives 2, 0, 1, and hiding Navigator, bar 1, leaves "2 0".
             EXPECT_EQ(t.Rows(), QStringLiteral("2 0"));
             EXPECT_TRUE(t.Bar(1)->isHidden());
             EXPECT_EQ(RegFile->ReadToolBarsData()[0].Name, "ToolBar2");
             EXPECT_FALSE(RegFile->ReadToolBarsData()[1].Visible);
         }},
        {"Save As hidden, Print moved up",
         [](TToolBarsTest& t) {
             t.Customize([&] { t.FromContextMenu(0); },
                         [&](TCustomizingDlg& d) {
                             // Save As is entry 4 and is only hidden. Print is entry 9, and one
                             // step up swaps it with the separator at 8.
                             Toggle(d.BtnList, QStringLiteral("Save As..."));
                             Select(d.BtnList, QStringLiteral("Print..."));
                             QTest::mouseClick(d.UpButton, Qt::LeftButton);
                         });
         },
         [](TToolBarsTest& t) {
             QStringList expected = t.DesignFile;
             expected[4] += u'-';
             expected.swapItemsAt(8, 9);
             EXPECT_EQ(t.Buttons(0), expected);
             std::vector<int> tags;
             for (const TToolButtonRegData& r : RegFile->ReadToolBarButtons(0))
                 tags.push_back(r.Tag);
             // Tags keep the design positions while the list gives the present order, so the swap
             // shows as 9 before 8. The hidden button 4 keeps its place.
             EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14,
                                               15, 16}));
             EXPECT_FALSE(RegFile->ReadToolBarButtons(0)[4].Visible);
             EXPECT_TRUE(RegFile->ReadToolBarButtons(0)[5].Visible);
             // Lefts follow the order, a hidden button's too.
             const TToolButtonsRegData r = RegFile->ReadToolBarButtons(0);
             for (size_t k = 1; k < r.size(); ++k)
                 EXPECT_GE(r[k].Left, r[k - 1].Left) << k;
             // The loop above would also accept equal values; this one must be strictly greater,
             // so the hidden button still lies to the right of its neighbour.
             EXPECT_GT(r[4].Left, r[3].Left);
         }},
        {"View shown on its own row, Help beside it",
         [](TToolBarsTest& t) {
             t.Customize([&] { t.FromContextMenu(0); },
                         [&](TCustomizingDlg& d) {
                             // View is bar 3 and Help bar 6. The first one shown opens a second
                             // row and the next joins it, giving "0 1 2 / 3 6".
                             Toggle(d.BarList, QStringLiteral("View"));
                             Toggle(d.BarList, QStringLiteral("Help"));
                         });
         },
         [](TToolBarsTest& t) { EXPECT_EQ(t.Rows(), QStringLiteral("0 1 2 / 3 6")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Forgets the layout left by the previous case, so that each one starts from the default
        // arrangement.
        Restart(true);
        c.Change(*this);
        Restart();
        c.Check(*this);
        // Stored again unchanged by the second run.
        Restart();
        // A layout that shifted a little with every load and store would pass the first check and
        // fail here.
        c.Check(*this);
    }
}

TEST_F(TToolBarsTest, DialogListsBarsAndTheSelectedBarsButtons) {
    // Opened from the Help bar on purpose: the list must still start on its first row.
    Customize([&] { FromContextMenu(6); }, [&](TCustomizingDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Customizing toolbars"));
        QStringList bars, checked;
        for (int i = 0; i < d.BarList->count(); ++i) {
            bars << d.BarList->item(i)->text();
            if (d.BarList->item(i)->checkState() == Qt::Checked)
                checked << d.BarList->item(i)->text();
        }
        EXPECT_EQ(bars, QStringList({"File", "Navigator", "Editor", "View", "Favorite", "Service",
                                     "Help"}));
        EXPECT_EQ(checked, QStringList({"File", "Navigator", "Editor"}));
        // From the context menu the dialog always starts on File.
        EXPECT_EQ(d.BarList->currentRow(), 0);
        // The same 17 entries as DesignFile, separators included, so list rows and bar positions
        // agree. The assertion also guards the item() calls below.
        ASSERT_EQ(d.BtnList->count(), 17);
        EXPECT_EQ(d.BtnList->item(1)->text(), QStringLiteral("Open..."));
        EXPECT_EQ(d.BtnList->item(2)->text(), QStringLiteral("Separator"));
        EXPECT_FALSE(d.BtnList->item(0)->icon().isNull());
        EXPECT_TRUE(d.BtnList->item(2)->icon().isNull());

        // The arrows do nothing at the ends of the list.
        const QStringList before = Buttons(0);
        // The first row cannot go up and the last cannot go down; the bar itself is compared, not
        // just the list.
        d.BtnList->setCurrentRow(0);
        QTest::mouseClick(d.UpButton, Qt::LeftButton);
        d.BtnList->setCurrentRow(d.BtnList->count() - 1);
        QTest::mouseClick(d.DownButton, Qt::LeftButton);
        EXPECT_EQ(Buttons(0), before);
        // Down moves the next button before the selected one, at once; the selection follows.
        d.BtnList->setCurrentRow(0);
        QTest::mouseClick(d.DownButton, Qt::LeftButton);
        EXPECT_EQ(Buttons(0).mid(0, 2), QStringList({"FileOpen", "FileNew"}));
        // "New" is now in row 1 and stays selected, so repeated clicks would carry the same button
        // further down.
        EXPECT_EQ(d.BtnList->currentRow(), 1);
        EXPECT_EQ(d.BtnList->item(0)->text(), QStringLiteral("Open..."));

        // A toolbar shown from the dialog appears at once; its buttons are listed.
        Select(d.BarList, QStringLiteral("View"));
        // Choosing another bar refills the button list, so rows read before this line no longer
        // mean the same buttons.
        EXPECT_EQ(d.BtnList->item(0)->text(), QStringLiteral("Font lower"));
        Toggle(d.BarList, QStringLiteral("View"));
        // Checked while the dialog is still open: the change does not wait for closing.
        EXPECT_TRUE(Bar(3)->isVisible());
    });
}

TEST_F(TToolBarsTest, DoubleClickSelectsTheBarClicked) {
    // Help is hidden on a first start and has to be shown before it can be double-clicked.
    Customize([&] { FromContextMenu(0); },
              [&](TCustomizingDlg& d) { Toggle(d.BarList, QStringLiteral("Help")); });
    ASSERT_TRUE(Bar(6)->isVisible());
    int selected = -1;
    Customize([&] { QTest::mouseDClick(Bar(6), Qt::LeftButton, {}, QPoint(Bar(6)->width() - 2, 4)); },
              [&](TCustomizingDlg& d) { selected = d.BarList->currentRow(); });
    // A double-click opens the dialog on the bar that was hit, while the context menu of the same
    // bar, tried next, opens it on row 0.
    EXPECT_EQ(selected, 6);
    Customize([&] { FromContextMenu(6); },
              [&](TCustomizingDlg& d) { selected = d.BarList->currentRow(); });
    EXPECT_EQ(selected, 0);
}

TEST_F(TToolBarsTest, ViewToolbarsHidesAllBarsAndKeepsTheirOwnState) {
    TAction* tools = Form->Action("ViewTools");
    EXPECT_TRUE(tools->isChecked());
    tools->trigger();
    Idle();
    EXPECT_FALSE(tools->isChecked());
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(Bar(i)->isVisible()) << i;
    // The bars are all hidden now. The dialog must still show each bar's own setting, File on and
    // View off, and not what is on the screen.
    Customize([&] { FromContextMenu(0); },
              [&](TCustomizingDlg& d) {
                  EXPECT_EQ(d.BarList->item(0)->checkState(), Qt::Checked);
                  EXPECT_EQ(d.BarList->item(3)->checkState(), Qt::Unchecked);
              });
    tools->trigger();
    Idle();
    EXPECT_TRUE(tools->isChecked());
    // Only the three bars that were on come back; the other four stay hidden.
    EXPECT_EQ(Rows(), QStringLiteral("0 1 2"));
    // Not stored: the next start shows the bars.
    tools->trigger();
    // Closes with the bars switched off. The action fetched above dies with the old window and is
    // not used again.
    Restart();
    EXPECT_EQ(Rows(), QStringLiteral("0 1 2"));
}

TEST_F(TToolBarsTest, ButtonsFollowTheirCommandsAndDropDown) {
    // Goes from the action's name to the button the bar made for it. The name is looked up at each
    // call, so the result is also right after the dialog has rearranged the bar.
    auto button = [&](int bar, const char* name) {
        for (QAction* a : Bar(bar)->actions())
            if (a->objectName() == QLatin1String(name))
                return qobject_cast<QToolButton*>(Bar(bar)->widgetForAction(a));
        // The cast gives both returns the same type, which a lambda without a declared return type
        // requires.
        return static_cast<QToolButton*>(nullptr);
    };
    ASSERT_NE(button(0, "FileSave"), nullptr);
    QMenu* saveMenu = button(0, "FileSave")->menu();
    ASSERT_NE(saveMenu, nullptr);
    ASSERT_EQ(saveMenu->actions().size(), 1);
    EXPECT_EQ(saveMenu->actions()[0], Form->Action("FileSaveAs"));
    // In this mode the arrow opens the menu and the rest of the button runs the command.
    EXPECT_EQ(button(0, "FileSave")->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_NE(button(0, "FileOpen")->menu(), nullptr);
    // A hidden button leaves the menu entry alone.
    EXPECT_TRUE(button(0, "FileNew")->isEnabled());
    EXPECT_EQ(button(0, "FileNew")->toolTip(), QStringLiteral("New"));

    // A click on the button runs the command.
    Type(QStringLiteral("text"));
    Notebook().SetModified(true);
    // A modified notebook makes the New command ask first. The answer must be queued before the
    // click, because a question without one fails the test.
    Questions.Buttons.push_back(IDNO);
    QTest::mouseClick(button(0, "FileNew"), Qt::LeftButton);
    Idle();
    EXPECT_FALSE(Notebook().Modified());

    // The button follows its command's state.
    TAction* print = Form->Action("FilePrint");
    print->setEnabled(false);
    // The button follows the action immediately, with no idle pass between.
    EXPECT_FALSE(button(0, "FilePrint")->isEnabled());
    Idle();
    // Idle has worked out the command's state again and overruled the setEnabled(false) above, so
    // a state set by hand does not last.
    EXPECT_TRUE(button(0, "FilePrint")->isEnabled());
    // Open drops down the recent files' menu, after a move too.
    QMenu* recent = Form->findChild<QMenu*>(QStringLiteral("RecentDropDownMenu"));
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(button(0, "FileOpen")->menu(), recent);
    Customize([&] { FromContextMenu(0); }, [&](TCustomizingDlg& d) {
        d.BtnList->setCurrentRow(1);
        QTest::mouseClick(d.UpButton, Qt::LeftButton);
    });
    EXPECT_EQ(Buttons(0).first(), QStringLiteral("FileOpen"));
    // Moving Open to the front must not lose its menu; the button is fetched again, as it may be a
    // new widget.
    EXPECT_EQ(button(0, "FileOpen")->menu(), recent);
    EXPECT_EQ(button(0, "FileOpen")->popupMode(), QToolButton::MenuButtonPopup);
}

// A maximized window must store two things: that it was maximized, and the bounds it returns to.
TEST_F(TToolBarsTest, MaximizedCloseKeepsTheNormalBounds) {
    Form->setGeometry(QRect(60, 70, 700, 500));
    // One plain restart first, so that normal holds the bounds as they come back from the settings
    // and not merely as they were requested.
    Restart();
    const QRect normal = Form->geometry();
    Form->showMaximized();
    Idle();
    Restart();
    EXPECT_EQ(RegFile->ReadWindowState(), 2);
    // The stored rectangle is the one from before maximizing; the maximized size must not replace
    // it.
    EXPECT_EQ(QRect(RegFile->ReadWindowLeft(), RegFile->ReadWindowTop(),
                    RegFile->ReadWindowWidth(), RegFile->ReadWindowHeight()),
              normal);
    EXPECT_TRUE(Form->isMaximized());
    Form->showNormal();
    Idle();
    // Leaving the maximized state in the new run leads back to the same bounds, so they were
    // restored along with the state.
    EXPECT_EQ(Form->geometry(), normal);
}
