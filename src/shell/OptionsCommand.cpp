#include "shell/OptionsCommand.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextCursor>
#include <QWidget>

#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/uUtils.h"
#include "editor/EditorAdapter.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/Icons.h"
#include "shell/MessageBox.h"
#include "shell/OptionsDlg.h"

TOptionsCommand::TOptionsCommand(TWorkbench& workbench) : W(workbench) {
    W.AddEntry(QStringLiteral("ServiceMenu"), QStringLiteral("Main"),
               W.AddAction(QStringLiteral("ServiceOptions"), QStringLiteral("Options..."),
                           QKeySequence(Qt::Key_F9), QStringLiteral("Options|Program options"),
                           [this] { ServiceOptionsExecute(); }));
    W.Window()->installEventFilter(this);
    W.EditorWidget().installEventFilter(this);
    if (TLmkRegFile* reg = W.Settings())
        Apply(ReadOptions(*reg));
}

TOptionsCommand::~TOptionsCommand() {
    W.EditorWidget().removeEventFilter(this);
    W.Window()->removeEventFilter(this);
}

void TOptionsCommand::ServiceOptionsExecute() {
    TLmkOptions options = FOptions;
    if (TLmkRegFile* reg = W.Settings())
        options = ReadOptions(*reg);
    // A feature that sends the user to its page names it in the command's data.
    const QString page = W.Action(QStringLiteral("ServiceOptions"))->data().toString();
    if (ShowOptions(W.Window(), options, W.OptionsPages(), page))
        Apply(options);
}

void TOptionsCommand::Apply(const TLmkOptions& options) {
    QWidget* window = W.Window();
    const bool onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    FOptions = options;
    if (onTop != options.AlwaysOnTop) {
        // Changing the flag hides a shown window.
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, options.AlwaysOnTop);
        if (visible)
            window->show();
    }
    // The editor types a tab character with the key that does not move the focus.
    W.EditorWidget().setTabChangesFocus(options.TabKey == TTabKey::CtrlTab);
}

bool TOptionsCommand::EditorTabKey(QKeyEvent* event) {
    if (event->key() != Qt::Key_Tab)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier && mods != Qt::NoModifier)
        return false;
    const bool ctrl = mods == Qt::ControlModifier;
    TLumkoEditor& editor = W.EditorWidget();
    if (ctrl == (FOptions.TabKey == TTabKey::CtrlTab)) {
        // This key types the tab character.
        if (!ctrl)
            return false; // the editor does it itself
        if (!editor.isReadOnly())
            editor.textCursor().insertText(QStringLiteral("\t"));
        return true;
    }
    if (!ctrl)
        return false; // Tab moves the focus itself
    // Ctrl+Tab moves the focus as Tab would.
    for (QWidget* next = editor.nextInFocusChain(); next && next != &editor;
         next = next->nextInFocusChain())
        if (next->window() == editor.window() && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    return true;
}

bool TOptionsCommand::eventFilter(QObject* watched, QEvent* event) {
    QWidget* window = W.Window();
    if (watched == &W.EditorWidget()) {
        if (event->type() == QEvent::KeyPress && EditorTabKey(static_cast<QKeyEvent*>(event)))
            return true;
        // Ctrl+Tab is the editor's here, not a shortcut's.
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
                event->accept();
                return true;
            }
        }
        return false;
    }
    if (watched != window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (!FShown) {
            FShown = true;
            QMetaObject::invokeMethod(
                this, [this] { FormShown(); }, Qt::QueuedConnection);
        }
        break;
    case QEvent::KeyPress: {
        // A key no control took reaches the window.
        auto* key = static_cast<QKeyEvent*>(event);
        // Esc in full screen leaves full screen first.
        if (FOptions.MinimizeOnEsc && key->key() == Qt::Key_Escape &&
            key->modifiers() == Qt::NoModifier && !window->isFullScreen()) {
            window->showMinimized();
            return true;
        }
        break;
    }
    case QEvent::WindowStateChange:
        // Whether the icon is there is decided once the notification area has been looked at.
        if (FOptions.ToTray && window->isMinimized())
            QMetaObject::invokeMethod(
                this, [this] { MinimizeToTray(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}

bool TOptionsCommand::TrayIconShown() const {
    // The icon shows only while a notification area shows it.
    const auto* tray = W.Window()->findChild<QSystemTrayIcon*>(QStringLiteral("RxTray"));
    return tray && tray->isVisible();
}

void TOptionsCommand::MinimizeToTray() {
    // Only the notification-area icon can bring a hidden window back; without it the window
    // stays minimized, where the task bar still has it.
    QWidget* window = W.Window();
    if (window->isMinimized() && TrayIconShown())
        window->hide();
}

void TOptionsCommand::FormShown() {
    TLmkRegFile* reg = W.Settings();
    if (!reg)
        return;
    if (reg->IsMemoryOnly())
        Dispatch([&] {
            ShowMessageBox(QString::fromLatin1(AppTitle),
                           QString::fromStdString(FormatStr(MsgSettingsNotKept,
                                                            ShownPath(reg->GetFileName()).c_str())),
                           MB_OK | MB_ICONINFORMATION);
        });
    OpenOnStart();
}

void TOptionsCommand::OpenOnStart() {
    TLmkRegFile* reg = W.Settings();
    std::string name;
    if (FOptions.OnRun == TOnRun::LastRecent)
        name = reg->ReadRecentFile(0);
    else if (FOptions.OnRun == TOnRun::DirectFile)
        name = FOptions.RunFile;
    // A file that cannot be opened leaves the new notebook, and the error box says why.
    if (!name.empty())
        Dispatch([&] { W.OpenFile(QFile::decodeName(QByteArray::fromStdString(name))); });
}
