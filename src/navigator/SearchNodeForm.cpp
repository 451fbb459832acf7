// The find-section dialog.
#include "navigator/SearchNodeForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Notebook.h"
#include "navigator/SearchNodeModel.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/Icons.h"

// The model comes before the widgets because CreateWidgets hands it to the list. Nothing is filled
// here: the list stays empty until showEvent runs.
TSearchNodeForm::TSearchNodeForm(TWorkbench& workbench)
    // A child window of the main window, so the window manager keeps it above that one.
    // A fixed dialog border: a title and a close box, nothing to minimize or maximize.
    : QDialog(workbench.Window(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      W(workbench) {
    setObjectName(QStringLiteral("SearchNodeForm"));
    setWindowTitle(QStringLiteral("Find section"));
    setModal(false);
    FModel = new TSearchNodeModel(W.Tree(), W.Notebook().CodePage, this);
    CreateWidgets();

    // The tree is asked for at each trigger, not once here, so the search runs on whatever tree
    // the workbench has at that moment.
    TAction* find = W.AddAction(QStringLiteral("NaviFind"), QStringLiteral("Find section..."),
                                QKeySequence(Qt::Key_F7), {},
                                [this] { ShowFindSectionDialog(W.Tree()); });
    find->setIcon(LumkoIcon("edit-find", "section-find.svg"));
    W.AddEntry(QStringLiteral("NaviMenu"), QStringLiteral("Find"), find);
    W.AddEntry(QStringLiteral("TVPopup"), QStringLiteral("Find"), find);
}

TSearchNodeForm::~TSearchNodeForm() = default;

void TSearchNodeForm::CreateWidgets() {
    auto* label = new QLabel(QStringLiteral("&Text in the section:"), this);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    label->setBuddy(Edit);
    chbFromBegining = new QCheckBox(QStringLiteral("&Anchor at the start"), this);
    chbFromBegining->setObjectName(QStringLiteral("chbFromBegining"));
    chbMathCase = new QCheckBox(QStringLiteral("&Case sensitive"), this);
    chbMathCase->setObjectName(QStringLiteral("chbMathCase"));
    // Its kind makes a click, or Escape anywhere in the dialog, hide the dialog.
    CancelBtn = new TColorBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(cbkCancel);
    // Qt lets Return press an auto-default button of a dialog; here Return belongs to the list's
    // selected entry.
    CancelBtn->setAutoDefault(false);
    ListBox = new QListView(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setModel(FModel);
    // Every row is one line of text: the view lays out 100,000 of them without measuring each.
    ListBox->setUniformItemSizes(true);
    ListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox->setMinimumSize(360, 240);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(Edit, 0, 1, 1, 2);
    grid->addWidget(chbFromBegining, 1, 0, 1, 2);
    grid->addWidget(chbMathCase, 2, 0, 1, 2);
    grid->addWidget(CancelBtn, 1, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(ListBox, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(Edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { Dispatch([&] { FillList(text); }); });
    connect(chbFromBegining, &QCheckBox::clicked, this,
            [this] { Dispatch([this] { FillList(Edit->text()); }); });
    // Case sensitive takes effect from the next fill.

    // The dialog sees keys before its controls do; double clicks on the list choose.
    for (QWidget* w : {static_cast<QWidget*>(Edit), static_cast<QWidget*>(chbFromBegining),
                       static_cast<QWidget*>(chbMathCase), static_cast<QWidget*>(CancelBtn),
                       static_cast<QWidget*>(ListBox)})
        w->installEventFilter(this);
    // An item view receives its mouse events through its viewport, so a filter on ListBox alone
    // would miss the double clicks.
    ListBox->viewport()->installEventFilter(this);
}

// A dialog already in view is only brought forward, with no refill: entries filled from the same
// tree stay usable, while a change of tree makes them lead nowhere until the next fill. A hidden
// one is filled by showEvent, which show() triggers.
bool TSearchNodeForm::ShowFindSectionDialog(TSectionTree& tree) {
    FModel->SetTree(tree);
    if (isVisible()) {
        raise();
        activateWindow();
        return true;
    }
    if (!FPlaced) {
        FPlaced = true;
        adjustSize();
        const QScreen* screen = W.Window()->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
    return true;
}

void TSearchNodeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window system sends spontaneous shows, as when a minimized window is restored; the list
    // and selection then stay as they were.
    if (event->spontaneous())
        return;
    Dispatch([this] {
        Edit->setFocus();
        // All sections, whatever the box still holds from the last search.
        FillList(QString());
        if (FModel->rowCount() > 0)
            SelectEntry(0);
    });
}

// Fill resets the model, which clears the view's selection, so after typing no entry is selected
// until a key or click picks one; painting is held back meanwhile.
void TSearchNodeForm::FillList(const QString& pattern) {
    ListBox->setUpdatesEnabled(false);
    FModel->Fill(pattern, chbFromBegining->isChecked(), chbMathCase->isChecked(), QLocale());
    ListBox->setUpdatesEnabled(true);
}

int TSearchNodeForm::SelectedEntry() const {
    const QModelIndexList rows = ListBox->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Rows out of range are ignored, so FormKeyDown may pass n - 1 for an empty list, which is -1.
void TSearchNodeForm::SelectEntry(int row) {
    if (row < 0 || row >= FModel->rowCount())
        return;
    const QModelIndex index = FModel->index(row);
    ListBox->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    ListBox->scrollTo(index);
}

// An empty list has no row to measure and sizeHintForRow gives -1, hence the font height; the
// result is at least 1. A 240 pixel viewport with 16 pixel rows gives 15.
int TSearchNodeForm::PageSize() const {
    int item = ListBox->sizeHintForRow(0);
    if (item <= 0)
        item = ListBox->fontMetrics().height();
    return std::max(1, ListBox->viewport()->height() / std::max(1, item));
}

// With nothing selected the row is -1, for which Section returns nullptr, as it does for a deleted
// section; the tree's selection is then left alone. The dialog is not hidden here in either case.
void TSearchNodeForm::ChooseEntry() {
    if (TTreeNode* node = FModel->Section(SelectedEntry()))
        W.SelectSection(node);
}

bool TSearchNodeForm::FormKeyDown(int key) {
    const int i = SelectedEntry();
    const int n = FModel->rowCount();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ChooseEntry();
        return true;
    case Qt::Key_Escape:
        hide();
        // Hides the dialog but still lets the key travel on to the focused control.
        return false;
    case Qt::Key_PageUp:
        // Moves one row less than a page, so a row of the old view stays in sight: with 15 rows in
        // view, row 20 goes to 6, and PageDown takes it to 34 or the last row.
        SelectEntry(std::max(0, i - PageSize() + 1));
        return true;
    case Qt::Key_PageDown:
        SelectEntry(std::min(n - 1, i + PageSize() - 1));
        return true;
    // Home and End serve the list even while the text field has focus, so they do not move its
    // caret.
    case Qt::Key_End:
        SelectEntry(n - 1);
        return true;
    case Qt::Key_Home:
        SelectEntry(0);
        return true;
    case Qt::Key_Up:
        if (i > 0)
            SelectEntry(i - 1);
        return true;
    // With no selection i is -1, so the first Down after typing selects row 0.
    case Qt::Key_Down:
        if (i < n - 1)
            SelectEntry(i + 1);
        return true;
    default:
        return false;
    }
}

// Returning true keeps the key from the control; letters and other unhandled keys go on to it.
// Only the key code is looked at, so modifiers make no difference.
bool TSearchNodeForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        bool handled = false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        Dispatch([&] { handled = FormKeyDown(key); });
        return handled;
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == ListBox->viewport()) {
        Dispatch([this] { ChooseEntry(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
