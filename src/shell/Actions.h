// The command framework of the main window. Every command is one TAction: caption, shortcut,
// hint ("tooltip|status text"), an enabled-when rule and an execute step. A TActionList
// creates the actions of a window, finds them by name and re-evaluates every rule when the
// event loop is about to go idle, before a shortcut is matched and before a menu opens.
// Everything the user starts (actions, event handlers) runs through Dispatch, the one place
// that shows errors.
#pragma once

#include <QAction>
#include <QHash>
#include <QObject>
#include <functional>

class QKeyEvent;
class QMenu;
class QWidget;

// Runs f and shows what it throws in the error box: ELumkoError and any other exception by
// its message, EAbort not at all. Nothing escapes, so it may wrap any Qt event handler.
void Dispatch(const std::function<void()>& f);
// Whether a Dispatch call is running (a command or event handler is under way, possibly
// waiting in a modal dialog).
bool Dispatching();

class TActionList;

class TAction : public QAction {
    Q_OBJECT
public:
    // Owned by parent; the name is the objectName the list finds it by.
    TAction(const QString& name, QObject* parent);

    // Without an execute step the action is disabled for good. Without a rule it is enabled
    // whenever it has an execute step.
    std::function<void()> OnExecute;
    std::function<bool()> EnabledWhen;
    // For check items whose mark follows some state rather than the action's own toggling.
    std::function<bool()> CheckedWhen;
    // The list that made it; nullptr for an action made on its own.
    TActionList* List = nullptr;

    // Re-evaluates the rules.
    void Update();
    // Runs the command from code: re-evaluates the rule, does nothing while disabled, else
    // toggles a check item and runs the execute step. Exceptions reach the caller. Returns
    // whether the step ran.
    bool Execute();

    // "tooltip|status text"; without a bar both are the whole text.
    void SetHint(const QString& hint);
    // A menu entry that runs this action under another caption, showing its shortcut and
    // following its state. Owned by this action.
    QAction* MenuEntry(const QString& caption);

private:
    void Triggered();
};

class TActionList : public QObject {
    Q_OBJECT
public:
    // The actions act on window: their shortcuts work wherever the focus is inside it.
    explicit TActionList(QWidget* window);
    ~TActionList() override;

    TAction* Add(const QString& name, const QString& caption, const QKeySequence& shortcut,
                 const QString& hint, std::function<void()> execute = {},
                 std::function<bool()> enabledWhen = {});
    // The action of that name; a name nobody created is a programming error (std::logic_error).
    TAction* Action(const QString& name) const;
    TAction* Find(const QString& name) const;
    // Re-evaluates every rule now.
    void UpdateAll();
    // Rules are re-evaluated before menu opens too.
    void WatchMenu(QMenu* menu);
    // While widget has the focus, the keys of enabled commands run the commands even where the
    // widget has a use of its own for them (an editor's selection or paste keys, say).
    void GiveShortcutsPriority(QWidget* widget);
    // Runs before every command's execute step (the window confirms an open name editor, so
    // no command throws away what was typed).
    std::function<void()> BeforeCommand;

signals:
    // A command was created.
    void ActionAdded(TAction* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsEnabledShortcut(const QKeyEvent* event, const QWidget* focus) const;

    QWidget* FWindow;
    QList<const QWidget*> FPriorityWidgets;
    QHash<QString, TAction*> FActions;
    QList<TAction*> FOrder;
    bool FUpdating = false;
};
