// The main window: it owns the open notebook and every widget that shows it (the Navigator
// pane with the section tree TV, the editor RE, the status bar, the menus) and all commands,
// as actions of its TActionList. The notebook's rules live in the core (TNotebook, Lifecycle);
// the window asks the user, shows the results and routes every event through Dispatch.
// Construction is FormCreate; the window may be built and driven without being shown.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>
#include <QPointer>
#include <unordered_map>
#include <vector>

#include "core/Notebook.h"
#include "core/uSection.h" // a TTreeNode cannot be built where TSection is incomplete

class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class TAction;
class TActionList;
class TEditorAdapter;
class TLumkoEditor;
class TLumkoStatusBar;
class TOpenRequestServer;
class TSectionModel;
class TSectionTreeView;
class TFeatureModule;
class TWorkbench;

class TLumkoForm : public QMainWindow, public TNotebookView, public TTreeEvents {
    Q_OBJECT
public:
    explicit TLumkoForm(QWidget* parent = nullptr);
    ~TLumkoForm() override;

    // The open notebook. Declared before the widgets that show it, which the destructor
    // removes first.
    TNotebook Notebook;

    // The command of that name ("FileSave", "NaviNewSection"...); unknown names throw
    // std::logic_error.
    TAction* Action(const QString& name) const;
    // Re-evaluates every command's enabled-when rule (the event loop does it when idle).
    void UpdateActions();
    // A menu by object name, submenus of the features included; unknown names throw
    // std::logic_error.
    QMenu* Menu(const QString& name) const;

    // The document lifecycle. They throw ELumkoError on failure and EAbort when the user
    // cancels; callers outside a command wrap them in Dispatch.
    // Replaces the notebook by an empty one with one section, which it returns.
    TTreeNode* NewNotebook();
    // Opens a notebook (".nib") or imports any other file as text.
    void OpenFile(const QString& fileName);
    // A new notebook whose one section holds the text of the file.
    void ImportText(const QString& fileName);
    // Asks about unsaved changes; Cancel (or a cancelled save) ends the caller with EAbort.
    // Returns whether it saved the notebook.
    bool QuerySave();
    void SetFileName(const std::string& name);
    void UpdateCaption();
    // Shows a section as if the user had clicked it.
    void SelectSection(TTreeNode* node);

    // Command steps.
    void FileNewExecute();
    void FileOpenExecute();
    void FileOpenAccept(const QString& fileName);
    void FileSaveExecute();
    void FileSaveAsExecute();
    void FileSaveAsAccept(const QString& fileName);
    void FileExitExecute();

    // TNotebookView
    void SetTreeEnabled(bool enabled) override;
    void FocusTree() override;
    void ModifiedChanged() override;
    void UpdatePosition() override;

    // TTreeEvents: forwarded to the notebook; the window notes which sections hold text
    // the code page could not store.
    void TVAddition(TTreeNode* node) override;
    void TVDeletion(TTreeNode* node) override;
    void TVDeletionAll() override;
    void TVChanging(TTreeNode* node) override;
    void TVChange(TTreeNode* node) override;

    // A file dropped on the window or named by another process: opened unless it is the
    // open one. Requests that arrive while a command runs wait until it is done; those that
    // waited are served together and their failures told in one box.
    void WMDropFiles(const QStringList& fileNames);
    void WMOpenFile(const QString& fileName);

    // Widgets, owned by the window.
    QWidget* TVPanel = nullptr;
    QWidget* Panel3 = nullptr; // the Navigator caption bar
    QToolBar* ToolBarN = nullptr;
    QToolButton* NaviHideBtn = nullptr;
    TSectionModel* Model = nullptr;
    TSectionTreeView* TV = nullptr;
    QSplitter* VSplitter = nullptr;
    TLumkoEditor* RE = nullptr;
    TLumkoStatusBar* StatusBar = nullptr;
    TOpenRequestServer* OpenServer = nullptr;

    // Menus, owned by the window; the features put their entries and submenus into them at
    // the places the window reserves (TWorkbench::AddEntry).
    QMenu* FileMenu = nullptr;
    QMenu* RecentMenu = nullptr;
    QMenu* NaviMenu = nullptr;
    QMenu* EditorMenu = nullptr;
    QMenu* ViewMenu = nullptr;
    QMenu* FavoriteMenu = nullptr;
    QMenu* ServiceMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QMenu* TVPopup = nullptr;
    QMenu* REPopup = nullptr;
    QMenu* NCPopup = nullptr;

    // The editor's adapter to the core, owned by the window.
    TEditorAdapter& Editor() const { return *FEditor; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QMenu* createPopupMenu() override;
    // FormCloseQuery.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TWorkbench;
    // uLumko.cpp: construction and the frame.
    void CreateWidgets();
    void CreateToolBars();
    void CreateMenus();
    // The features, in the order their menu entries and shortcuts are meant to take.
    void CreateModules();
    QMenu* NewMenu(const QString& title, QWidget* parent);
    // A reserved place in a menu or toolbar: an invisible entry that features insert before.
    void AddSlot(QWidget* menu, const QString& slot);
    QAction* SlotMarker(QWidget* menu, const QString& slot) const;
    void HideEmptyMenus();
    void ShowHint(const QString& text);
    // The error box, once the running operation is done; as a command of its own, so that
    // open requests wait until it is closed. A message already waiting or shown is not repeated.
    void ShowErrorLater(const QString& message);
    void FormShow();
    void FormDestroy();
    void ProcessPendingOpens();
    bool TreeUsable() const;
    // Accepts a drag or drop of files, as a copy only; false for anything else.
    bool AcceptFileDrop(QDropEvent* event);
    // Tells the user once per section when typed or pasted text holds characters the code page
    // cannot store.
    void CheckLossyInput(int position, int added);
    // uLumkoFile.cpp: the lifecycle.
    void CreateFileActions();
    QString FileDialogFolder() const;
    // Asks before a save that would turn characters into "?"; No ends it with EAbort.
    void ConfirmLossySave();
    // Stores every text in the encoding to (see TNotebook::ChangeEncoding), the sections the
    // window holds as Unicode included; ELumkoError, nothing changed, when some do not fit.
    void ChangeEncoding(TCodePage to);
    void AfterSave();
    TTreeNode* FirstLossySection();
    void ShowContextMenu(const QPoint& globalPos);

    std::unique_ptr<TEditorAdapter> FEditor;
    TActionList* FActions = nullptr;
    std::unique_ptr<TWorkbench> FWorkbench;
    std::vector<std::unique_ptr<TFeatureModule>> FModules;
    // Sections whose stored text had characters the code page could not hold ("?" there):
    // their text as the user left it, shown again on return until a confirmed save.
    std::unordered_map<const TTreeNode*, QString> FLossy;
    // Whether the user was told that the shown section holds such characters.
    bool FLossyTold = false;
    // Where the focus was when the tree was disabled for a load or save.
    QPointer<QWidget> FFocusBeforeBusy;
    QStringList FPendingOpens;
    // Messages of ShowErrorLater not yet told or being told.
    QStringList FLaterErrors;
    bool FShown = false;
    bool FMenuCheckPending = false;
    bool FClosing = false;
};
