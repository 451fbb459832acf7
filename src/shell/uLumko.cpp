// The main window's construction, frame, menus and the wiring between widgets and the core.
#include "shell/uLumko.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "editor/EditorCommands.h"
#include "editor/ExFindForm.h"
#include "editor/InsertCommands.h"
#include "exchange/ImportCommand.h"
#include "navigator/HistoryCommands.h"
#include "navigator/NaviCommands.h"
#include "navigator/SearchNodeForm.h"
#include "navigator/SectionModel.h"
#include "navigator/SectionTreeView.h"
#include "navigator/SortCommands.h"
#include "navigator/TreeMoves.h"
#include "printing/PrintCommands.h"
#include "exchange/ExportCommand.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/ButtonMnemonics.h"
#include "shell/Favorites.h"
#include "shell/HelpCommands.h"
#include "shell/Icons.h"
#include "shell/InfoCommand.h"
#include "shell/LocaleFormats.h"
#include "shell/LumkoStatusBar.h"
#include "shell/MessageBox.h"
#include "shell/OpenRequestServer.h"
#include "shell/Manager.h"
#include "shell/OptionsCommand.h"
#include "recovery/BackupCommands.h"
#include "recovery/DiskWatch.h"
#include "shell/RecentFiles.h"
#include "shell/ToolBars.h"
#include "shell/TrayIcon.h"
#include "shell/ViewCommands.h"
#include "shell/WindowCommands.h"
#include "editor/PatternCommands.h"
#include "shell/Workbench.h"
#include "recovery/RescueCopies.h"

static constexpr int NavigatorWidth = 225;
static constexpr int PaneMinWidth = 200;
// Wide enough for the File, Navigator and Editor toolbars on one row.
static constexpr int FirstStartWidth = 960;

TLumkoForm::TLumkoForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("LumkoForm"));
    setWindowIcon(LumkoIcon("lumko", "lumko.svg"));
    Notebook.FormatSettings = FormatSettingsFromLocale(QLocale());
    FActions = new TActionList(this);
    FActions->BeforeCommand = [this] { TV->CommitEdit(); };
    new TButtonMnemonics(this);
    CreateWidgets();
    CreateFileActions();
    CreateMenus();
    CreateModules();
    HideEmptyMenus();

    // FormCreate.
    setAcceptDrops(true);
    setWindowTitle(QString::fromLatin1(AppTitle));
    OpenServer = new TOpenRequestServer(this);
    connect(OpenServer, &TOpenRequestServer::openRequested, this,
            [this](const QString& path) {
                // The user asked from elsewhere (a file manager, say): the window comes to them.
                if (isMinimized())
                    showNormal();
                raise();
                activateWindow();
                WMOpenFile(path);
            });
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(thread()))
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &TLumkoForm::ProcessPendingOpens);
    // A replaced notebook is freed on a thread of its own: nothing the window uses points
    // into it any more, and freeing millions of sections would keep the window busy. The
    // allocator's tidying of those blocks is done there too, instead of in the window's next
    // large allocation, and the memory goes back to the system.
    auto* freeing = new QThreadPool(this);
    freeing->setMaxThreadCount(1);
    Notebook.FreeTree = [freeing](std::unique_ptr<TSectionTree> tree) {
        freeing->start([old = tree.release()] {
            delete old;
#ifdef __GLIBC__
            malloc_trim(0);
#endif
        });
    };
    Notebook.AddMode = 1;
    Notebook.Tree().AddRoot(std::string());
    Notebook.AddMode = 3;
    SetFileName(NoName);
    Notebook.SetModified(false);
    UpdateActions();
}

TLumkoForm::~TLumkoForm() {
    FormDestroy();
    // The features go first, the newest first, while everything they use is still there.
    while (!FModules.empty())
        FModules.pop_back();
    FWorkbench.reset();
    // No rule may run once the widgets it looks at start to go.
    delete FActions;
    FActions = nullptr;
    // The widgets that show the notebook go before it.
    Notebook.SetView(nullptr);
    Notebook.SetEditor(nullptr);
    Notebook.Tree().SetEvents(&Notebook);
    delete TV;
    delete Model;
    FEditor.reset();
}

void TLumkoForm::CreateWidgets() {
    Notebook.Tree().SetEvents(this);
    Notebook.SetView(this);

    VSplitter = new QSplitter(Qt::Horizontal, this);
    VSplitter->setObjectName(QStringLiteral("VSplitter"));
    VSplitter->setChildrenCollapsible(false);

    TVPanel = new QWidget(VSplitter);
    TVPanel->setObjectName(QStringLiteral("TVPanel"));
    TVPanel->setMinimumWidth(PaneMinWidth);
    auto* panelLayout = new QVBoxLayout(TVPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    Panel3 = new QWidget(TVPanel);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setAutoFillBackground(true);
    Panel3->setBackgroundRole(QPalette::Button);
    Panel3->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* captionLayout = new QHBoxLayout(Panel3);
    captionLayout->setContentsMargins(2, 1, 0, 1);
    captionLayout->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral("Navigator"), Panel3);
    caption->setObjectName(QStringLiteral("NaviCaption"));
    captionLayout->addWidget(caption);
    ToolBarN = new QToolBar(QStringLiteral("Navigation"), Panel3);
    ToolBarN->setObjectName(QStringLiteral("ToolBarN"));
    ToolBarN->setIconSize(QSize(16, 16));
    ToolBarN->setMovable(false);
    ToolBarN->setFloatable(false);
    // Eight buttons share the pane with its caption: packed tight, so none falls into the
    // overflow menu at the pane's usual width.
    ToolBarN->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; }"
                                           "QToolBar::separator { width: 3px; }"
                                           "QToolButton { padding: 0px; margin: 0px; }"
                                           "QToolButton[popupMode=\"1\"] { padding-right: 7px; }"
                                           "QToolButton::menu-button { width: 7px; border: none; }"));
    captionLayout->addWidget(ToolBarN);
    captionLayout->addStretch(1);
    NaviHideBtn = new QToolButton(Panel3);
    NaviHideBtn->setObjectName(QStringLiteral("NaviHideBtn"));
    NaviHideBtn->setAutoRaise(true);
    NaviHideBtn->setFixedSize(14, 16);
    NaviHideBtn->setText(QString(QChar(0x00D7)));
    NaviHideBtn->setToolTip(QStringLiteral("Hide"));
    NaviHideBtn->setStatusTip(QStringLiteral("Hide Navigator"));
    NaviHideBtn->setFocusPolicy(Qt::NoFocus);
    captionLayout->addWidget(NaviHideBtn);
    panelLayout->addWidget(Panel3);

    Model = new TSectionModel(Notebook, this);
    TV = new TSectionTreeView(*Model, TVPanel);
    TV->setObjectName(QStringLiteral("TV"));
    TV->Dispatch = [](const std::function<void()>& f) { Dispatch(f); };
    panelLayout->addWidget(TV, 1);
    connect(TV, &TSectionTreeView::contextMenuRequestedAt, this,
            [this](QPoint pos) { Dispatch([&] { ShowContextMenu(pos); }); });

    RE = new TLumkoEditor(VSplitter);
    RE->setObjectName(QStringLiteral("RE"));
    RE->setMinimumWidth(PaneMinWidth);
    RE->setContextMenuPolicy(Qt::CustomContextMenu);
    FEditor = std::make_unique<TEditorAdapter>(*RE, &Notebook.CodePage);
    FEditor->OnChange = [this] { Dispatch([this] { Notebook.REChange(); }); };
    FEditor->OnSelectionChange = [this] { Dispatch([this] { UpdatePosition(); }); };
    // Deleting ahead of the caret changes the line figures without moving it.
    connect(RE, &TLumkoEditor::DocumentContentsChanged, this,
            [this] { Dispatch([this] { UpdatePosition(); }); });
    connect(RE, &TLumkoEditor::DocumentContentsChange, this,
            [this](int position, int, int added) {
                Dispatch([&] { CheckLossyInput(position, added); });
            });
    Notebook.SetEditor(FEditor.get());

    VSplitter->addWidget(TVPanel);
    VSplitter->addWidget(RE);
    VSplitter->setStretchFactor(0, 0);
    VSplitter->setStretchFactor(1, 1);
    VSplitter->setSizes({NavigatorWidth, 400});
    setCentralWidget(VSplitter);

    CreateToolBars();

    StatusBar = new TLumkoStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);

    // The window's keys act in both panes, as the shortcuts of the whole window.
    FActions->GiveShortcutsPriority(TV);
    FActions->GiveShortcutsPriority(RE);

    // Files dropped on either pane open as if dropped on the window.
    TV->viewport()->installEventFilter(this);
    RE->viewport()->installEventFilter(this);
}

// The seven bars of the top area, empty and hidden: the toolbar feature fills them and shows
// the stored layout when the window is first shown.
void TLumkoForm::CreateToolBars() {
    static const char* const captions[] = {"File",     "Navigator", "Editor",  "ToolBar3",
                                           "ToolBar4", "ToolBar5",  "ToolBar6"};
    for (int i = 0; i < 7; ++i) {
        auto* bar = new QToolBar(QString::fromLatin1(captions[i]), this);
        bar->setObjectName(QStringLiteral("ToolBar%1").arg(i));
        bar->setIconSize(QSize(16, 16));
        bar->setAllowedAreas(Qt::TopToolBarArea);
        bar->setFloatable(false);
        bar->setMovable(true);
        addToolBar(Qt::TopToolBarArea, bar);
        bar->hide();
    }
}

// Qt's own menu of the top area would show and hide bars behind the toolbar feature's back;
// the bars bring their own.
QMenu* TLumkoForm::createPopupMenu() {
    return nullptr;
}

QMenu* TLumkoForm::NewMenu(const QString& title, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    FActions->WatchMenu(menu);
    // Context menus send their status tips to themselves; the bar shows them all.
    menu->installEventFilter(this);
    return menu;
}

void TLumkoForm::CreateMenus() {
    auto act = [this](const char* name) { return Action(QString::fromLatin1(name)); };
    auto slot = [this](QWidget* menu, const char* name) {
        AddSlot(menu, QString::fromLatin1(name));
    };
    QMenuBar* bar = menuBar();

    FileMenu = NewMenu(QStringLiteral("&File"), this);
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    FileMenu->addAction(act("FileNew"));
    FileMenu->addAction(act("FileOpen"));
    // The recent files put the entry that opens it at its place.
    RecentMenu = NewMenu(QStringLiteral("Recent"), FileMenu);
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    slot(FileMenu, "Recent");
    FileMenu->addSeparator();
    FileMenu->addAction(act("FileSave"));
    FileMenu->addAction(act("FileSaveAs"));
    slot(FileMenu, "Backup");
    FileMenu->addSeparator();
    FileMenu->addAction(act("FileExport"));
    FileMenu->addAction(act("FileImport"));
    FileMenu->addSeparator();
    slot(FileMenu, "Print");
    FileMenu->addSeparator();
    slot(FileMenu, "Mail");
    slot(FileMenu, "Info");
    FileMenu->addSeparator();
    FileMenu->addAction(act("ExitMenu"));
    bar->addMenu(FileMenu);

    NaviMenu = NewMenu(QStringLiteral("&Navigator"), this);
    NaviMenu->setObjectName(QStringLiteral("NaviMenu"));
    slot(NaviMenu, "Add");
    slot(NaviMenu, "Edit");
    NaviMenu->addSeparator();
    slot(NaviMenu, "Expand");
    NaviMenu->addSeparator();
    slot(NaviMenu, "Find");
    NaviMenu->addSeparator();
    slot(NaviMenu, "Order");
    slot(NaviMenu, "Sort");
    NaviMenu->addSeparator();
    slot(NaviMenu, "List");
    bar->addMenu(NaviMenu);

    EditorMenu = NewMenu(QStringLiteral("&Editor"), this);
    EditorMenu->setObjectName(QStringLiteral("EditorMenu"));
    slot(EditorMenu, "Main");
    bar->addMenu(EditorMenu);

    ViewMenu = NewMenu(QStringLiteral("&View"), this);
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    slot(ViewMenu, "Bars");
    slot(ViewMenu, "Status");
    ViewMenu->addSeparator();
    slot(ViewMenu, "Navi");
    slot(ViewMenu, "Manager");
    slot(ViewMenu, "Editor");
    bar->addMenu(ViewMenu);

    FavoriteMenu = NewMenu(QStringLiteral("F&avorite"), this);
    FavoriteMenu->setObjectName(QStringLiteral("FavoriteMenu"));
    slot(FavoriteMenu, "Main");
    slot(FavoriteMenu, "List");
    bar->addMenu(FavoriteMenu);
    ServiceMenu = NewMenu(QStringLiteral("&Service"), this);
    ServiceMenu->setObjectName(QStringLiteral("ServiceMenu"));
    slot(ServiceMenu, "Main");
    bar->addMenu(ServiceMenu);
    HelpMenu = NewMenu(QStringLiteral("&?"), this);
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    slot(HelpMenu, "Main");
    bar->addMenu(HelpMenu);

    TVPopup = NewMenu(QString(), this);
    TVPopup->setObjectName(QStringLiteral("TVPopup"));
    slot(TVPopup, "Add");
    TVPopup->addSeparator();
    slot(TVPopup, "Edit");
    TVPopup->addSeparator();
    slot(TVPopup, "Name");
    TVPopup->addSeparator();
    slot(TVPopup, "Order");
    TVPopup->addSeparator();
    slot(TVPopup, "Find");
    slot(TVPopup, "QSort");
    TVPopup->addSeparator();
    TVPopup->addAction(act("NaviExit"));

    REPopup = NewMenu(QString(), this);
    REPopup->setObjectName(QStringLiteral("REPopup"));
    slot(REPopup, "Main");

    NCPopup = NewMenu(QString(), this);
    NCPopup->setObjectName(QStringLiteral("NCPopup"));
    slot(NCPopup, "Main");
    connect(Panel3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { NCPopup->popup(Panel3->mapToGlobal(pos)); });

    slot(ToolBarN, "History");
    ToolBarN->addSeparator();
    slot(ToolBarN, "Move");
}

void TLumkoForm::CreateModules() {
    FWorkbench = std::make_unique<TWorkbench>(*this);
    FModules.push_back(std::make_unique<TToolBars>(*FWorkbench));
    FModules.push_back(std::make_unique<TViewCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<TManager>(*FWorkbench));
    FModules.push_back(std::make_unique<TTrayIcon>(*FWorkbench));
    FModules.push_back(std::make_unique<TNaviCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<THistoryCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<TSearchNodeForm>(*FWorkbench));
    FModules.push_back(std::make_unique<TTreeMoves>(*FWorkbench));
    FModules.push_back(std::make_unique<TSortCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<TEditorCommands>(*FWorkbench));
    // After the editor commands, whose find and insertion entries they bring to life.
    FModules.push_back(std::make_unique<TExFindForm>(*FWorkbench));
    FModules.push_back(std::make_unique<TInsertCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<THelpCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<TPrintCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<TRecentFiles>(*FWorkbench));
    FModules.push_back(std::make_unique<TFavorites>(*FWorkbench));
    FModules.push_back(std::make_unique<TInfoCommand>(*FWorkbench));
    // The editor's patterns with their options page; the windows' commands (New window comes
    // before Options... in the Service menu; the options leave Esc in full screen to them).
    FModules.push_back(std::make_unique<TPatternCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<TWindowCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<TOptionsCommand>(*FWorkbench));
    // Export: the File menu's Export... and the options' "Export" page.
    FModules.push_back(std::make_unique<TExportCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<TImportCommand>(*FWorkbench));
    // Backups, the watch for changes on disk and their options page.
    FModules.push_back(std::make_unique<TBackupCommands>(*FWorkbench));
    FModules.push_back(std::make_unique<TDiskWatch>(*FWorkbench));
    // Rescue copies: after every feature that may change the notebook.
    FModules.push_back(std::make_unique<TRescueCopies>(*FWorkbench));
}

void TLumkoForm::AddSlot(QWidget* menu, const QString& slot) {
    auto* marker = new QAction(menu);
    marker->setObjectName(QStringLiteral("slot:") + slot);
    marker->setVisible(false);
    menu->addAction(marker);
}

QAction* TLumkoForm::SlotMarker(QWidget* menu, const QString& slot) const {
    const QString name = QStringLiteral("slot:") + slot;
    for (QAction* a : menu->actions())
        if (a->objectName() == name)
            return a;
    throw std::logic_error("no place " + slot.toStdString() + " in " +
                           menu->objectName().toStdString());
}

QMenu* TLumkoForm::Menu(const QString& name) const {
    auto* menu = findChild<QMenu*>(name);
    if (!menu)
        throw std::logic_error("no menu " + name.toStdString());
    return menu;
}

// A menu without a visible entry is hidden rather than shown empty; features that fill one
// later make it appear.
void TLumkoForm::HideEmptyMenus() {
    const QList<QMenu*> menus = findChildren<QMenu*>();
    for (int pass = 0; pass < 2; ++pass) // a submenu's visibility decides its parent's
        for (QMenu* menu : menus) {
            bool any = false;
            for (QAction* a : menu->actions())
                any = any || (a->isVisible() && !a->isSeparator());
            if (menu->menuAction()->isVisible() != any)
                menu->menuAction()->setVisible(any);
        }
}

TAction* TLumkoForm::Action(const QString& name) const {
    return FActions->Action(name);
}

void TLumkoForm::UpdateActions() {
    FActions->UpdateAll();
}

bool TLumkoForm::TreeUsable() const {
    return TV->isVisible() && TV->isEnabled();
}

void TLumkoForm::ShowHint(const QString& text) {
    StatusBar->ShowHint(text);
}

void TLumkoForm::ShowErrorLater(const QString& message) {
    // Many opens in a row (a flood of open requests) would each bring the same box: one that
    // is waiting or up already tells it.
    if (FLaterErrors.contains(message))
        return;
    FLaterErrors << message;
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            Dispatch([&] { ShowErrorBox(message); });
            FLaterErrors.removeOne(message);
        },
        Qt::QueuedConnection);
}

bool TLumkoForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TLumkoForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::StatusTip:
        if (qobject_cast<QMenu*>(watched)) {
            ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        }
        break;
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
    case QEvent::ActionChanged:
        // Entries that later features add or show make their menu appear.
        if (!FMenuCheckPending && qobject_cast<QMenu*>(watched)) {
            FMenuCheckPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    FMenuCheckPending = false;
                    HideEmptyMenus();
                },
                Qt::QueuedConnection);
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (AcceptFileDrop(drag))
            return true;
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasUrls()) {
            dropEvent(drop);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TLumkoForm::AcceptFileDrop(QDropEvent* event) {
    // Only ever a copy: a source told "moved" may delete its file.
    if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void TLumkoForm::dragEnterEvent(QDragEnterEvent* event) {
    AcceptFileDrop(event);
}

void TLumkoForm::dropEvent(QDropEvent* event) {
    if (!AcceptFileDrop(event))
        return;
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        names << (url.isLocalFile() ? url.toLocalFile() : QString());
    WMDropFiles(names);
}

void TLumkoForm::WMDropFiles(const QStringList& fileNames) {
    // Only the first file counts; a name that is no local file cannot be opened.
    if (fileNames.isEmpty() || fileNames.first().isEmpty())
        return;
    // Opened once the drop is over, so the program the files came from is not kept waiting
    // by a question.
    const QString name = fileNames.first();
    QMetaObject::invokeMethod(
        this, [this, name] { Dispatch([&] { OpenFile(name); }); }, Qt::QueuedConnection);
}

void TLumkoForm::WMOpenFile(const QString& fileName) {
    FPendingOpens << fileName;
    ProcessPendingOpens();
}

// The first failure as it is, then how many more there were.
static QString OpenFailuresText(const QStringList& failures) {
    QString text = failures.first();
    if (failures.size() > 1)
        text += QLatin1Char('\n') +
                QString::fromStdString(FormatStr("%d more files could not be opened",
                                                 static_cast<int>(failures.size() - 1)));
    return text;
}

void TLumkoForm::ProcessPendingOpens() {
    // Opening replaces the notebook: never in the middle of another command or its dialog.
    while (!FPendingOpens.isEmpty() && !Dispatching() && !FClosing) {
        // The requests that came while a box was up (a flood, perhaps) are served together and
        // their failures told in one box, so that the window stays usable.
        QStringList failures;
        Dispatch([&] {
            while (!FPendingOpens.isEmpty() && !FClosing) {
                const QString name = FPendingOpens.takeFirst();
                try {
                    if (!SameFileName(QFile::encodeName(name).toStdString(), Notebook.FileName))
                        OpenFile(name);
                } catch (const EAbort&) {
                } catch (const std::exception& e) {
                    failures << QString::fromUtf8(e.what());
                }
            }
        });
        if (!failures.isEmpty())
            Dispatch([&] { ShowErrorBox(OpenFailuresText(failures)); });
    }
}

void TLumkoForm::SelectSection(TTreeNode* node) {
    Notebook.Tree().Select(node);
}

// TNotebookView

void TLumkoForm::SetTreeEnabled(bool enabled) {
    // Disabling the tree moves the focus away from it; a save hands it back afterwards.
    if (!enabled)
        FFocusBeforeBusy = focusWidget();
    TV->setEnabled(enabled);
    if (enabled && FFocusBeforeBusy) {
        FFocusBeforeBusy->setFocus();
        FFocusBeforeBusy = nullptr;
    }
}

void TLumkoForm::FocusTree() {
    if (TreeUsable())
        TV->setFocus();
}

void TLumkoForm::ModifiedChanged() {
    StatusBar->SetModifiedMark(Notebook.Modified());
    if (FWorkbench)
        FWorkbench->ModifiedChanged(Notebook.Modified());
}

void TLumkoForm::UpdatePosition() {
    int32_t start = 0, end = 0;
    FEditor->GetSelection(start, end);
    const int32_t line = FEditor->CaretLine();
    const int32_t column = end - FEditor->LineStart(line);
    StatusBar->SetPosition(TLumkoStatusBar::PositionFigures(line, column));
    StatusBar->SetLines(TLumkoStatusBar::LineFigures(FEditor->LineCount(), line));
}

// TTreeEvents

void TLumkoForm::TVAddition(TTreeNode* node) {
    Notebook.TVAddition(node);
}

void TLumkoForm::CheckLossyInput(int position, int added) {
    if (FLossyTold || added <= 0 || !FEditor->ChangeNotify())
        return;
    QTextCursor cursor(RE->document());
    // The change may count the document's closing block separator, which no cursor reaches.
    const int last = RE->document()->characterCount() - 1;
    cursor.setPosition(std::min(position, last));
    cursor.setPosition(std::min(position + added, last), QTextCursor::KeepAnchor);
    // The selection shows line breaks as paragraph separators, which a save writes as CR LF.
    QString text = cursor.selectedText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    if (EncodeUtf16(text.toStdU16String(), Notebook.CodePage).Ok())
        return;
    FLossyTold = true;
    ShowHint(QStringLiteral("This section now holds characters the notebook's code page cannot "
                            "store; a save asks whether to store the notebook as UTF-8"));
}

void TLumkoForm::TVDeletion(TTreeNode* node) {
    FLossy.erase(node);
    Notebook.TVDeletion(node);
    FEditor->ForgetSection(node->Data());
    // The last section is gone: text typed now would belong to none and vanish unseen.
    if (!Notebook.Tree().Selected())
        FEditor->SetDetached(true);
}

void TLumkoForm::TVDeletionAll() {
    FLossy.clear();
    Notebook.TVDeletionAll();
    FEditor->ForgetAll();
    FEditor->SetDetached(true);
}

void TLumkoForm::TVChanging(TTreeNode* node) {
    TTreeNode* leaving = Notebook.Tree().Selected();
    const bool stores = leaving && leaving->Data() && FEditor->GetModified();
    Notebook.TVChanging(node);
    if (!stores)
        return;
    if (FEditor->LastSaveBadCount() > 0)
        FLossy[leaving] = FEditor->Text();
    else
        FLossy.erase(leaving);
}

void TLumkoForm::TVChange(TTreeNode* node) {
    if (node)
        FEditor->SetDetached(false);
    const auto lossy = node && node->Data() ? FLossy.find(node) : FLossy.end();
    FLossyTold = lossy != FLossy.end();
    if (lossy != FLossy.end())
        FEditor->LoadNextAs(lossy->second);
    Notebook.TVChange(node);
}

// Placement

void TLumkoForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

namespace {

// A rectangle in 64 bits: the stored numbers come from a file anyone may edit, and their
// extremes must not overflow on the way to the screen.
struct TBounds {
    int64_t Left, Top, Width, Height;
    int64_t Right() const { return Left + Width; } // one past, as the bottom
    int64_t Bottom() const { return Top + Height; }
};

TBounds BoundsOf(const QRect& r) {
    return {r.left(), r.top(), r.width(), r.height()};
}

// The screen the stored place overlaps most, else the one closest to it.
const QScreen* NearestScreen(const TBounds& b) {
    const QScreen* best = nullptr;
    int64_t bestOverlap = -1;
    int64_t bestDistance = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const TBounds s = BoundsOf(screen->geometry());
        const int64_t w = std::min(b.Right(), s.Right()) - std::max(b.Left, s.Left);
        const int64_t h = std::min(b.Bottom(), s.Bottom()) - std::max(b.Top, s.Top);
        const int64_t overlap = w > 0 && h > 0 ? w * h : 0;
        // The larger of the two gaps, which cannot overflow as a square would.
        const int64_t distance = std::max(std::max(s.Left - b.Right(), b.Left - s.Right()),
                                          std::max(s.Top - b.Bottom(), b.Top - s.Bottom()));
        if (!best || overlap > bestOverlap ||
            (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = screen;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

} // namespace

// The stored bounds are the window's inner geometry, both ways: the frame is not known before
// the window manager has framed the window, and a frame position read back as an inner one
// (or the other way round) moves the window by the frame on every start.
// They come onto the available part of the nearest screen with the whole title bar and at
// least half of the window; a window stored wholly off that screen (one that is gone) comes
// back centred. Frame holds the frame's widths where the window system has told them already.
static QRect PlaceOnScreen(int64_t left, int64_t top, int64_t width, int64_t height,
                           const QMargins& frame) {
    // The title bar sits above the inner top.
    const int64_t TitleRoom = std::max(30, frame.top());
    TBounds b{left, top, width, height};
    const QScreen* screen = NearestScreen(b);
    if (!screen)
        return QRect(QPoint(10, 10), QSize(592, 400));
    TBounds avail = BoundsOf(screen->availableGeometry());
    // The frame's sides count as the title bar's ends.
    avail.Left += frame.left();
    avail.Width -= frame.left() + frame.right();
    b.Width = std::min<int64_t>(std::max<int64_t>(b.Width, 2 * PaneMinWidth + 20), avail.Width);
    b.Height = std::min<int64_t>(std::max<int64_t>(b.Height, 200), avail.Height - TitleRoom);
    const bool off = b.Right() <= avail.Left || b.Left >= avail.Right() ||
                     b.Bottom() <= avail.Top || b.Top >= avail.Bottom();
    if (off) {
        b.Left = avail.Left + (avail.Width - b.Width) / 2;
        b.Top = avail.Top + (avail.Height - b.Height) / 2;
    }
    const int64_t maxLeft = std::max(avail.Left, avail.Right() - b.Width);
    const int64_t minTop = avail.Top + TitleRoom;
    const int64_t maxTop = std::max(minTop, avail.Bottom() - (b.Height + 1) / 2);
    b.Left = std::clamp(b.Left, avail.Left, maxLeft);
    b.Top = std::clamp(b.Top, minTop, maxTop);
    return QRect(static_cast<int>(b.Left), static_cast<int>(b.Top), static_cast<int>(b.Width),
                 static_cast<int>(b.Height));
}

void TLumkoForm::FormShow() {
    if (RegFile) {
        int64_t width = RegFile->ReadWindowWidth();
        int64_t height = RegFile->ReadWindowHeight();
        // The stored default is too small for the two panes and the first row of toolbars; a
        // first start gets more room.
        if (!RegFile->ValueExists("Main", "WindowWidth")) {
            width = FirstStartWidth;
            height = 560;
        }
        const QRect inner = geometry();
        const QRect outer = frameGeometry();
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
        setGeometry(PlaceOnScreen(RegFile->ReadWindowLeft(), RegFile->ReadWindowTop(), width,
                                  height, frame));
        if (RegFile->ReadWindowState() == 2)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    // The features' part of the layout (the toolbars) follows the placement.
    FWorkbench->Shown();
}

void TLumkoForm::FormDestroy() {
    if (!FShown)
        return;
    if (RegFile) {
        try {
            const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
            RegFile->WriteWindowState(state);
            // A maximized (or minimized) window keeps its last normal bounds in the store;
            // inner geometry, as FormShow restores it. Full screen is not kept either.
            const QRect bounds =
                state != 0 || isFullScreen() ? normalGeometry() : geometry();
            if (bounds.isValid()) {
                RegFile->WriteWindowTop(bounds.top());
                RegFile->WriteWindowLeft(bounds.left());
                RegFile->WriteWindowHeight(bounds.height());
                RegFile->WriteWindowWidth(bounds.width());
            }
        } catch (const std::exception&) {
            // The window is going away; there is no one left to tell, and the next start
            // falls back to the stored or built-in placement.
        }
    }
    FWorkbench->Destroying();
}

// Context menus

void TLumkoForm::ShowContextMenu(const QPoint& globalPos) {
    UpdateActions();
    TVPopup->popup(globalPos);
}
