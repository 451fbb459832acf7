// Full screen (F11, Esc, the View toolbar's button) and New window (Ctrl+Shift+N).
#include <QFileInfo>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include "FormFixture.h"
#include "OpenRequestSteps.h"
#include "core/OpenRequest.h"
#include "shell/OpenRequestServer.h"
#include "shell/WindowCommands.h"

namespace {

// Drives the main window through key presses, toolbar actions and a restart, then checks its
// state, the stored settings and, for a new window, a real second process. The helpers let pending
// events run before state is read, because window changes arrive through the event loop. Tests
// that point the static program setting elsewhere put it back to empty afterwards, since it
// outlives the form.
struct TWindowCommandsTest : TFormFixture {
    bool FullScreen() {
        Idle();
        return Form->isFullScreen();
    }
    // The old form goes before its settings object, and both are made anew, so what is read
    // afterwards belongs to a fresh start. Pointers taken from the old form, such as actions and
    // widgets, must not be used after this call.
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
    // Searches every toolbar of the form and returns the first action with this object name, or
    // null if none has it.
    QAction* ToolBarButton(const char* name) {
        for (QToolBar* bar : Form->findChildren<QToolBar*>())
            for (QAction* entry : bar->actions())
                if (entry->objectName() == QLatin1String(name))
                    return entry;
        return nullptr;
    }
};

TEST_F(TWindowCommandsTest, F11TogglesFullScreenAndEscLeavesIt) {
    TAction* full = Form->Action("ViewFullScreen");
    EXPECT_EQ(full->text(), QStringLiteral("Full screen"));
    EXPECT_EQ(full->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_TRUE(full->isEnabled());
    // Taken before the first F11, as the size that the settings must hold after the restart.
    const QRect normal = Form->geometry();
    // Each pass ends outside full screen, so the second widget starts from the same state as the
    // first.
    for (QWidget* focus : {static_cast<QWidget*>(Form->TV), static_cast<QWidget*>(Form->RE)}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        focus->setFocus();
        Key(focus, Qt::Key_F11);
        EXPECT_TRUE(FullScreen());
        EXPECT_TRUE(full->isChecked());
        Key(focus, Qt::Key_F11);
        EXPECT_FALSE(FullScreen());
        EXPECT_FALSE(full->isChecked());
        Key(focus, Qt::Key_F11);
        ASSERT_TRUE(FullScreen());
        Key(focus, Qt::Key_Escape);
        EXPECT_FALSE(FullScreen());
        Key(focus, Qt::Key_Escape);
        EXPECT_FALSE(FullScreen()) << "Esc outside full screen does not enter it";
        EXPECT_FALSE(Form->isMinimized());
    }
    // The View toolbar's button.
    QAction* button = ToolBarButton("ViewFullScreen");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    // The window stays in full screen on purpose, so that Restart closes it in that state.
    button->trigger();
    EXPECT_TRUE(FullScreen());
    // Full screen is not kept: the next start has the window's normal place.
    Restart();
    EXPECT_FALSE(Form->isFullScreen());
    EXPECT_EQ(RegFile->ReadWindowState(), 0);
    EXPECT_EQ(RegFile->ReadWindowWidth(), normal.width());
    EXPECT_EQ(RegFile->ReadWindowHeight(), normal.height());
}

TEST_F(TWindowCommandsTest, WithMinimizeByEscTheFirstEscLeavesFullScreen) {
    // Written before Restart, so that the form created there starts with the option on.
    RegFile->WriteBool("Options", "MinimizeOnEsc", true);
    Restart();
    Form->TV->setFocus();
    Key(Form->TV, Qt::Key_F11);
    ASSERT_TRUE(FullScreen());
    Key(Form->TV, Qt::Key_Escape);
    EXPECT_FALSE(FullScreen());
    EXPECT_FALSE(Form->isMinimized());
    Key(Form->TV, Qt::Key_Escape);
    EXPECT_TRUE(Form->isMinimized()) << "the next Esc minimizes, as the option says";
}

// Whether process pid runs with argument arg.
bool RunsWith(qint64 pid, const QByteArray& arg) {
    // Arguments in this file end with a zero byte, so "prog\0--new-instance\0" splits into "prog",
    // "--new-instance" and an empty piece, and only a whole argument matches. A process that is
    // gone has no such file, which gives false.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    return cmdline.readAll().split('\0').contains(arg);
}

ino_t SocketInode() {
    // Zero stands for no socket at the path. The inode tells the same socket from one removed and
    // created again under the same name, which the path alone would not show.
    struct stat st {};
    return ::stat(OpenRequestSocketPath().c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(TWindowCommandsTest, NewWindowStartsASecondLumkoThatLeavesTheSocketAlone) {
    TAction* newWindow = Form->Action("ServiceNewWindow");
    EXPECT_EQ(newWindow->text(), QStringLiteral("New window..."));
    EXPECT_EQ(newWindow->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    EXPECT_TRUE(Form->ServiceMenu->actions().contains(newWindow));
    ASSERT_TRUE(Form->OpenServer->Listening());
    const ino_t socket = SocketInode();
    ASSERT_NE(socket, 0u);
    // The second program keeps its settings apart from this one's.
    const QString childSettings = Path("child.reg");
    // Must be set before the key press, because a child process gets its environment when it
    // starts.
    qputenv("LUMKO_SETTINGS", QFile::encodeName(childSettings));
    TWindowCommands::SetProgram(QStringLiteral(LUMKO_BINARY));
    Key(Form->TV, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    TWindowCommands::SetProgram({});
    const qint64 pid = TWindowCommands::LastStarted();
    // Stops the test before the kill at its end, where a pid of zero or below would signal a whole
    // group of processes.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(RunsWith(pid, "--new-instance"));
    // Up once it wrote its settings; then longer than its server waits to look again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(childSettings); }, 15000));
    QTest::qWait(3000);
    EXPECT_TRUE(RunsWith(pid, "--new-instance")) << "the new window runs";
    EXPECT_EQ(SocketInode(), socket) << "the first window keeps its socket";
    EXPECT_TRUE(Form->OpenServer->Listening());
    WriteSampleNib("sample.nib");
    EXPECT_TRUE(SendServed(StdPath("sample.nib")));
    Idle();
    EXPECT_EQ(Names(), "A;.A1;B;") << "the open request reached the first window";
    ::kill(static_cast<pid_t>(pid), SIGTERM);
}

TEST_F(TWindowCommandsTest, ANewWindowThatCannotStartIsTold) {
    TWindowCommands::SetProgram(Path("no-such-lumko"));
    // The answer is queued before the trigger, so the message box finds it when it is asked.
    Questions.Buttons = {IDOK};
    Form->Action("ServiceNewWindow")->trigger();
    Idle();
    TWindowCommands::SetProgram({});
    // An assertion rather than an expectation, since the next check reads the first entry.
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.Asked[0].Text.startsWith(QStringLiteral("Can not start a new window")))
        << Questions.Asked[0].Text.toStdString();
}

} // namespace
