// The Favorite menu, "Add..." and the ordering dialog, through the real window.
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "DialogSteps.h"
#include "FormFixture.h"
#include "editor/FileQueryForm.h"
#include "settings/LmkRegFile.h"
#include "shell/ColorButton.h"
#include "shell/FChangeForm.h"

namespace {

using TStrings = std::vector<std::string>;

struct TFavoritesTest : TFormFixture {
    // A closed dialog gives the window back its activation, which its keys need.
    void Activate() {
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    void WindowKey(int key, Qt::KeyboardModifiers mods) { Key(Form->TV, key, mods); }
    // The favorite entries of the menu: "caption|shortcut".
    QStringList Entries() {
        QStringList out;
        for (QAction* a : Form->FavoriteMenu->actions())
            if (a->objectName().startsWith(QStringLiteral("FavoriteMenuItem")))
                out << a->text() + u'|' + a->shortcut().toString();
        return out;
    }
    TStrings Files(std::initializer_list<const char*> names) {
        TStrings out;
        for (const char* n : names) {
            if (!FileExists(StdPath(n)))
                WriteSampleNib(n, n);
            out.push_back(StdPath(n));
        }
        return out;
    }
    void SetFavorites(const TStrings& list) {
        RegFile->WriteFavoriteList(&list);
        // The menu is built from the store when the window is: rebuild it the way OK does.
        OpenDialog([](TFChangeForm& f) { f.OkBtn->click(); });
    }
    void OpenDialog(std::function<void(TFChangeForm&)> step) {
        Activate();
        WhenShown<TFChangeForm>(std::move(step));
        WindowKey(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    }
    static QStringList Items(const TFChangeForm& f) {
        QStringList out;
        for (int i = 0; i < f.FListBox->count(); ++i)
            out << f.FListBox->item(i)->text();
        return out;
    }
    // Adds with "Add..." (Ctrl+D), typing name into the query.
    void AddFavorite(const QString& name) {
        Activate();
        WhenShown<TFileQueryForm>([name](TFileQueryForm& q) {
            q.QueryEdit->setText(name);
            q.OkBtn->click();
        });
        WindowKey(Qt::Key_D, Qt::ControlModifier);
    }
};

TEST_F(TFavoritesTest, AddPutsTheFileFirstUpToTheCapacity) {
    TAction* add = Form->Action(QStringLiteral("FavoriteAdd"));
    EXPECT_FALSE(add->isEnabled()) << "a notebook without a file has nothing to add";
    const TStrings files = Files({"a.nib", "b.nib", "c.nib", "d.nib", "e.nib"});
    Form->OpenFile(Path("a.nib"));
    Idle();
    EXPECT_TRUE(add->isEnabled());

    // The query starts with the current file; OK adds it.
    WhenShown<TFileQueryForm>([this](TFileQueryForm& q) {
        EXPECT_EQ(q.windowTitle(), QStringLiteral("Favorites"));
        EXPECT_EQ(q.PromptLabel->text(), QStringLiteral("Add path and file name:"));
        EXPECT_EQ(q.QueryEdit->text(), Path("a.nib"));
        q.OkBtn->click();
    });
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(RegFile->ReadFavoriteList(), TStrings{files[0]});
    EXPECT_EQ(Entries(), QStringList({"1 " + Path("a.nib") + "|Ctrl+1"}));

    // Blanks around the name are dropped; an empty or unknown name adds nothing, silently.
    for (const char* n : {"b.nib", "c.nib", "d.nib"})
        AddFavorite("  " + Path(n) + " ");
    AddFavorite(QString());
    AddFavorite(Path("nowhere.nib"));
    Activate();
    WhenShown<TFileQueryForm>([](TFileQueryForm& q) { q.CancelBtn->click(); });
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(RegFile->ReadFavoriteList(), (TStrings{files[3], files[2], files[1], files[0]}));
    EXPECT_TRUE(Questions.Asked.empty());

    // A fifth goes first and the last one is dropped.
    AddFavorite(Path("e.nib"));
    EXPECT_EQ(RegFile->ReadFavoriteList(), (TStrings{files[4], files[3], files[2], files[1]}));
    EXPECT_EQ(Entries(), QStringList({"1 " + Path("e.nib") + "|Ctrl+1", "2 " + Path("d.nib") + "|Ctrl+2",
                                      "3 " + Path("c.nib") + "|Ctrl+3", "4 " + Path("b.nib") + "|Ctrl+4"}));
    // An entry opens its file, by mouse or key, and the file enters the recent list.
    Activate();
    WindowKey(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(Notebook().FileName, files[2]);
    EXPECT_EQ(RegFile->ReadRecentList().front(), files[2]);
    EXPECT_EQ(Form->Menu(QStringLiteral("RecentMenu"))->actions().first()->text(),
              "1 " + Path("c.nib"));
}

TEST_F(TFavoritesTest, TheDialogsOrderReachesTheMenuOnlyWithOk) {
    const TStrings files = Files({"a.nib", "b.nib", "c.nib"});
    SetFavorites(files);
    const QStringList before = Entries();
    ASSERT_EQ(before.size(), 3);

    // Reordered and cancelled: menu and store unchanged.
    OpenDialog([&](TFChangeForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Odering favorites"));
        EXPECT_EQ(Items(f), QStringList({Path("a.nib"), Path("b.nib"), Path("c.nib")}));
        EXPECT_EQ(f.FListBox->currentRow(), 0) << "the first entry is selected";
        QTest::keyClick(f.FListBox, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(Items(f), QStringList({Path("b.nib"), Path("a.nib"), Path("c.nib")}));
        QTest::keyClick(f.FListBox, Qt::Key_Escape);
    });
    EXPECT_EQ(RegFile->ReadFavoriteList(), files);
    EXPECT_EQ(Entries(), before);

    // With OK the entries and their keys follow the new order.
    OpenDialog([](TFChangeForm& f) {
        f.FListBox->setCurrentRow(2);
        QTest::keyClick(f.FListBox, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(f.FListBox, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(f.FListBox, Qt::Key_Return);
    });
    EXPECT_EQ(RegFile->ReadFavoriteList(), (TStrings{files[2], files[0], files[1]}));
    EXPECT_EQ(Entries(), QStringList({"1 " + Path("c.nib") + "|Ctrl+1", "2 " + Path("a.nib") + "|Ctrl+2",
                                      "3 " + Path("b.nib") + "|Ctrl+3"}));

    // Open stores the edited list, then opens the chosen file.
    OpenDialog([](TFChangeForm& f) {
        f.FListBox->setCurrentRow(1);
        f.ActionFEditDelete->trigger();
        EXPECT_EQ(f.FListBox->currentRow(), 1) << "the selection stays in place";
        f.ActionFEditGo->trigger();
    });
    EXPECT_EQ(RegFile->ReadFavoriteList(), (TStrings{files[2], files[1]}));
    EXPECT_EQ(Notebook().FileName, files[1]);
    // A double-click does the same.
    OpenDialog([](TFChangeForm& f) {
        QListWidgetItem* item = f.FListBox->item(0);
        emit f.FListBox->itemDoubleClicked(item);
    });
    EXPECT_EQ(Notebook().FileName, files[2]);
}

TEST_F(TFavoritesTest, DialogActionsAtTheEdges) {
    const TStrings files = Files({"a.nib", "b.nib"});
    SetFavorites(files);
    OpenDialog([&](TFChangeForm& f) {
        const QStringList start = Items(f);
        f.ActionFEditUp->trigger(); // the first entry
        EXPECT_EQ(Items(f), start);
        f.FListBox->setCurrentRow(1);
        f.ActionFEditDown->trigger(); // the last entry
        EXPECT_EQ(Items(f), start);
        EXPECT_EQ(f.FListBox->currentRow(), 1);

        // Add: an open dialog; a name already listed, in any letter case, is not added twice.
        Questions.FileNames = {Path("A.NIB"), Path("new.nib"), QString(), Path("other.nib")};
        f.ActionFEditAdd->trigger();
        f.ActionFEditAdd->trigger();
        f.ActionFEditAdd->trigger(); // cancelled
        EXPECT_EQ(Items(f), start + QStringList{Path("new.nib")});
        EXPECT_EQ(f.FListBox->currentRow(), 1) << "adding keeps the selection";
        f.ActionFEditAdd->trigger();
        EXPECT_EQ(Items(f).size(), 4);
        EXPECT_EQ(Questions.Asked.back().Filter, QStringLiteral("Все файлы (*)"));

        // At the capacity (4) Add refuses with a message.
        Questions.Buttons = {IDOK};
        f.ActionFEditAdd->trigger();
        EXPECT_EQ(Items(f).size(), 4);
        EXPECT_EQ(Questions.Asked.back().Caption, QStringLiteral("Odering favorites"));
        EXPECT_EQ(Questions.LastText(), QStringLiteral("Maximum Favorite count exceeded."));
        EXPECT_EQ(Questions.Asked.back().Flags, unsigned(MB_OK | MB_ICONINFORMATION));

        // Deleting the last entry selects the new last one; the only entry leaves nothing.
        f.FListBox->setCurrentRow(3);
        QTest::keyClick(f.FListBox, Qt::Key_Delete);
        EXPECT_EQ(f.FListBox->currentRow(), 2);
        while (f.FListBox->count() > 0)
            f.ActionFEditDelete->trigger();
        EXPECT_EQ(f.FListBox->currentRow(), -1);
        f.ActionFEditDelete->trigger();
        f.ActionFEditGo->trigger(); // nothing selected: nothing happens
        EXPECT_TRUE(f.isVisible());
        f.OkBtn->click();
    });
    EXPECT_TRUE(RegFile->ReadFavoriteList().empty());
    EXPECT_TRUE(Entries().isEmpty());
}

// A drop goes to the entry under the pointer; below the last entry it is refused.
TEST_F(TFavoritesTest, DraggingMovesTheSelectedEntry) {
    SetFavorites(Files({"a.nib", "b.nib", "c.nib"}));
    OpenDialog([this](TFChangeForm& f) {
        f.resize(400, 300);
        QListWidget* list = f.FListBox;
        QWidget* port = list->viewport();
        auto over = [&](int row) {
            return row < 0 ? QPoint(5, port->height() - 2) : list->visualItemRect(list->item(row)).center();
        };
        auto drag = [&](int row, bool drop) {
            QMimeData data;
            data.setData(TFavoriteListBox::DragFormat, "0");
            QDragEnterEvent enter(over(row), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &enter);
            QDragMoveEvent move(over(row), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &move);
            const bool accepted = move.isAccepted();
            if (drop && accepted) {
                QDropEvent ev(QPointF(over(row)), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(port, &ev);
            }
            return accepted;
        };
        list->setCurrentRow(0);
        EXPECT_FALSE(drag(-1, false)) << "beyond the last entry";
        EXPECT_TRUE(drag(2, true));
        EXPECT_EQ(Items(f), QStringList({Path("b.nib"), Path("c.nib"), Path("a.nib")}));
        EXPECT_EQ(list->currentRow(), 2);
        EXPECT_TRUE(drag(0, true));
        EXPECT_EQ(Items(f), QStringList({Path("a.nib"), Path("b.nib"), Path("c.nib")}));
        // Anything else dragged here is refused.
        QMimeData text;
        text.setText(QStringLiteral("x"));
        QDragEnterEvent enter(over(1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &enter);
        EXPECT_FALSE(enter.isAccepted());
        QDragMoveEvent foreign(over(1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &foreign);
        EXPECT_FALSE(foreign.isAccepted());
        f.CancelBtn->click();
    });
}

TEST_F(TFavoritesTest, ButtonsWithTextIsStoredAtOnce) {
    EXPECT_TRUE(RegFile->ReadToolBarCaptions()) << "text by default";
    auto size = [](TFChangeForm& f) {
        return f.ToolBar->widgetForAction(f.ActionFEditUp)->size();
    };
    OpenDialog([&](TFChangeForm& f) {
        EXPECT_TRUE(f.ActionFShowLabels->isChecked());
        EXPECT_EQ(f.ToolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(f.ToolBarPopupMenu->actions(), QList<QAction*>{f.ActionFShowLabels});
        f.ActionFShowLabels->trigger();
        EXPECT_EQ(f.ToolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(size(f), QSize(22, 23));
        f.CancelBtn->click();
    });
    EXPECT_FALSE(RegFile->ReadToolBarCaptions()) << "stored whatever the dialog's result";
    // The next dialog, also after a restart, starts without text.
    Form.reset();
    FreeRegFile();
    CreateRegFile();
    Form = std::make_unique<TLumkoForm>();
    Form->show();
    Idle();
    OpenDialog([&](TFChangeForm& f) {
        EXPECT_FALSE(f.ActionFShowLabels->isChecked());
        EXPECT_EQ(size(f), QSize(22, 23));
        f.ActionFShowLabels->trigger();
        EXPECT_EQ(f.ToolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        f.CancelBtn->click();
    });
    EXPECT_TRUE(RegFile->ReadToolBarCaptions());
}

} // namespace
