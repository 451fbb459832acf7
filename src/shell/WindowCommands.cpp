#include "shell/WindowCommands.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QWidget>

#include "core/Errors.h"
#include "shell/Actions.h"

static QString Program;
static qint64 Started = 0;

void TWindowCommands::SetProgram(const QString& program) {
    Program = program;
}

qint64 TWindowCommands::LastStarted() {
    return Started;
}

TWindowCommands::TWindowCommands(TWorkbench& workbench) : W(workbench) {
    TAction* fullScreen =
        W.AddAction(QStringLiteral("ViewFullScreen"), QStringLiteral("Full screen"),
                    QKeySequence(Qt::Key_F11), {}, [this] { ViewFullScreenExecute(); });
    fullScreen->setCheckable(true);
    fullScreen->CheckedWhen = [this] { return W.Window()->isFullScreen(); };
    fullScreen->Update();
    TAction* newWindow = W.AddAction(
        QStringLiteral("ServiceNewWindow"), QStringLiteral("New window..."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), {}, [this] { ServiceNewWindowExecute(); });
    W.AddEntry(QStringLiteral("ServiceMenu"), QStringLiteral("Main"), newWindow);
    W.Window()->installEventFilter(this);
}

TWindowCommands::~TWindowCommands() {
    W.Window()->removeEventFilter(this);
}

void TWindowCommands::ServiceNewWindowExecute() {
    const QString program =
        Program.isEmpty() ? QCoreApplication::applicationFilePath() : Program;
    // A window of its own: it opens no file and leaves the running Lumko its open requests.
    qint64 pid = 0;
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("--new-instance")});
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached(&pid))
        throw ELumkoError("Can not start a new window (\"" + program.toStdString() +
                          "\"): " + process.errorString().toStdString());
    Started = pid;
}

void TWindowCommands::ViewFullScreenExecute() {
    QWidget* window = W.Window();
    // The other state bits stay, so leaving full screen gives back a maximized window.
    window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
    W.UpdateActions();
}

bool TWindowCommands::eventFilter(QObject* watched, QEvent* event) {
    // A key no control took reaches the window: Esc leaves full screen before it does
    // anything else there (such as minimizing).
    if (watched == W.Window() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
            W.Window()->isFullScreen()) {
            Dispatch([this] { ViewFullScreenExecute(); });
            return true;
        }
    }
    return false;
}
