/*
 * Fills the window's tool bars with buttons for the commands that exist and keeps the arrangement
 * of bars and buttons from run to run. FBands is the model of the bars (order, width, row breaks,
 * visibility), while the widgets hold what the user has dragged about. A change to the layout
 * therefore goes in three steps: Sync reads the widgets into the model, the model is changed, and
 * Relayout places the bars by it. Until RestoreLayout has set FApplied, Sync and SaveLayout do
 * nothing. Buttons find their places by tag, both at construction and when a command is added
 * later.
 */
#include "shell/ToolBars.h"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/CustomizingDlg.h"
#include "shell/Icons.h"

namespace {

// The buttons of each bar by design index, which is also each button's tag; nullptr is a
// separator. A command that does not exist (yet) leaves its place empty, its tag unused.
const std::vector<const char*> Design[TToolBars::BandCount] = {
    {"FileNew", "FileOpen", nullptr, "FileSave", "FileSaveAs", nullptr, "FileExport",
     "FileImport", nullptr, "FilePrint", "FilePrintSetup", "FilePageSetup", nullptr,
     "FileSendMail", "FileInfo", nullptr, "FileExit"},
    {"NaviNewSection", "NaviNewChild", "NaviDelete", "NaviFind"},
    {"EditorUndo", "EditorRedo", nullptr, "EditorCut", "EditorCopy", "EditorPaste",
     "EditorDelete", nullptr, "EditorSelectAll", "EditorFind", "EditorReplace", nullptr,
     "EditorShl", "EditorShr", nullptr, "EditorDateTime", "EditAutoClip", "EditWordWrap"},
    {"ViewFontLower", "ViewFontBigger", nullptr, "ViewFullScreen"},
    {"FavoriteAdd", "FavoriteChange"},
    {"ServiceNewWindow", "ServiceOptions"},
    {"HelpContents", "HelpWeb", "HelpFeedBack", "HelpAbout"},
};

// The width each band was designed with.
constexpr int32_t DesignWidth[TToolBars::BandCount] = {369, 113, 374, 96, 65, 72, 621};

// Pictures for the buttons of commands that bring none.
struct TFallbackIcon {
    // The object name of the command, the key that FallbackIcon searches by.
    const char* Action;
    const char* Theme;
    const char* Resource;
};
constexpr TFallbackIcon FallbackIcons[] = {
    {"FileSaveAs", "document-save-as", "file-saveas.svg"},
    {"FileExport", "document-export", "file-export.svg"},
    {"FileImport", "document-import", "file-import.svg"},
    {"FilePrint", "document-print", "file-print.svg"},
    {"FilePrintSetup", "printer", "file-printsetup.svg"},
    {"FilePageSetup", "document-page-setup", "file-pagesetup.svg"},
    {"FileSendMail", "mail-send", "file-mail.svg"},
    {"FileInfo", "document-properties", "file-info.svg"},
    {"FileExit", "application-exit", "file-exit.svg"},
    {"EditorUndo", "edit-undo", "edit-undo.svg"},
    {"EditorRedo", "edit-redo", "edit-redo.svg"},
    {"EditorCut", "edit-cut", "edit-cut.svg"},
    {"EditorCopy", "edit-copy", "edit-copy.svg"},
    {"EditorPaste", "edit-paste", "edit-paste.svg"},
    {"EditorDelete", "edit-delete", "edit-delete.svg"},
    {"EditorSelectAll", "edit-select-all", "edit-selectall.svg"},
    {"EditorFind", "edit-find", "section-find.svg"},
    {"EditorReplace", "edit-find-replace", "edit-replace.svg"},
    {"EditorShl", "format-indent-less", "move-left.svg"},
    {"EditorShr", "format-indent-more", "move-right.svg"},
    {"EditorDateTime", "x-office-calendar", "edit-datetime.svg"},
    {"EditAutoClip", "edit-paste", "edit-autoclip.svg"},
    {"EditWordWrap", "format-justify-fill", "edit-wordwrap.svg"},
    {"ViewFontLower", "zoom-out", "view-fontlower.svg"},
    {"ViewFontBigger", "zoom-in", "view-fontbigger.svg"},
    {"ViewFullScreen", "view-fullscreen", "view-fullscreen.svg"},
    {"FavoriteAdd", "bookmark-new", "fav-add.svg"},
    {"FavoriteChange", "bookmarks-organize", "fav-change.svg"},
    {"ServiceNewWindow", "window-new", "svc-newwindow.svg"},
    {"ServiceOptions", "preferences-system", "svc-options.svg"},
    {"HelpContents", "help-contents", "help-contents.svg"},
    {"HelpWeb", "internet-web-browser", "help-web.svg"},
    {"HelpFeedBack", "mail-message-new", "help-feedback.svg"},
    {"HelpAbout", "help-about", "help-about.svg"},
};

// Gives a null icon for a command that is not in the table.
QIcon FallbackIcon(const QString& action) {
    for (const TFallbackIcon& f : FallbackIcons)
        if (action == QLatin1String(f.Action))
            return LumkoIcon(f.Theme, f.Resource);
    return {};
}

// The dynamic property that holds an entry's design index; separators carry it too, so that their
// places can be stored like those of buttons.
const char* const TagProperty = "lumkoTag";

// A button that runs a command and shows its state; its own visibility is the button's,
// since the command's entries in the menus stay when the button is hidden.
QAction* CommandEntry(TAction* action, QObject* parent) {
    auto* entry = new QAction(parent);
    entry->setObjectName(action->objectName());
    const QIcon fallback = FallbackIcon(action->objectName());
    // Copies the command's state into the entry, once now and again on each change of the command.
    // Checkable is set before checked, because only a checkable action can be checked.
    auto follow = [entry, action, fallback] {
        entry->setText(action->text());
        entry->setIcon(action->icon().isNull() ? fallback : action->icon());
        entry->setToolTip(action->toolTip());
        entry->setStatusTip(action->statusTip());
        entry->setEnabled(action->isEnabled());
        entry->setCheckable(action->isCheckable());
        entry->setChecked(action->isChecked());
    };
    follow();
    // The entry is the context object, so the connection ends when the entry is destroyed and the
    // lambda never touches a dead one.
    QObject::connect(action, &QAction::changed, entry, follow);
    QObject::connect(entry, &QAction::triggered, action,
                     [action] { Dispatch([action] { action->Execute(); }); });
    return entry;
}

// Double-clicks on the bars (not on their buttons, which take them as clicks).
class TDoubleClickFilter : public QObject {
public:
    TDoubleClickFilter(QObject* parent, std::function<void(QObject*)> onDoubleClick)
        : QObject(parent), FOnDoubleClick(std::move(onDoubleClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            FOnDoubleClick(watched);
            // The event ends here; the bar itself does not see the double-click.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QObject*)> FOnDoubleClick;
};

} // namespace

TToolBars::TToolBars(TWorkbench& workbench) : W(workbench) {
    ToolBarPopup = new QMenu(W.Window());
    ToolBarPopup->setObjectName(QStringLiteral("ToolBarPopup"));
    // The window shows the status texts of its menus.
    ToolBarPopup->installEventFilter(W.Window());
    QAction* customize = ToolBarPopup->addAction(QStringLiteral("Customi&ze..."));
    customize->setObjectName(QStringLiteral("CustomizeItem"));
    customize->setToolTip(QStringLiteral("Customize"));
    customize->setStatusTip(
        QStringLiteral("Customize buttons positions and visibility of any toolbar selected"));
    QObject::connect(customize, &QAction::triggered, ToolBarPopup,
                     [this] { Dispatch([this] { AnyToolBarDblClick(0); }); });

    // Made before any button is added: AddButton calls AttachDropDowns, which hands this menu to
    // the Save button.
    SaveDropDownMenu = new QMenu(W.Window());
    SaveDropDownMenu->setObjectName(QStringLiteral("SaveDropDownMenu"));
    SaveDropDownMenu->installEventFilter(W.Window());
    SaveDropDownMenu->addAction(W.Action(QStringLiteral("FileSaveAs")));

    // The filter reports only the object clicked, so the bar is looked up by its address to get
    // the band index the dialog is opened with.
    auto* filter = new TDoubleClickFilter(W.Window(), [this](QObject* bar) {
        for (int i = 0; i < BandCount; ++i)
            if (FBars[static_cast<size_t>(i)] == bar)
                Dispatch([this, i] { AnyToolBarDblClick(i); });
    });
    for (int i = 0; i < BandCount; ++i) {
        QToolBar* bar = W.ToolBar(QStringLiteral("ToolBar%1").arg(i));
        FBars[static_cast<size_t>(i)] = bar;
        // With this policy a right-click emits the signal connected below instead of bringing up
        // the main window's own menu of tool bars.
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(bar, &QWidget::customContextMenuRequested, ToolBarPopup,
                         [this, bar](const QPoint& pos) {
                             ToolBarPopup->popup(bar->mapToGlobal(pos));
                         });
        bar->installEventFilter(filter);
    }
    // Comes after the loop, since AttachDropDowns walks through the whole of FBars each time a
    // button is added. Commands created after this call reach the bars through ActionAdded.
    TagToolBarButtons();
    W.OnActionAdded([this](TAction* action) { ActionAdded(action); });

    TAction* tools = W.AddAction(QStringLiteral("ViewTools"), QStringLiteral("Toolbars"), {}, {},
                                 [this] { ViewToolsExecute(); });
    tools->setCheckable(true);
    tools->CheckedWhen = [this] { return FCoolBarShown; };
    W.AddEntry(QStringLiteral("ViewMenu"), QStringLiteral("Bars"), tools);

    // The two belong together: SaveLayout writes nothing unless RestoreLayout has run, so a window
    // that was never shown does not overwrite the stored layout.
    W.OnShown([this] { RestoreLayout(); });
    W.OnDestroying([this] { SaveLayout(); });
}

// Every button gets its design index as its tag, whether or not its neighbours exist.
void TToolBars::TagToolBarButtons() {
    for (int b = 0; b < BandCount; ++b) {
        const auto& design = Design[b];
        for (size_t tag = 0; tag < design.size(); ++tag) {
            if (!design[tag]) {
                // Tags are walked in rising order, so a separator appended at the end stands after
                // the entries of lower tags. Separators are added even where the commands around
                // them do not exist yet.
                auto* separator = new QAction(Bar(b));
                separator->setSeparator(true);
                separator->setProperty(TagProperty, static_cast<int>(tag));
                Bar(b)->addAction(separator);
            } else if (TAction* action = W.FindAction(QString::fromLatin1(design[tag]))) {
                AddButton(b, static_cast<int>(tag), action);
            }
        }
    }
}

// An entry without a tag gives -1, which is no design index.
int TToolBars::TagOf(const QAction* entry) {
    const QVariant tag = entry->property(TagProperty);
    return tag.isValid() ? tag.toInt() : -1;
}

// Finds the place from the tags of the entries now on the bar, read from left to right, so a
// command that arrives late still gets its place among its neighbours. An index past the last
// entry becomes nullptr, which makes insertAction append.
void TToolBars::AddButton(int b, int tag, TAction* action) {
    QToolBar* bar = Bar(b);
    QAction* entry = CommandEntry(action, bar);
    entry->setProperty(TagProperty, tag);
    std::vector<int> order;
    for (QAction* a : bar->actions())
        order.push_back(TagOf(a));
    const size_t at = InsertionIndexByTag(order, tag);
    const QList<QAction*> entries = bar->actions();
    bar->insertAction(at < static_cast<size_t>(entries.size()) ? entries[static_cast<qsizetype>(at)]
                                                              : nullptr,
                      entry);
    AttachDropDowns();
}

// Adds a button at the first place in Design that names the command and stops there. A command
// that Design does not name gets no button.
void TToolBars::ActionAdded(TAction* action) {
    const QByteArray name = action->objectName().toLatin1();
    for (int b = 0; b < BandCount; ++b)
        for (size_t tag = 0; tag < Design[b].size(); ++tag)
            if (Design[b][tag] && name == Design[b][tag]) {
                AddButton(b, static_cast<int>(tag), action);
                return;
            }
}

// Open drops down the recent files, once the feature that keeps them has made its menu; Save
// drops down Save As. A bar makes a new button whenever an entry moves, so this runs after
// every move. (The menus are not given to the entries: a menu given to an action takes it
// for its own entry everywhere.)
void TToolBars::AttachDropDowns() {
    // The drop-down made for the button is preferred, with the File menu's list as the substitute.
    // While neither exists the Open button is passed over, and a later call picks the menu up.
    QMenu* recent = W.Window()->findChild<QMenu*>(QStringLiteral("RecentDropDownMenu"));
    if (!recent)
        recent = W.Window()->findChild<QMenu*>(QStringLiteral("RecentMenu"));
    for (QToolBar* bar : FBars)
        for (QAction* entry : bar->actions()) {
            QMenu* menu = entry->objectName() == QLatin1String("FileOpen")   ? recent
                          : entry->objectName() == QLatin1String("FileSave") ? SaveDropDownMenu
                                                                              : nullptr;
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(entry));
            // Separators have no tool button and are skipped here, as are buttons that already
            // have the right menu, so repeated calls do no harm.
            if (!menu || !button || button->menu() == menu)
                continue;
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
}

// Bands are matched to bars by name because FBands is in display order, while FBars is in design
// order. Callers must expect nullptr for a name that no bar has.
QToolBar* TToolBars::BarNamed(const std::string& name) const {
    for (QToolBar* bar : FBars)
        if (bar->objectName().toStdString() == name)
            return bar;
    return nullptr;
}

// Takes a design index and answers from the model, without a Sync. It tells the band's own flag,
// which may be true while the bars as a whole are switched off.
bool TToolBars::BandShown(int index) const {
    const std::string name = Bar(index)->objectName().toStdString();
    for (const TBandState& band : FBands)
        if (band.Name == name)
            return band.Visible;
    return false;
}

void TToolBars::ShowBand(int index, bool shown) {
    // Without this, Relayout would put the bars back where the model last had them and lose what
    // the user has dragged since.
    Sync();
    const std::string name = Bar(index)->objectName().toStdString();
    for (TBandState& band : FBands)
        if (band.Name == name)
            band.Visible = shown;
    Relayout();
}

// The target index counts the places after the entry has been taken out, so it is the index the
// entry ends up with. Moving A to 2 in A B C D leaves B C D, inserts before D and gives B C A D.
void TToolBars::MoveButton(QToolBar* bar, QAction* entry, int to) {
    const QList<QAction*> before = bar->actions();
    const qsizetype from = before.indexOf(entry);
    if (from < 0 || from == to)
        return;
    bar->removeAction(entry);
    const QList<QAction*> rest = bar->actions();
    bar->insertAction(to < rest.size() ? rest[to] : nullptr, entry);
    AttachDropDowns();
}

// A bar shows only when the layout has been restored, the bars are switched on and its own band is
// visible.
void TToolBars::ApplyVisibility() {
    for (const TBandState& band : FBands)
        if (QToolBar* bar = BarNamed(band.Name))
            bar->setVisible(FApplied && FCoolBarShown && band.Visible);
}

// Takes the bars out of the window and adds them again in the order of FBands. removeToolBar hides
// a bar without deleting it, which is why visibility is set last.
void TToolBars::Relayout() {
    auto* window = qobject_cast<QMainWindow*>(W.Window());
    for (QToolBar* bar : FBars)
        window->removeToolBar(bar);
    // Only the breaks of shown bands start rows: a hidden band that starts a row keeps its
    // flag for when it is shown, and takes no band after it onto a new row meanwhile.
    bool first = true;
    for (const TBandState& band : FBands) {
        QToolBar* bar = BarNamed(band.Name);
        if (!bar)
            continue;
        const bool shown = band.Visible && FCoolBarShown;
        if (shown && band.Break && !first)
            window->addToolBarBreak(Qt::TopToolBarArea);
        window->addToolBar(Qt::TopToolBarArea, bar);
        // Stays true until a shown band has been placed, so the first shown band never starts with
        // a break. With A hidden and B and C both shown and flagged, B opens the top row and only
        // C gets a break.
        first = first && !shown;
    }
    ApplyVisibility();
}

void TToolBars::Sync() {
    // Hidden bars show nothing of their place; the model keeps it.
    if (!FApplied || !FCoolBarShown)
        return;
    // Carries out any pending layout first, as the positions read below would otherwise be out of
    // date.
    if (QLayout* layout = W.Window()->layout())
        layout->activate();
    std::vector<QToolBar*> shown;
    // Asks isHidden and not isVisible: the latter is also false for a bar whose window is not on
    // screen, and SaveLayout syncs while the window is being destroyed.
    for (QToolBar* bar : FBars)
        if (!bar->isHidden())
            shown.push_back(bar);
    // Reading order: rows from top to bottom, then from left to right within a row.
    std::stable_sort(shown.begin(), shown.end(), [](const QToolBar* a, const QToolBar* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    std::vector<TBandState> visible;
    // A bar starts a row when its y differs from that of the bar before it. Bars at y 0, 0 and 30
    // give the breaks false, false, true.
    for (size_t i = 0; i < shown.size(); ++i)
        visible.push_back({shown[i]->objectName().toStdString(), shown[i]->width(),
                           i > 0 && shown[i]->y() != shown[i - 1]->y(), true});
    // Only shown bars were measured; the old model goes in as well, so that hidden bands are not
    // dropped from it.
    FBands = MergeVisibleBands(FBands, visible);
}

std::vector<TBandState> TToolBars::Bands() {
    Sync();
    return FBands;
}

// Starts from the built-in bands, all hidden and with the fourth beginning a row, and lays the
// stored records over them, or the default ones when there is no store. Buttons are rearranged
// only when there is a store.
void TToolBars::RestoreLayout() {
    FBands.clear();
    for (int i = 0; i < BandCount; ++i)
        FBands.push_back({Bar(i)->objectName().toStdString(), DesignWidth[i], i == 3, false});
    TLmkRegFile* reg = W.Settings();
    ApplyBandRecords(FBands, reg ? reg->ReadToolBarsData() : DefaultToolBarsData());
    // The bars size themselves to their buttons: a stored width is kept for the next save
    // only.
    for (size_t i = 0; i < FBands.size() && reg; ++i) {
        // Button records are numbered by the band's position in FBands, not by design index.
        // SaveLayout numbers them the same way, and the band records must be applied before these
        // are read.
        QToolBar* bar = BarNamed(FBands[i].Name);
        if (!bar)
            continue;
        std::vector<TButtonState> buttons;
        // A copy taken before any move; the bar's own list changes while the loop below runs.
        const QList<QAction*> entries = bar->actions();
        for (QAction* entry : entries)
            buttons.push_back({TagOf(entry), entry->isVisible()});
        const std::vector<TButtonState> placed =
            ApplyButtonRecords(buttons, reg->ReadToolBarButtons(static_cast<int>(i)));
        for (size_t k = 0; k < placed.size(); ++k)
            for (QAction* entry : entries)
                if (TagOf(entry) == placed[k].Tag) {
                    // Places are settled from left to right and the index is asked anew each time,
                    // as earlier moves shift the rest. Going from tags 0 1 2 to 2 0 1 takes one
                    // move: once 2 is in front, the others already stand right.
                    if (bar->actions().indexOf(entry) != static_cast<qsizetype>(k))
                        MoveButton(bar, entry, static_cast<int>(k));
                    entry->setVisible(placed[k].Visible);
                    break;
                }
    }
    // Must be set before Relayout, since ApplyVisibility keeps the bars hidden without it.
    FApplied = true;
    AttachDropDowns();
    Relayout();
}

void TToolBars::SaveLayout() {
    TLmkRegFile* reg = W.Settings();
    if (!FApplied || !reg)
        return;
    Sync();
    try {
        reg->WriteToolBarsData(BandRecords(FBands));
        for (size_t i = 0; i < FBands.size() && i < static_cast<size_t>(BandCount); ++i) {
            TToolButtonsRegData records;
            if (QToolBar* bar = BarNamed(FBands[i].Name)) {
                // A hidden button stands where it would be shown.
                int32_t left = 0;
                for (QAction* entry : bar->actions()) {
                    const QWidget* button = bar->widgetForAction(entry);
                    const bool shown = entry->isVisible();
                    // A shown button gives its real x, and its right edge is then carried on to
                    // any hidden ones after it. A button at 2 with a width of 24 is stored at 2,
                    // and a hidden one following it at 26. On a hidden bar the positions all stay
                    // 0.
                    if (shown && button && !bar->isHidden())
                        left = button->x();
                    records.push_back({static_cast<uint8_t>(TagOf(entry)), left, shown});
                    if (shown && button && !bar->isHidden())
                        left += button->width();
                }
            }
            reg->WriteToolBarButtons(static_cast<int>(i), records);
        }
    } catch (const std::exception&) {
        // The window is going away; the next start shows the stored or built-in layout.
    }
}

void TToolBars::ViewToolsExecute() {
    // Has to come before the flip. When the bars are being hidden, a later Sync would return at
    // once and the dragged places would be lost; when they are being shown, it would find the bars
    // still hidden.
    Sync();
    FCoolBarShown = !FCoolBarShown;
    Relayout();
}

// Syncs first so that the dialog starts from the places now on screen. The argument is the design
// index of the bar to select; the popup menu's entry passes 0 whichever bar it was opened on.
void TToolBars::AnyToolBarDblClick(int preselect) {
    Sync();
    CustomizeToolBars(*this, preselect, W.Window());
}
