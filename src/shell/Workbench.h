// What a feature module may use of the main window: the notebook, the editor, the tree view,
// commands by name, the named menus and toolbars, the questions, the settings, and a few
// services. The window builds one and hands it to every module it creates; it outlives them.
// Modules reach the window only through it, and each other only through commands by name and
// the core's notifications.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/OptionsPage.h"

enum class TCodePage;
class QAction;
class QKeySequence;
class QMenu;
class QToolBar;
class QWidget;
class TAction;
class TActionList;
class TEditorAdapter;
class TLmkRegFile;
class TLumkoEditor;
class TLumkoForm;
class TNotebook;
class TQuestionService;
class TSectionModel;
class TSectionTree;
class TSectionTreeView;
class TTreeNode;

// A feature: owns its commands, dialogs and state, registers its actions and menu entries
// when built, and lives as long as the window.
class TFeatureModule {
public:
    virtual ~TFeatureModule() = default;
};

class TWorkbench {
public:
    explicit TWorkbench(TLumkoForm& form) : FForm(form) {}
    TWorkbench(const TWorkbench&) = delete;
    TWorkbench& operator=(const TWorkbench&) = delete;

    TNotebook& Notebook() const;
    TSectionTree& Tree() const;
    TEditorAdapter& Editor() const;
    TLumkoEditor& EditorWidget() const;
    TSectionTreeView& TreeView() const;
    TSectionModel& Model() const;
    // The main window, as parent and owner of dialogs and menus.
    QWidget* Window() const;
    // A part of the frame by object name ("TVPanel", "StatusBar", "NaviHideBtn"...); unknown
    // names throw std::logic_error.
    QWidget* Pane(const QString& name) const;

    // Commands. Add creates one, owned by the window (see TActionList::Add).
    TAction* AddAction(const QString& name, const QString& caption, const QKeySequence& shortcut,
                       const QString& hint, std::function<void()> execute = {},
                       std::function<bool()> enabledWhen = {}) const;
    // The command of that name; unknown names throw std::logic_error.
    TAction* Action(const QString& name) const;
    // The command of that name, or nullptr while no feature has made it.
    TAction* FindAction(const QString& name) const;
    void UpdateActions() const;
    // listener runs for every command created from now on, by any feature (a toolbar shows
    // the button of a command that comes late). It must not throw.
    void OnActionAdded(std::function<void(TAction*)> listener) const;

    // The menus and toolbars by object name ("NaviMenu", "TVPopup", "ToolBarN"...); unknown
    // names throw std::logic_error.
    QMenu* Menu(const QString& name) const;
    QToolBar* ToolBar(const QString& name) const;
    // Puts entry into the menu or toolbar at the place the window reserved under slot, after
    // what other modules put there before; an unknown slot is a programming error.
    void AddEntry(const QString& menu, const QString& slot, QAction* entry) const;
    // A submenu at such a place, named objectName so that Menu finds it.
    QMenu* AddSubmenu(const QString& menu, const QString& slot, const QString& title,
                      const QString& objectName) const;
    // A pop-up menu of the window (a context or drop-down menu), owned by it and named
    // objectName so that Menu finds it; its entries show their hints in the status bar.
    QMenu* AddPopupMenu(const QString& objectName) const;

    TQuestionService& Questions() const;
    // A page of the options dialog (see TOptionsPageEntry); one per name.
    void AddOptionsPage(TOptionsPageEntry page);
    const std::vector<TOptionsPageEntry>& OptionsPages() const { return FOptionsPages; }
    // The settings of the run; nullptr in a process without a store.
    TLmkRegFile* Settings() const;

    // Services.
    // Whether the tree can take the focus: the Navigator is shown and enabled.
    bool TreeUsable() const;
    // Shows a section as if the user had clicked it.
    void SelectSection(TTreeNode* node) const;
    void SetModified(bool modified) const;
    // The caption follows the header's Name.
    void UpdateCaption() const;
    void ShowHint(const QString& text) const;
    // Stores the notebook in another encoding (TLumkoForm::ChangeEncoding).
    void ChangeEncoding(TCodePage to) const;
    // The error box, once the running operation is done.
    void ShowErrorLater(const QString& message) const;
    // Opens a notebook or imports a text file, asking about unsaved changes first; throws as
    // the File commands do.
    void OpenFile(const QString& fileName) const;

    // Notifications.
    // listener runs whenever the document's file name is set (a file opened, saved or saved
    // under a new name, and "(No Name)" at New and at start), with the name as file-name bytes.
    // It must not throw.
    void OnFileNameSet(std::function<void(const std::string&)> listener);
    void FileNameSet(const std::string& name) const;

    // Saves: listener runs before the notebook is written to target (file-name bytes), after
    // the user has confirmed what Save itself asks; it may ask a question and throw EAbort, or
    // return false when it has had the notebook saved another way (Save As), which ends this
    // save without an error. The second kind runs after a save to target has succeeded, before
    // the notebook is marked unmodified; it must not throw.
    void OnSaving(std::function<bool(const std::string& target)> listener);
    void OnSaved(std::function<void(const std::string& target)> listener);
    bool Saving(const std::string& target) const;
    void Saved(const std::string& target) const;

    // The window's life: listener runs once the window has been shown for
    // the first time and placed, and when it is destroyed, before the features go (where the
    // layout is saved). Neither may throw.
    void OnShown(std::function<void()> listener);
    // Rescue copies: what they need of the document beyond the services above.
    // listener runs whenever the modified flag changes, with its new value; it must not throw.
    void OnModifiedChanged(std::function<void(bool)> listener);
    void ModifiedChanged(bool modified) const;
    // Sets the document's file name as a save or an open does (caption, status bar, listeners).
    void SetFileName(const std::string& name) const;
    // Asks about unsaved changes (see TLumkoForm::QuerySave).
    bool QuerySave() const;
    // The texts of sections that hold characters the code page cannot (UTF-8), as the user
    // left them, and the way to give one back; the shown section's own is in the editor. A
    // section whose stored text has "?" for such characters keeps text (as read, imported or
    // restored) to show until a confirmed save, as typed text does.
    std::vector<std::pair<const TTreeNode*, QString>> UnicodeTexts() const;
    void KeepUnicodeText(const TTreeNode* node, const QString& text) const;
    void OnDestroying(std::function<void()> listener);
    void Shown() const;
    void Destroying() const;

private:
    TLumkoForm& FForm;
    std::vector<std::function<void(const std::string&)>> FFileNameListeners;
    std::vector<std::function<bool(const std::string&)>> FSavingListeners;
    std::vector<std::function<void(const std::string&)>> FSavedListeners;
    std::vector<std::function<void()>> FShownListeners;
    std::vector<std::function<void()>> FDestroyingListeners;
    std::vector<std::function<void(bool)>> FModifiedListeners;
    std::vector<TOptionsPageEntry> FOptionsPages;
};
