// The frame's View commands, the commands without a command, MiniManager and the tray icon,
// through the window.
#include <QDir>
#include <algorithm>
#include <filesystem>
#include <QAbstractItemModelTester>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>

#include "FormFixture.h"
#include "settings/LmkOptions.h"
#include "shell/FolderModel.h"
#include "shell/ManagerForm.h"
#include "shell/TrayIcon.h"

namespace {

struct TViewCommandsTest : TFormFixture {
    // The main window's keys act while it is the active window.
    void Reactivate() {
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    TManagerForm* Manager() { return Form->findChild<TManagerForm*>(); }
};

// The notification area as the test says it is (the offscreen platform has none), looked at
// often. A base of the fixture, so that the window is made with it.
struct TScriptedTray {
    TScriptedTray() {
        TTrayIcon::TrayAvailable = [this] { return Available; };
        TTrayIcon::CheckMilliseconds = 10;
    }
    ~TScriptedTray() {
        TTrayIcon::TrayAvailable = OldAvailable;
        TTrayIcon::CheckMilliseconds = OldCheck;
    }
    bool Available = false;
    std::function<bool()> OldAvailable = TTrayIcon::TrayAvailable;
    int OldCheck = TTrayIcon::CheckMilliseconds;
};

struct TTrayTest : TScriptedTray, TFormFixture {
    static constexpr int PatienceMs = 5000; // only reached when something is broken
    QSystemTrayIcon* Tray() { return Form->findChild<QSystemTrayIcon*>(QStringLiteral("RxTray")); }
    bool WaitForIcon(bool shown) {
        return QTest::qWaitFor([&] { return Tray()->isVisible() == shown; }, PatienceMs);
    }
    // A window made with "Minimize to System Tray" on.
    void MinimizeToTrayOn() {
        TLmkOptions o = ReadOptions(*RegFile);
        o.ToTray = true;
        WriteOptions(*RegFile, o);
        Form = std::make_unique<TLumkoForm>();
        Form->show();
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Idle();
    }
};

} // namespace

TEST_F(TViewCommandsTest, FrameLayout) {
    EXPECT_EQ(Form->TVPanel->width(), 225);
    EXPECT_EQ(Form->TVPanel->minimumWidth(), 200);
    EXPECT_EQ(Form->RE->minimumWidth(), 200);
    EXPECT_FALSE(Form->VSplitter->childrenCollapsible());
    EXPECT_EQ(Form->NaviHideBtn->height(), 16);
    EXPECT_EQ(Form->NaviHideBtn->toolTip(), QStringLiteral("Hide"));
    EXPECT_EQ(Form->NaviHideBtn->statusTip(), QStringLiteral("Hide Navigator"));
}

TEST_F(TViewCommandsTest, NavigatorHiddenByItsButtonComesBackWithCtrlB) {
    TAction* navi = Form->Action("ViewNavi");
    EXPECT_TRUE(navi->isChecked());
    EXPECT_TRUE(navi->icon().isNull());
    QTest::mouseClick(Form->NaviHideBtn, Qt::LeftButton);
    Idle();
    EXPECT_FALSE(Form->TVPanel->isVisible());
    // Hidden, the entry shows its picture instead of the check mark.
    EXPECT_FALSE(navi->isChecked());
    EXPECT_FALSE(navi->icon().isNull());
    Key(Form->RE, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(Form->TVPanel->isVisible());
    EXPECT_TRUE(navi->isChecked());
    EXPECT_TRUE(navi->icon().isNull());
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(Form->TVPanel->isVisible());
}

TEST_F(TViewCommandsTest, StatusbarToggles) {
    TAction* status = Form->Action("ViewStatus");
    EXPECT_TRUE(status->isChecked());
    status->trigger();
    Idle();
    EXPECT_FALSE(Form->StatusBar->isVisible());
    EXPECT_FALSE(status->isChecked());
    status->trigger();
    Idle();
    EXPECT_TRUE(Form->StatusBar->isVisible());
    EXPECT_TRUE(status->isChecked());
}

TEST_F(TViewCommandsTest, CtrlQShowsAndHidesOneMiniManager) {
    TAction* manager = Form->Action("ViewManager");
    EXPECT_EQ(Manager(), nullptr) << "made on first use only";
    Key(Qt::Key_Q, Qt::ControlModifier);
    TManagerForm* m = Manager();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    EXPECT_TRUE(manager->isChecked());
    EXPECT_EQ(m->windowTitle(), QStringLiteral("MiniManager"));
    EXPECT_EQ(m->size(), QSize(499, 227));
    EXPECT_TRUE(manager->icon().isNull());
    Reactivate();
    Key(Form->TV, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(m->isVisible());
    EXPECT_FALSE(manager->isChecked());
    Key(Form->TV, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(m->isVisible());
    // Its close button only hides it; the next Ctrl+Q shows the same window in its folder.
    m->ShowFolder(Dir.path());
    m->close();
    Idle();
    EXPECT_FALSE(m->isVisible());
    Reactivate();
    Key(Form->TV, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(Manager(), m);
    EXPECT_EQ(Form->findChildren<TManagerForm*>().size(), 1);
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->CurrentFolder(), Dir.path());
}

TEST_F(TViewCommandsTest, MiniManagerBrowsesOpensAndRenames) {
    Form->Action("ViewManager")->trigger();
    Idle();
    TManagerForm* m = Manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->CurrentFolder(), QDir::rootPath());
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("sub")));
    WriteFile("b.txt", "b");
    WriteFile(".hidden", "h");
    WriteFile("a.txt", "a");
    m->ShowFolder(Dir.path());
    QStringList names;
    for (int r = 0; r < m->Model->rowCount(); ++r)
        names << m->Model->index(r, 0).data().toString();
    // Hidden objects too, folders first, sorted; the settings file of the test is there.
    EXPECT_TRUE(names.contains(QStringLiteral(".hidden"))) << names.join(u' ').toStdString();
    EXPECT_EQ(names.first(), QStringLiteral("sub"));
    EXPECT_LT(names.indexOf(QStringLiteral("a.txt")), names.indexOf(QStringLiteral("b.txt")));

    // A folder opens in the list; Backspace goes back up.
    QList<QUrl> opened;
    m->OpenUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    m->ShellListView->setFocus();
    m->Activate(m->Model->IndexOf("sub"));
    EXPECT_EQ(m->CurrentFolder(), Path("sub"));
    QTest::keyClick(m->ShellListView, Qt::Key_Backspace);
    EXPECT_EQ(m->CurrentFolder(), Dir.path());
    EXPECT_EQ(m->ShellListView->currentIndex(), m->Model->IndexOf("sub"));
    // Up to the top, and no further.
    for (int i = 0; i < 64 && m->CurrentFolder() != QDir::rootPath(); ++i)
        QTest::keyClick(m->ShellListView, Qt::Key_Backspace);
    EXPECT_EQ(m->CurrentFolder(), QDir::rootPath());
    QTest::keyClick(m->ShellListView, Qt::Key_Backspace);
    EXPECT_EQ(m->CurrentFolder(), QDir::rootPath());
    m->ShowFolder(Dir.path());
    // A file is started through the desktop; a failure tells the user.
    m->Activate(m->Model->IndexOf("a.txt"));
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(Path("a.txt"))}));
    m->OpenUrl = [](const QUrl&) { return false; };
    Questions.Buttons.push_back(IDOK);
    emit m->ShellListView->activated(m->Model->IndexOf("a.txt"));
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.Asked[0].Text.contains(QStringLiteral("a.txt")));

    // Names are edited in place.
    EXPECT_TRUE(m->Model->flags(m->Model->IndexOf("b.txt")) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->Model->setData(m->Model->IndexOf("b.txt"), QStringLiteral("c.txt")));
    EXPECT_TRUE(QFile::exists(Path("c.txt")));
    EXPECT_FALSE(QFile::exists(Path("b.txt")));
}

TEST_F(TViewCommandsTest, TrayIconRestoresOnlyAMinimizedProgram) {
    auto* tray = Form->findChild<QSystemTrayIcon*>(QStringLiteral("RxTray"));
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->isVisible(), QSystemTrayIcon::isSystemTrayAvailable());
    QMenu* menu = tray->contextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, QStringList({"Exit", "Restore"}));

    const QRect bounds = Form->geometry();
    emit tray->activated(QSystemTrayIcon::Trigger);
    Idle();
    EXPECT_FALSE(Form->isMinimized());
    EXPECT_EQ(Form->geometry(), bounds);

    Form->showMinimized();
    Idle();
    ASSERT_TRUE(Form->isMinimized());
    // The right button opens the menu and is no click.
    emit tray->activated(QSystemTrayIcon::Context);
    Idle();
    EXPECT_TRUE(Form->isMinimized());
    emit tray->activated(QSystemTrayIcon::Trigger);
    Idle();
    EXPECT_FALSE(Form->isMinimized());
    Form->showMinimized();
    Idle();
    menu->actions()[1]->trigger();
    Idle();
    EXPECT_FALSE(Form->isMinimized());

    // Exit runs the program's Exit: unsaved changes are asked about first.
    Notebook().SetModified(true);
    Questions.Buttons.push_back(IDCANCEL);
    menu->actions()[0]->trigger();
    Idle();
    EXPECT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Form->isVisible());
}

TEST_F(TTrayTest, TheIconComesAndGoesWithTheNotificationArea) {
    ASSERT_NE(Tray(), nullptr);
    Idle();
    EXPECT_FALSE(Tray()->isVisible()) << "no notification area yet";
    // A panel that comes up after the program.
    Available = true;
    EXPECT_TRUE(WaitForIcon(true));
    Available = false;
    EXPECT_TRUE(WaitForIcon(false));
    Available = true;
    EXPECT_TRUE(WaitForIcon(true));
}

TEST_F(TTrayTest, MinimizingHidesTheWindowOnlyWhereItsIconShows) {
    MinimizeToTrayOn();
    // Without a notification area the window stays in the task bar, minimized.
    Form->showMinimized();
    Idle();
    EXPECT_TRUE(Form->isMinimized());
    EXPECT_TRUE(Form->isVisible());
    Form->showNormal();
    Idle();

    // Once one has come, the window goes there and its icon brings it back.
    Available = true;
    ASSERT_TRUE(WaitForIcon(true));
    Form->showMinimized();
    Idle();
    EXPECT_FALSE(Form->isVisible());
    emit Tray()->activated(QSystemTrayIcon::Trigger);
    Idle();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->isMinimized());

    // The notification area goes while the window is in it: the window comes back minimized.
    Form->showMinimized();
    Idle();
    ASSERT_FALSE(Form->isVisible());
    Available = false;
    ASSERT_TRUE(WaitForIcon(false));
    Idle();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->isMinimized());

    // Gone just before minimizing, not yet looked at: the window is not hidden either.
    Form->showNormal();
    Available = true;
    ASSERT_TRUE(WaitForIcon(true));
    TTrayIcon::CheckMilliseconds = 60 * 60 * 1000;
    MinimizeToTrayOn();
    ASSERT_TRUE(Tray()->isVisible());
    Available = false;
    Form->showMinimized();
    Idle();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->isMinimized());
    EXPECT_FALSE(Tray()->isVisible());
}

TEST_F(TViewCommandsTest, MiniManagerKeepsFilesWhoseNamesShowAlikeApart) {
    // Three names that all show as "a\uFFFD.nib": two are no valid UTF-8, one holds the
    // replacement character itself.
    const std::string folder = StdPath("odd");
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("odd")));
    // The temporary folder removes files by text names, which these are not.
    struct TRemove {
        std::string Folder;
        ~TRemove() { std::filesystem::remove_all(Folder); }
    } removeOdd{folder};
    const std::vector<std::string> names = {"a\xFF.nib", "a\xFE.nib", "a\xEF\xBF\xBD.nib",
                                            "b.nib"};
    for (const std::string& name : names)
        WriteFileAtomic(folder + "/" + name, "is " + name);
    auto contentOf = [&](const std::string& name) {
        return FileExists(folder + "/" + name) ? ReadWholeFile(folder + "/" + name)
                                               : std::string("(none)");
    };

    Form->Action("ViewManager")->trigger();
    Idle();
    TManagerForm* m = Manager();
    ASSERT_NE(m, nullptr);
    QAbstractItemModelTester tester(m->Model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    m->ShowFolder(Path("odd"));
    QListView* view = m->ShellListView;
    QAbstractItemModel* model = view->model();
    QStringList shown;
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        shown << model->index(r, 0, view->rootIndex()).data().toString();
    const QString alike = QStringLiteral("a\uFFFD.nib");
    ASSERT_EQ(shown, QStringList({alike, alike, alike, QStringLiteral("b.nib")}));

    // Opening each of them asks the desktop for that very file.
    QList<QUrl> opened;
    m->OpenUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    std::vector<std::string> openedPaths;
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        emit view->activated(model->index(r, 0, view->rootIndex()));
        ASSERT_EQ(opened.size(), r + 1);
        EXPECT_TRUE(opened.back().isLocalFile());
        openedPaths.push_back(QByteArray::fromPercentEncoding(opened.back().path(
                                                                  QUrl::FullyEncoded).toLatin1())
                                  .toStdString());
    }
    std::vector<std::string> expected;
    for (const std::string& name : names)
        expected.push_back(folder + "/" + name);
    std::sort(expected.begin(), expected.end());
    std::sort(openedPaths.begin(), openedPaths.end());
    EXPECT_EQ(openedPaths, expected);

    // Renamed in place, by F2 and Enter: the entry chosen is the file renamed.
    auto rename = [&](int row, const QString& text) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        // The user works in the MiniManager: F2 is the main window's rename elsewhere.
        m->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m));
        view->setFocus();
        view->setCurrentIndex(index);
        QTest::keyClick(view, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(view->isAncestorOf(editor)) << "the list's own editor";
        if (!text.isNull()) {
            editor->selectAll();
            editor->insert(text);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        Idle();
    };
    const struct {
        int Row;
        QString Text;     // null: confirmed unchanged
        const char* Made; // the new name; nullptr: every file stays as it was
        bool Refused;
    } renames[] = {
        {0, QString(), nullptr, false},
        // The name typed is the one with the replacement character, which exists.
        {3, alike, nullptr, true},
        {1, QStringLiteral("c.nib"), "c.nib", false},
    };
    for (const auto& c : renames) {
        SCOPED_TRACE(c.Row);
        const std::string name =
            QByteArray::fromPercentEncoding(opened.at(c.Row).fileName(QUrl::FullyEncoded).toLatin1())
                .toStdString();
        Questions.Asked.clear();
        if (c.Refused)
            Questions.Buttons.push_back(IDOK);
        rename(c.Row, c.Text);
        ASSERT_EQ(Questions.Asked.size(), c.Refused ? 1u : 0u);
        if (c.Refused) {
            EXPECT_TRUE(Questions.LastText().contains(QStringLiteral("Cannot rename \"b.nib\"")))
                << Questions.LastText().toStdString();
        }
        for (const std::string& n : names)
            EXPECT_EQ(contentOf(n), n == name && c.Made ? "(none)" : "is " + n);
        if (c.Made) {
            EXPECT_EQ(contentOf(c.Made), "is " + name);
        }
    }
    // Sorted into its place once the editor is gone, and still the chosen entry.
    Idle();
    EXPECT_EQ(model->index(3, 0, view->rootIndex()).data().toString(), QStringLiteral("c.nib"));
    EXPECT_EQ(view->currentIndex().data().toString(), QStringLiteral("c.nib"));
}

TEST_F(TViewCommandsTest, MiniManagerFollowsItsFolderWithoutClosingANameBeingEdited) {
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("live")));
    for (const char* name : {"b.txt", "d.txt", "f.txt"})
        WriteFile((std::string("live/") + name).c_str(), name);
    Form->Action("ViewManager")->trigger();
    Idle();
    TManagerForm* m = Manager();
    ASSERT_NE(m, nullptr);
    QAbstractItemModelTester tester(m->Model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    m->ShowFolder(Path("live"));
    QList<QUrl> opened;
    m->OpenUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    auto shown = [m] {
        QStringList out;
        for (int r = 0; r < m->Model->rowCount(); ++r)
            out << m->Model->index(r, 0).data().toString();
        return out.join(u' ');
    };
    m->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    m->ShellListView->setFocus();
    m->ShellListView->setCurrentIndex(m->Model->IndexOf("d.txt"));
    QTest::keyClick(m->ShellListView, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(QStringLiteral("z.txt"));

    // Another program adds and removes files meanwhile.
    WriteFile("live/a.txt", "a");
    WriteFile("live/e.txt", "e");
    ASSERT_TRUE(QFile::remove(Path("live/b.txt")));
    m->Model->Refresh();
    EXPECT_EQ(shown(), "a.txt d.txt e.txt f.txt");
    ASSERT_EQ(QApplication::focusWidget(), editor) << "the name being edited stays open";
    EXPECT_EQ(editor->text(), "z.txt");
    // Enter confirms the name and opens nothing.
    QTest::keyClick(editor, Qt::Key_Return);
    Idle();
    EXPECT_TRUE(QFile::exists(Path("live/z.txt")));
    EXPECT_FALSE(QFile::exists(Path("live/d.txt")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(shown(), "a.txt e.txt f.txt z.txt");
    EXPECT_EQ(m->ShellListView->currentIndex().data().toString(), "z.txt");
}
