/*
 * Runs a window's commands and keeps their enabled and checked state in step with rule callbacks.
 * TActionList creates the actions and refreshes them all before the event loop blocks, before a
 * watched menu opens and before a shortcut is matched. A trigger, from Qt or through a menu entry,
 * refreshes its action once more and, if that is still enabled, runs BeforeCommand and then
 * OnExecute inside Dispatch, which turns exceptions into a message box. Execute called directly
 * has no such guard: its exceptions reach the caller.
 */
#include "shell/Actions.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <stdexcept>

#include "core/Errors.h"
#include "shell/MessageBox.h"

// A count rather than a flag, since commands can nest: an inner Dispatch takes it from 1 to 2 and
// back, and Dispatching() stays true for the outer one.
static int DispatchDepth = 0;

void Dispatch(const std::function<void()>& f) {
    // Declared outside the try, so the count drops only after the handlers: Dispatching() is still
    // true while ShowErrorBox runs.
    struct TDepth {
        TDepth() { ++DispatchDepth; }
        ~TDepth() { --DispatchDepth; }
    } depth;
    try {
        f();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
}

bool Dispatching() {
    return DispatchDepth > 0;
}

TAction::TAction(const QString& name, QObject* parent) : QAction(parent) {
    setObjectName(name);
    setEnabled(false);
    connect(this, &QAction::triggered, this, [this] { Dispatch([this] { Triggered(); }); });
}

void TAction::Update() {
    // An action without OnExecute stays disabled whatever its rule says; one without EnabledWhen
    // is then enabled.
    const bool enabled = OnExecute && (!EnabledWhen || EnabledWhen());
    if (enabled != isEnabled())
        setEnabled(enabled);
    if (CheckedWhen) {
        const bool checked = CheckedWhen();
        if (checked != isChecked())
            setChecked(checked);
    }
}

bool TAction::Execute() {
    Update();
    if (!isEnabled())
        return false;
    // Qt has not toggled anything on this path, so a check item without a rule is flipped here,
    // before OnExecute, which sees the new state as it does after a click.
    if (isCheckable() && !CheckedWhen)
        setChecked(!isChecked());
    if (List && List->BeforeCommand)
        List->BeforeCommand();
    OnExecute();
    return true;
}

void TAction::Triggered() {
    // Qt has toggled a check item already; the rule may have changed since it was last seen.
    Update();
    if (!isEnabled()) {
        // Takes back Qt's toggle, as the command does not run. An item with CheckedWhen was
        // already set by Update.
        if (isCheckable() && !CheckedWhen)
            setChecked(!isChecked());
        return;
    }
    if (List && List->BeforeCommand)
        List->BeforeCommand();
    OnExecute();
}

void TAction::SetHint(const QString& hint) {
    // "Open|Opens a file" gives the tool tip "Open" and the status tip "Opens a file"; without a
    // bar both get the whole text.
    const qsizetype bar = hint.indexOf(u'|');
    setToolTip(bar < 0 ? hint : hint.left(bar));
    setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QAction* TAction::MenuEntry(const QString& caption) {
    auto* entry = new QAction(this);
    auto follow = [this, entry, caption] {
        // Text after a TAB is shown as the shortcut without binding the key a second time.
        const QString keys = shortcut().toString(QKeySequence::NativeText);
        entry->setText(keys.isEmpty() ? caption : caption + u'\t' + keys);
        entry->setStatusTip(statusTip());
        entry->setToolTip(toolTip());
        entry->setIcon(icon());
        entry->setEnabled(isEnabled());
        entry->setVisible(isVisible());
        entry->setCheckable(isCheckable());
        entry->setChecked(isChecked());
    };
    follow();
    // With the entry as context, the connection ends when the entry is destroyed.
    connect(this, &QAction::changed, entry, follow);
    // A click toggles only the entry, so Execute, which flips the action itself, is the right call
    // here and not Triggered.
    connect(entry, &QAction::triggered, this, [this] { Dispatch([this] { Execute(); }); });
    return entry;
}

TActionList::TActionList(QWidget* window) : QObject(window), FWindow(window) {
    // The rules run each time the event loop is about to wait, so they have to be quick.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(window->thread()))
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &TActionList::UpdateAll);
    qApp->installEventFilter(this);
}

TActionList::~TActionList() {
    qApp->removeEventFilter(this);
}

TAction* TActionList::Add(const QString& name, const QString& caption, const QKeySequence& shortcut,
                          const QString& hint, std::function<void()> execute,
                          std::function<bool()> enabledWhen) {
    if (FActions.contains(name))
        throw std::logic_error("Action " + name.toStdString() + " exists already");
    auto* action = new TAction(name, FWindow);
    action->List = this;
    action->setText(caption);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    if (!hint.isEmpty())
        action->SetHint(hint);
    action->OnExecute = std::move(execute);
    action->EnabledWhen = std::move(enabledWhen);
    FWindow->addAction(action);
    FActions.insert(name, action);
    FOrder.append(action);
    // Comes after the callbacks are set, so that receivers of ActionAdded see the real enabled
    // state.
    action->Update();
    emit ActionAdded(action);
    return action;
}

TAction* TActionList::Find(const QString& name) const {
    return FActions.value(name, nullptr);
}

TAction* TActionList::Action(const QString& name) const {
    TAction* action = Find(name);
    if (!action)
        throw std::logic_error("No action named " + name.toStdString());
    return action;
}

void TActionList::UpdateAll() {
    // A rule's side effects (signals, repaints) must not start a second pass inside this one.
    if (FUpdating)
        return;
    FUpdating = true;
    for (TAction* action : FOrder)
        action->Update();
    FUpdating = false;
}

void TActionList::WatchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, &TActionList::UpdateAll);
}

void TActionList::GiveShortcutsPriority(QWidget* widget) {
    // The list does not own the widget; the pointer is dropped on destruction so that none is left
    // dangling.
    FPriorityWidgets.append(widget);
    connect(widget, &QObject::destroyed, this,
            [this, widget] { FPriorityWidgets.removeAll(widget); });
}

// Whether action's shortcut can fire while focus has the focus.
static bool ShortcutActiveIn(const QAction* action, const QWidget* focus) {
    switch (action->shortcutContext()) {
    case Qt::WidgetShortcut:
    case Qt::WidgetWithChildrenShortcut:
        for (const QObject* o : action->associatedObjects()) {
            const auto* w = qobject_cast<const QWidget*>(o);
            // isAncestorOf is false for the widget itself, hence the separate comparison.
            if (w && (w == focus || (action->shortcutContext() == Qt::WidgetWithChildrenShortcut &&
                                     w->isAncestorOf(focus))))
                return true;
        }
        return false;
    default:
        return true;
    }
}

bool TActionList::IsEnabledShortcut(const QKeyEvent* event, const QWidget* focus) const {
    // Without the keypad flag, Ctrl and 5 on the number pad match a shortcut of Ctrl+5.
    const QKeyCombination key(event->modifiers() & ~Qt::KeypadModifier,
                              static_cast<Qt::Key>(event->key()));
    for (const TAction* action : FOrder) {
        if (!action->isEnabled() || !action->isVisible() || !ShortcutActiveIn(action, focus))
            continue;
        // Only single-chord shortcuts count: the first key of a sequence such as Ctrl+K, Ctrl+C is
        // left to the widget.
        for (const QKeySequence& sequence : action->shortcuts())
            if (sequence.count() == 1 && sequence[0] == key)
                return true;
    }
    return false;
}

bool TActionList::eventFilter(QObject* watched, QEvent* event) {
    // The shortcut map looks at the actions right after the focus widget saw this event.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == FWindow) {
        UpdateAll();
        // A widget that accepts the override keeps the key from the shortcut; these widgets
        // do not get the chance for the window's own keys.
        const auto* focus = static_cast<const QWidget*>(watched);
        if (FPriorityWidgets.contains(focus) &&
            IsEnabledShortcut(static_cast<QKeyEvent*>(event), focus)) {
            // Returning true keeps the event from the widget, and leaving it ignored lets Qt go on
            // to match the shortcut.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
