// The window's side of the workbench.
#include "shell/Workbench.h"

#include <QMenu>
#include <QToolBar>
#include <stdexcept>

#include "editor/EditorAdapter.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"
#include "shell/uLumko.h"

// The accessors and services can be const although they change the window: FForm is a reference,
// and constness does not reach through it.
TNotebook& TWorkbench::Notebook() const {
    return FForm.Notebook;
}

TSectionTree& TWorkbench::Tree() const {
    return FForm.Notebook.Tree();
}

TEditorAdapter& TWorkbench::Editor() const {
    return FForm.Editor();
}

TLumkoEditor& TWorkbench::EditorWidget() const {
    return *FForm.RE;
}

TSectionTreeView& TWorkbench::TreeView() const {
    return *FForm.TV;
}

TSectionModel& TWorkbench::Model() const {
    return *FForm.Model;
}

QWidget* TWorkbench::Window() const {
    return &FForm;
}

TAction* TWorkbench::AddAction(const QString& name, const QString& caption,
                               const QKeySequence& shortcut, const QString& hint,
                               std::function<void()> execute,
                               std::function<bool()> enabledWhen) const {
    return FForm.FActions->Add(name, caption, shortcut, hint, std::move(execute),
                               std::move(enabledWhen));
}

// The search goes through all descendants at the time of the call, so a pane must have its object
// name by then.
QWidget* TWorkbench::Pane(const QString& name) const {
    auto* pane = FForm.findChild<QWidget*>(name);
    if (!pane)
        throw std::logic_error("no pane " + name.toStdString());
    return pane;
}

// The window is the connection's context, so the listener stays connected until the window goes;
// what it captures must last as long. Commands that exist already are not reported.
void TWorkbench::OnActionAdded(std::function<void(TAction*)> listener) const {
    QObject::connect(FForm.FActions, &TActionList::ActionAdded, &FForm, std::move(listener));
}

void TWorkbench::AddOptionsPage(TOptionsPageEntry page) {
    // Checked before the page is stored, so a rejected duplicate leaves the list as it was.
    for (const TOptionsPageEntry& e : FOptionsPages)
        if (e.Name == page.Name)
            throw std::logic_error("options page registered twice");
    FOptionsPages.push_back(std::move(page));
}

void TWorkbench::OnShown(std::function<void()> listener) {
    FShownListeners.push_back(std::move(listener));
}

void TWorkbench::OnDestroying(std::function<void()> listener) {
    FDestroyingListeners.push_back(std::move(listener));
}

// Listeners run in the order they registered, and one added after this call has missed it. A
// listener must not register another of its kind while the loop runs: push_back may move the
// vector's storage under it.
void TWorkbench::Shown() const {
    for (const auto& listener : FShownListeners)
        listener();
}

// Also in order of registration, not in reverse, so a later module cannot count on being told
// first.
void TWorkbench::Destroying() const {
    for (const auto& listener : FDestroyingListeners)
        listener();
}

TAction* TWorkbench::Action(const QString& name) const {
    return FForm.Action(name);
}

TAction* TWorkbench::FindAction(const QString& name) const {
    return FForm.FActions->Find(name);
}

void TWorkbench::UpdateActions() const {
    FForm.UpdateActions();
}

QMenu* TWorkbench::Menu(const QString& name) const {
    return FForm.Menu(name);
}

QToolBar* TWorkbench::ToolBar(const QString& name) const {
    auto* bar = FForm.findChild<QToolBar*>(name);
    if (!bar)
        throw std::logic_error("no toolbar " + name.toStdString());
    return bar;
}

// Menus are searched first, so a name borne by both a menu and a toolbar means the menu. ToolBar
// throws when neither has it.
void TWorkbench::AddEntry(const QString& menu, const QString& slot, QAction* entry) const {
    QWidget* target = FForm.findChild<QMenu*>(menu);
    if (!target)
        target = ToolBar(menu);
    // Inserting before the slot's marker keeps the order of the calls: A, then B, gives A, B,
    // marker. The entry's ownership does not change.
    target->insertAction(FForm.SlotMarker(target, slot), entry);
}

QMenu* TWorkbench::AddSubmenu(const QString& menu, const QString& slot, const QString& title,
                              const QString& objectName) const {
    QMenu* parent = Menu(menu);
    QMenu* sub = FForm.NewMenu(title, parent);
    sub->setObjectName(objectName);
    // Goes before the marker as in AddEntry, so submenus and plain entries of one slot stand in
    // the order they were added.
    parent->insertMenu(FForm.SlotMarker(parent, slot), sub);
    return sub;
}

QMenu* TWorkbench::AddPopupMenu(const QString& objectName) const {
    QMenu* menu = FForm.NewMenu(QString(), &FForm);
    menu->setObjectName(objectName);
    return menu;
}

TQuestionService& TWorkbench::Questions() const {
    // The leading :: picks the free function; without it the method would call itself for ever.
    return ::Questions();
}

TLmkRegFile* TWorkbench::Settings() const {
    // Read from the global at each call, so a caller sees the store as it is now, or nullptr.
    return RegFile;
}

bool TWorkbench::TreeUsable() const {
    return FForm.TreeUsable();
}

void TWorkbench::SelectSection(TTreeNode* node) const {
    FForm.SelectSection(node);
}

void TWorkbench::SetModified(bool modified) const {
    FForm.Notebook.SetModified(modified);
}

void TWorkbench::UpdateCaption() const {
    FForm.UpdateCaption();
}

void TWorkbench::ChangeEncoding(TCodePage to) const {
    FForm.ChangeEncoding(to);
}

void TWorkbench::ShowHint(const QString& text) const {
    FForm.ShowHint(text);
}

void TWorkbench::ShowErrorLater(const QString& message) const {
    FForm.ShowErrorLater(message);
}

void TWorkbench::OpenFile(const QString& fileName) const {
    FForm.OpenFile(fileName);
}

void TWorkbench::OnFileNameSet(std::function<void(const std::string&)> listener) {
    FFileNameListeners.push_back(std::move(listener));
}

void TWorkbench::FileNameSet(const std::string& name) const {
    for (const auto& listener : FFileNameListeners)
        listener(name);
}

// Rescue copies

void TWorkbench::OnModifiedChanged(std::function<void(bool)> listener) {
    FModifiedListeners.push_back(std::move(listener));
}

void TWorkbench::ModifiedChanged(bool modified) const {
    for (const auto& listener : FModifiedListeners)
        listener(modified);
}

void TWorkbench::SetFileName(const std::string& name) const {
    FForm.SetFileName(name);
}

bool TWorkbench::QuerySave() const {
    return FForm.QuerySave();
}

std::vector<std::pair<const TTreeNode*, QString>> TWorkbench::UnicodeTexts() const {
    // A copy of the pairs: later changes to FLossy do not show in it, and its node pointers hold
    // only while those sections exist.
    return {FForm.FLossy.begin(), FForm.FLossy.end()};
}

void TWorkbench::KeepUnicodeText(const TTreeNode* node, const QString& text) const {
    // Replaces a text already kept for the node.
    FForm.FLossy[node] = text;
}

void TWorkbench::OnSaving(std::function<bool(const std::string&)> listener) {
    FSavingListeners.push_back(std::move(listener));
}

void TWorkbench::OnSaved(std::function<void(const std::string&)> listener) {
    FSavedListeners.push_back(std::move(listener));
}

// The first listener to return false ends the round: if the second of three does, the third never
// hears of the save. An exception leaves the loop the same way and reaches the caller. With no
// listeners the save goes ahead.
bool TWorkbench::Saving(const std::string& target) const {
    for (const auto& listener : FSavingListeners)
        if (!listener(target))
            return false;
    return true;
}

// Nothing is returned, so a listener cannot undo the save here; one that threw would keep the
// later ones from being told.
void TWorkbench::Saved(const std::string& target) const {
    for (const auto& listener : FSavedListeners)
        listener(target);
}
