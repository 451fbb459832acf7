// File > Recent and the Open button's drop-down, through the real window.
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "FormFixture.h"
#include "settings/LmkRegFile.h"
#include "shell/RecentFiles.h"

namespace {

struct TRecentFilesTest : TFormFixture {
    QMenu* Recent() { return Form->Menu(QStringLiteral("RecentMenu")); }
    QMenu* DropDown() { return Form->Menu(QStringLiteral("RecentDropDownMenu")); }
    TAction* History() { return Form->Action(QStringLiteral("FileHistory")); }
    // "caption|shortcut|object name" per entry.
    static QStringList Entries(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << a->text() + u'|' + a->shortcut().toString() + u'|' + a->objectName();
        return out;
    }
    void SaveAs(const char* name) {
        Questions.FileNames = {Path(name)};
        Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // A second window on the same settings file, as after a restart.
    void Restart() {
        Form.reset();
        FreeRegFile();
        CreateRegFile();
        Form = std::make_unique<TLumkoForm>();
        Form->show();
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Idle();
    }
};

TEST_F(TRecentFilesTest, SavingPutsTheNameFirstAndRenumbers) {
    // An empty list: "Recent" is an enabled entry without a submenu.
    EXPECT_TRUE(History()->isEnabled());
    EXPECT_TRUE(History()->isVisible());
    EXPECT_EQ(History()->menu<QMenu*>(), nullptr);
    EXPECT_TRUE(DropDown()->actions().isEmpty());
    EXPECT_TRUE(Form->FileMenu->actions().contains(History()));

    SaveAs("a.nib");
    SaveAs("b&c.nib");
    const QString a = Path("a.nib"), b = Path("b&&c.nib");
    EXPECT_EQ(Entries(Recent()), QStringList({"1 " + b + "|Ctrl+Shift+1|RecentMenuItem0",
                                              "2 " + a + "|Ctrl+Shift+2|RecentMenuItem1"}))
        << "numbered from 1, '&' shown as it is";
    EXPECT_EQ(Entries(DropDown()), QStringList({"1 " + b + "||OpenMenuItem0",
                                                "2 " + a + "||OpenMenuItem1"}));
    EXPECT_EQ(History()->menu<QMenu*>(), Recent());
    EXPECT_EQ(Recent()->actions().first()->statusTip(), QStringLiteral("Open this file"));

    // The list, and so both menus, comes back with the next window.
    Restart();
    EXPECT_EQ(Entries(Recent()), QStringList({"1 " + b + "|Ctrl+Shift+1|RecentMenuItem0",
                                              "2 " + a + "|Ctrl+Shift+2|RecentMenuItem1"}));
    EXPECT_EQ(DropDown()->actions().size(), 2);
}

TEST_F(TRecentFilesTest, EntriesAndTheirKeysOpenTheirFiles) {
    RegFile->WriteInteger("Main", "MaxRecentCount", 12);
    std::vector<std::string> list;
    for (int i = 0; i < 11; ++i) {
        const std::string name = "n" + std::to_string(i) + ".nib";
        WriteSampleNib(name.c_str(), "title " + std::to_string(i));
        list.push_back(StdPath(name.c_str()));
    }
    RegFile->WriteRecentList(&list);
    Restart();
    ASSERT_EQ(Recent()->actions().size(), 11);
    EXPECT_EQ(Recent()->actions()[9]->shortcut().toString(), QStringLiteral("Ctrl+Shift+0"))
        << "the tenth takes the key after 9";
    EXPECT_TRUE(Recent()->actions()[10]->shortcut().isEmpty());
    const QStringList before = Entries(Recent());

    // Entry 3 from the menu: the list is unchanged, the file is current.
    Recent()->actions()[2]->trigger();
    Idle();
    EXPECT_EQ(Notebook().FileName, list[2]);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("title 2 - Lumko"));
    EXPECT_EQ(RegFile->ReadRecentList(), list);
    EXPECT_EQ(Entries(Recent()), before);

    // The keys work wherever the focus is, the menu closed; the drop-down opens the same.
    const struct {
        int Key;
        size_t Index;
    } keys[] = {{Qt::Key_1, 0}, {Qt::Key_9, 8}, {Qt::Key_0, 9}};
    for (const auto& k : keys) {
        Form->RE->setFocus();
        Key(k.Key, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Notebook().FileName, list[k.Index]) << k.Index;
    }
    DropDown()->actions()[10]->trigger();
    Idle();
    EXPECT_EQ(Notebook().FileName, list[10]);
    EXPECT_EQ(RegFile->ReadRecentList(), list);
}

TEST_F(TRecentFilesTest, AMissingFileFailsAndStaysListed) {
    const std::vector<std::string> list = {StdPath("gone.nib")};
    RegFile->WriteRecentList(&list);
    Restart();
    Questions.Buttons = {IDOK};
    Key(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Questions.LastText(), "Can not open file \"" + Path("gone.nib") + "\".");
    EXPECT_EQ(Notebook().FileName, "(No Name)");
    EXPECT_EQ(RegFile->ReadRecentList(), list);
    EXPECT_EQ(Recent()->actions().size(), 1);
}

TEST_F(TRecentFilesTest, AnotherWindowsAdditionShowsWhenTheMenuOpens) {
    SaveAs("mine.nib");
    // Another program adds a file to the same settings.
    TLmkRegFile(RegFile->GetFileName()).AddRecentFile(StdPath("theirs.nib"));
    QMetaObject::invokeMethod(Form->FileMenu, "aboutToShow");
    EXPECT_EQ(Recent()->actions().size(), 2);
    EXPECT_EQ(Recent()->actions()[0]->text(), "1 " + Path("theirs.nib"));
}

// Both menus show the lists up to their capacities, however long the stored lists are; the
// file keeps what lies past them until the next new name cuts that list.
TEST_F(TRecentFilesTest, LongStoredListsShowUpToTheirCapacity) {
    const struct {
        const char* Section;
        const char* Prefix;
    } lists[] = {{"Recent", "RecentFile"}, {"FavoriteList", "FavoriteFile"}};
    std::vector<std::string> stored;
    for (int i = 0; i < 2000; ++i)
        stored.push_back(StdPath(("n" + std::to_string(i) + ".nib").c_str()));
    for (const auto& l : lists)
        RegFile->WriteList(l.Section, l.Prefix, &stored);
    RegFile->WriteInteger("Main", "MaxRecentCount", 3); // the favorites keep the default 4
    Restart();
    const auto shown = [](QMenu* menu, const QString& prefix) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (a->objectName().startsWith(prefix))
                out << a->text();
        return out;
    };
    const auto firstOf = [&](int count) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << QString::number(i + 1) + u' ' + QString::fromStdString(stored[size_t(i)]);
        return out;
    };
    EXPECT_EQ(shown(Recent(), QStringLiteral("RecentMenuItem")), firstOf(3));
    EXPECT_EQ(shown(DropDown(), QStringLiteral("OpenMenuItem")), firstOf(3));
    EXPECT_EQ(shown(Form->Menu(QStringLiteral("FavoriteMenu")), QStringLiteral("FavoriteMenuItem")),
              firstOf(4));

    // Storing the placement at close, and anything else, keeps every stored entry.
    Restart();
    for (const auto& l : lists) {
        SCOPED_TRACE(l.Section);
        std::vector<std::string> all;
        RegFile->ReadSectionValues(l.Section, all);
        EXPECT_EQ(all, stored);
    }
    // A new name cuts its own list to the capacity, and only that one.
    SaveAs("new.nib");
    std::vector<std::string> recent = {StdPath("new.nib"), stored[0], stored[1]};
    std::vector<std::string> all;
    RegFile->ReadSectionValues("Recent", all);
    EXPECT_EQ(all, recent);
    RegFile->ReadSectionValues("FavoriteList", all);
    EXPECT_EQ(all, stored);
}

} // namespace
