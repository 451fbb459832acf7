/*
 * One dialog with three pages, Find, Replace and Go to, whose widgets are made once and then shown
 * or hidden by page. The commands enter through ShowFindDialog, which turns to a page and puts the
 * focus in its first box. A click on one of the search buttons records the texts in the history,
 * gathers the options and hands them to the search or to the results pane; Go moves the editor's
 * caret itself. Find, Replace and Find all share the find text and the case and whole-word
 * options.
 */
#include "editor/ExFindForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <limits>
#include <vector>

#include "core/FindRules.h"
#include "core/Lifecycle.h"
#include "core/uUtils.h"
#include "editor/EditorAdapter.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/MessageBox.h"

static const QString MsgNotFound = QStringLiteral("Text not found. Search complete.");
static const QString MsgGoToError = QStringLiteral("Error enter. Values must be positive numbers.");
// Both rows give their labels this one width, so the find and replacement boxes start at the same
// x.
static constexpr int LabelWidth = 92;
static constexpr int ButtonWidth = 92;

// The workbench must already have the find commands and the Editor menu: CreateActions and
// CreateFindAllActions look them up by name and use them at once. The controls come first, as the
// later steps read them.
TExFindForm::TExFindForm(TWorkbench& workbench)
    : QDialog(workbench.Window()), W(workbench), FSearch(workbench),
      FResults(std::make_unique<TSearchResults>(workbench)) {
    setObjectName(QStringLiteral("ExFindForm"));
    setWindowTitle(QStringLiteral("Find and Replace"));
    CreateControls();
    CreateActions();
    CreateFindAllActions();
    TabControl->setCurrentIndex(FindPage);
    // The tab bar signals only a change of page, and its first tab was already current before the
    // signal was connected, so layout and buttons are brought up to date by hand.
    ApplyLayout();
    UpdateButtons();
}

TExFindForm::~TExFindForm() {
    // QDialog hides the dialog as it goes, which moves the focus: the application would call
    // into a form whose own members are gone by then.
    disconnect(FFocusWatch);
}

static TColorBtn* NewButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new TColorBtn(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    // In a dialog an auto-default button becomes the default when it gets the focus; without this,
    // UpdateDefaultButton would not have the last word on what Return presses.
    b->setAutoDefault(false);
    b->setFixedWidth(ButtonWidth);
    return b;
}

// A line edit cuts what is typed or pasted at 32,767 characters unless told otherwise, and a
// cut find text would find something else than what was entered: the text boxes take any
// length.
static QComboBox* NewBox(QWidget* parent, const char* name,
                         int maxLength = std::numeric_limits<int>::max()) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Return in the box must not add an entry by itself: the list is filled by RecordHistory,
    // which also sorts out repeated texts.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Qt drops entries past this count, so it has to be no less than the length RecordInHistory
    // lets the history grow to.
    box->setMaxCount(static_cast<int>(MaxFindHistory));
    // No completion from the history: what is typed is what is searched.
    box->setCompleter(nullptr);
    box->lineEdit()->setMaxLength(maxLength);
    return box;
}

void TExFindForm::CreateControls() {
    TabControl = new QTabBar(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    TabControl->addTab(QStringLiteral("Find"));
    TabControl->addTab(QStringLiteral("Replace"));
    TabControl->addTab(QStringLiteral("Go to"));
    TabControl->setExpanding(false);
    // A click on a tab does not take the focus to the tab bar, so the keyboard stays with the
    // boxes.
    TabControl->setFocusPolicy(Qt::NoFocus);
    TabControl->setMouseTracking(true); // hot-tracking
    connect(TabControl, &QTabBar::currentChanged, this, [this] {
        Dispatch([this] {
            ApplyLayout();
            UpdateButtons();
        });
    });

    // Row 1: the find box (or the line and position boxes), Find (or Go), Cancel.
    FRow1Find = new QWidget(this);
    // This label serves two pages: ApplyLayout changes its text and its buddy, so the access key
    // leads to the box that is shown.
    LabelFind = new QLabel(QStringLiteral("&Text to find:"), FRow1Find);
    LabelFind->setObjectName(QStringLiteral("LabelFind"));
    LabelFind->setFixedWidth(LabelWidth);
    FindComboBox = NewBox(FRow1Find, "FindComboBox");
    GoToComboBox = NewBox(FRow1Find, "GoToComboBox", 10);
    LabelChar = new QLabel(QStringLiteral("&Position:"), FRow1Find);
    LabelChar->setObjectName(QStringLiteral("LabelChar"));
    CharComboBox = NewBox(FRow1Find, "CharComboBox", 10);
    LabelChar->setBuddy(CharComboBox);
    FindButton = NewButton(FRow1Find, "FindButton", QStringLiteral("&Find"));
    FindAllButton = NewButton(FRow1Find, "FindAllButton", QStringLiteral("F&ind all"));
    GoToButton = NewButton(FRow1Find, "GoToButton", QStringLiteral("Go"));
    CancelBtn = NewButton(FRow1Find, "CancelBtn", QString());
    CancelBtn->SetKind(cbkCancel);
    // Set after the kind, so that this caption stands whatever SetKind() does to the text.
    CancelBtn->setText(QStringLiteral("&Cancel"));
    auto* row1 = new QHBoxLayout(FRow1Find);
    row1->setContentsMargins(0, 0, 0, 0);
    row1->addWidget(LabelFind);
    row1->addWidget(FindComboBox, 1);
    row1->addWidget(GoToComboBox, 1);
    row1->addWidget(LabelChar);
    row1->addWidget(CharComboBox, 1);
    row1->addWidget(FindButton);
    row1->addWidget(FindAllButton);
    row1->addWidget(GoToButton);
    row1->addWidget(CancelBtn);
    // Two names for one widget: hiding either would hide the whole first row, Cancel included.
    // ApplyLayout therefore switches the boxes and buttons inside it instead.
    FRow1GoTo = FRow1Find;

    // Row 2: the replacement, the prompt, Replace and Replace all.
    FRow2 = new QWidget(this);
    LabelReplace = new QLabel(QStringLiteral("Replace &with:"), FRow2);
    LabelReplace->setObjectName(QStringLiteral("LabelReplace"));
    LabelReplace->setFixedWidth(LabelWidth);
    ReplaceComboBox = NewBox(FRow2, "ReplaceComboBox");
    LabelReplace->setBuddy(ReplaceComboBox);
    CheckPrompt = new QCheckBox(QStringLiteral("&Promt on replace"), FRow2);
    CheckPrompt->setObjectName(QStringLiteral("CheckPrompt"));
    ReplaceButton = NewButton(FRow2, "ReplaceButton", QStringLiteral("Replac&e"));
    RpAllButton = NewButton(FRow2, "RpAllButton", QStringLiteral("Replace &all"));
    auto* row2 = new QGridLayout(FRow2);
    row2->setContentsMargins(0, 0, 0, 0);
    row2->addWidget(LabelReplace, 0, 0);
    row2->addWidget(ReplaceComboBox, 0, 1);
    row2->addWidget(CheckPrompt, 1, 1);
    row2->addWidget(ReplaceButton, 0, 2);
    row2->addWidget(RpAllButton, 0, 3);
    row2->setColumnStretch(1, 1);

    // Row 3: the options.
    FRow3 = new QWidget(this);
    CheckMatchCase = new QCheckBox(QStringLiteral("Case &sensitive"), FRow3);
    CheckMatchCase->setObjectName(QStringLiteral("CheckMatchCase"));
    CheckWholeWord = new QCheckBox(QStringLiteral("Whole w&ords only:"), FRow3);
    CheckWholeWord->setObjectName(QStringLiteral("CheckWholeWord"));
    LabelDirection = new QLabel(QStringLiteral("&Direction:"), FRow3);
    LabelDirection->setObjectName(QStringLiteral("LabelDirection"));
    DirectionComboBox = new QComboBox(FRow3);
    DirectionComboBox->setObjectName(QStringLiteral("DirectionComboBox"));
    // Request() casts the index to TSearchDirection, so the order here must be that of its values.
    DirectionComboBox->addItems(
        {QStringLiteral("Down"), QStringLiteral("Up"), QStringLiteral("Everywhere")});
    LabelDirection->setBuddy(DirectionComboBox);
    CheckAllFile = new QCheckBox(QStringLiteral("&Each section"), FRow3);
    CheckAllFile->setObjectName(QStringLiteral("CheckAllFile"));
    auto* row3 = new QHBoxLayout(FRow3);
    row3->setContentsMargins(0, 0, 0, 0);
    row3->addWidget(CheckMatchCase);
    row3->addWidget(CheckWholeWord);
    row3->addStretch(1);
    row3->addWidget(LabelDirection);
    row3->addWidget(DirectionComboBox);
    row3->addWidget(CheckAllFile);

    auto* layout = new QVBoxLayout(this);
    // The dialog keeps to its size hint, so it shrinks and grows by itself when ApplyLayout hides
    // or shows a row; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(TabControl);
    layout->addWidget(FRow1Find);
    layout->addWidget(FRow2);
    layout->addWidget(FRow3);
    setMinimumWidth(560);

    // Comes for typing and for a pick from the list alike, so the buttons follow either.
    connect(FindComboBox, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
    const auto click = [this](TColorBtn* b, void (TExFindForm::*step)()) {
        connect(b, &QPushButton::clicked, this, [this, step] { Dispatch([&] { (this->*step)(); }); });
    };
    click(FindButton, &TExFindForm::FindButtonClick);
    click(ReplaceButton, &TExFindForm::ReplaceButtonClick);
    click(RpAllButton, &TExFindForm::RpAllButtonClick);
    click(GoToButton, &TExFindForm::GoToButtonClick);
    click(FindAllButton, &TExFindForm::FindAllButtonClick);
    // On the Replace page the default button depends on which box has the focus, so focus moves
    // are watched through the application. That reports moves in its other windows too. The
    // connection is kept because the destructor has to cut it early.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        FFocusWatch =
            connect(app, &QApplication::focusChanged, this, [this] { UpdateDefaultButton(); });
}

void TExFindForm::CreateActions() {
    // The editor commands made them, in their menus and with their keys; they open this.
    const std::pair<const char*, TPage> commands[] = {
        {"EditorFind", FindPage}, {"EditorReplace", ReplacePage}, {"EditorGoto", GoToPage}};
    for (const auto& [name, page] : commands) {
        TAction* action = W.Action(QString::fromLatin1(name));
        // The capture is spelled page = page because C++17 does not let a lambda capture a
        // structured binding by its name alone.
        action->OnExecute = [this, page = page] { ShowFindDialog(page); };
        action->setVisible(true);
        // The keys work while the dialog has the focus too (Ctrl+G turns to the Go to page).
        addAction(action);
    }
}

// The tab index is the page: the tabs must be added in the order of the TPage values, or each
// command would open another page than its own.
TExFindForm::TPage TExFindForm::Page() const {
    return static_cast<TPage>(TabControl->currentIndex());
}

void TExFindForm::ShowFindDialog(TPage page) {
    {
        // The signal is held back so that the layout is done once, by the calls below; these are
        // needed anyway, as turning to the page already shown signals nothing.
        const QSignalBlocker block(TabControl);
        TabControl->setCurrentIndex(page);
    }
    ApplyLayout();
    UpdateButtons();
    show();
    raise();
    activateWindow();
    QComboBox* box = page == GoToPage ? GoToComboBox : FindComboBox;
    box->setFocus();
    // With the old text selected, typing replaces it, while Return alone uses it again.
    box->lineEdit()->selectAll();
}

// Fits the rows to the current page. Go to hides the find box and the options, Replace alone shows
// the second row, and Find all belongs to the Find page. It ends with the default button, since
// the one set before may just have been hidden.
void TExFindForm::ApplyLayout() {
    const TPage page = Page();
    const bool goTo = page == GoToPage;
    FindComboBox->setVisible(!goTo);
    FindButton->setVisible(!goTo);
    FindAllButton->setVisible(page == FindPage);
    GoToComboBox->setVisible(goTo);
    LabelChar->setVisible(goTo);
    CharComboBox->setVisible(goTo);
    GoToButton->setVisible(goTo);
    FRow2->setVisible(page == ReplacePage);
    FRow3->setVisible(!goTo);
    LabelFind->setText(goTo ? QStringLiteral("&Line number:") : QStringLiteral("&Text to find:"));
    LabelFind->setBuddy(goTo ? GoToComboBox : FindComboBox);
    UpdateDefaultButton();
}

void TExFindForm::UpdateButtons() {
    // Blanks count as text, so a single space can be searched for. The Go button is left alone
    // here; its boxes are checked on the click.
    const bool any = !FindComboBox->currentText().isEmpty();
    FindButton->setEnabled(any);
    FindAllButton->setEnabled(any);
    ReplaceButton->setEnabled(any);
    RpAllButton->setEnabled(any);
}

// Chooses what Return presses: Go on the Go to page, Replace while the focus is in the replacement
// box of the Replace page, Find otherwise. With no focus widget at all the ancestor test is false,
// which leaves Find.
void TExFindForm::UpdateDefaultButton() {
    TColorBtn* target = FindButton;
    if (Page() == GoToPage)
        target = GoToButton;
    else if (Page() == ReplacePage && ReplaceComboBox->isAncestorOf(QApplication::focusWidget()))
        target = ReplaceButton;
    // The others are cleared first, so that two buttons are never marked as default at once.
    for (TColorBtn* b : {FindButton, FindAllButton, GoToButton, ReplaceButton, RpAllButton})
        if (b != target)
            b->setDefault(false);
    target->setDefault(true);
}

TFindRequest TExFindForm::Request() const {
    TFindRequest r;
    r.Text = FindComboBox->currentText();
    r.MatchCase = CheckMatchCase->isChecked();
    r.WholeWord = CheckWholeWord->isChecked();
    // A combo box without a choice has index -1, which is no direction; it is raised to 0, the
    // first entry.
    r.Direction = static_cast<TSearchDirection>(std::max(0, DirectionComboBox->currentIndex()));
    r.AllSections = CheckAllFile->isChecked();
    return r;
}

// Copies the box's list into a vector, lets RecordInHistory put the text in, and rebuilds the list
// if that changed anything. Texts that differ only in case count as the same entry. The text in
// the box is the same afterwards.
void TExFindForm::RecordHistory(QComboBox* box) {
    const QString text = box->currentText();
    std::vector<QString> history;
    for (int i = 0; i < box->count(); ++i)
        history.push_back(box->itemText(i));
    const std::vector<QString> before = history;
    RecordInHistory(history, text, [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    });
    if (history == before)
        return;
    // clear() empties the edit line as well; unblocked, that would reach UpdateButtons and switch
    // the buttons off for a moment.
    const QSignalBlocker block(box);
    box->clear();
    for (const QString& entry : history)
        box->addItem(entry);
    // Adding to an empty box makes the first entry current and puts it in the edit line. The
    // choice is undone and the entered text, saved at the top, is put back.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void TExFindForm::FindButtonClick() {
    RecordHistory(FindComboBox);
    // The dialog stays open after a search, so that Find can be pressed again, and the message
    // belongs to it rather than to the main window.
    if (!FSearch.SearchOnce(Request()))
        W.Questions().MessageBox(this, windowTitle(), MsgNotFound, MB_OK | MB_ICONINFORMATION);
}

void TExFindForm::ReplaceButtonClick() {
    // The dialog leaves the editor's view before the replacing starts. Its boxes keep their
    // contents while hidden, so Request() can still read them.
    hide();
    RecordHistory(ReplaceComboBox);
    RecordHistory(FindComboBox);
    FSearch.ReplaceOnce(Request(), ReplaceComboBox->currentText(), CheckPrompt->isChecked());
}

void TExFindForm::RpAllButtonClick() {
    hide();
    RecordHistory(ReplaceComboBox);
    RecordHistory(FindComboBox);
    FSearch.ReplaceAll(Request(), ReplaceComboBox->currentText(), CheckPrompt->isChecked());
}

void TExFindForm::GoToButtonClick() {
    TEditorAdapter& editor = W.Editor();
    const std::optional<TGoToTarget> target =
        GoToTarget(GoToComboBox->currentText().toStdString(),
                   CharComboBox->currentText().toStdString(), editor.LineCount());
    hide();
    if (!target) {
        // The dialog is hidden by now, so the main window is the parent of the message.
        W.Questions().MessageBox(W.Window(), QString::fromLatin1(AppTitle), MsgGoToError,
                                 MB_OK | MB_ICONSTOP);
        return;
    }
    const int32_t lineStart = editor.LineStart(target->Line > 0 ? target->Line - 1 : editor.CaretLine());
    if (lineStart < 0)
        return;
    TLumkoEditor& re = W.EditorWidget();
    QTextCursor cursor(re.document());
    // characterCount() includes the final paragraph separator, so a text of 50 characters gives 51
    // and the last valid caret position is 50.
    const int64_t last = re.document()->characterCount() - 1;
    // The position counts from 1: with a line starting at 100, position 5 is 104. It is not held
    // to the line, so a large one runs on into the following lines, up to the end of the text. The
    // sum is made in 64 bits, as it could overflow an int before it is cut.
    cursor.setPosition(static_cast<int>(std::min<int64_t>(int64_t(lineStart) + target->Position - 1, last)));
    re.setTextCursor(cursor);
    re.ensureCursorVisible();
}

void TExFindForm::CreateFindAllActions() {
    TAction* findAll = W.AddAction(
        QStringLiteral("EditorFindAll"), QStringLiteral("Find all"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
        QStringLiteral("Find all|List every match of a text in every section"),
        [this] { FindAllExecute(); });
    // The keys are the pane's own (see TSearchResults): shown here, not bound twice.
    TAction* next = W.AddAction(
        QStringLiteral("EditorNextResult"), QStringLiteral("Next result\tF4"), {},
        QStringLiteral("Next result|Show the next match of the search results"),
        [this] { FResults->Step(1); }, [this] { return FResults->RowCount() > 0; });
    // The tab in the caption sets off the key, which a menu draws in its shortcut column.
    TAction* previous = W.AddAction(
        QStringLiteral("EditorPreviousResult"), QStringLiteral("Previous result\tShift+F4"), {},
        QStringLiteral("Previous result|Show the previous match of the search results"),
        [this] { FResults->Step(-1); }, [this] { return FResults->RowCount() > 0; });
    // Gives Find all's keys to the dialog as well, so they work while it is the active window.
    addAction(findAll);
    // Right after Find... in the Editor menu.
    QMenu* menu = W.Menu(QStringLiteral("EditorMenu"));
    const QList<QAction*> entries = menu->actions();
    const qsizetype find = entries.indexOf(W.Action(QStringLiteral("EditorFind")));
    // insertActions() appends when given no action to insert before, which covers both a missing
    // Find entry and one at the end of the menu. With Find at index 4 of 9, the three go before
    // the entry at index 5.
    QAction* before = find >= 0 && find + 1 < entries.size() ? entries[find + 1] : nullptr;
    menu->insertActions(before, {findAll, next, previous});

    QDockWidget* dock = FResults->Dock();
    TAction* view = W.AddAction(QStringLiteral("ViewSearchResults"), QStringLiteral("Search results"),
                                {}, QStringLiteral("Search results|Show or hide the search results"),
                                [dock] { dock->setVisible(!dock->isVisible()); });
    view->setCheckable(true);
    // The check mark is read from the dock itself, not remembered from the command, as the dock
    // can be closed in other ways too.
    view->CheckedWhen = [dock] { return dock->isVisible(); };
    W.AddEntry(QStringLiteral("ViewMenu"), QStringLiteral("Manager"), view);
}

void TExFindForm::FindAllExecute() {
    // A selection within one line is what to look for, as code editors have it.
    const QTextCursor cursor = W.EditorWidget().textCursor();
    // selectedText() has a paragraph separator (U+2029) where the selection crosses a line end,
    // not a newline, so that is the character to test for.
    const QString selected = cursor.selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
        // The text goes through the find box, so it is recorded in the history and offered the
        // next time the dialog opens. Case and whole words are as last set there.
        FindComboBox->setEditText(selected);
        FindAllButtonClick();
        return;
    }
    ShowFindDialog(FindPage);
}

// Runs from the button and, with the dialog perhaps never shown, from FindAllExecute.
void TExFindForm::FindAllButtonClick() {
    if (FindComboBox->currentText().isEmpty())
        return;
    RecordHistory(FindComboBox);
    hide();
    // The direction and the section option are not passed on: they have no say in Find all.
    FResults->Start({FindComboBox->currentText(), CheckMatchCase->isChecked(),
                     CheckWholeWord->isChecked()});
}
