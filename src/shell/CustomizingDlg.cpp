/*
 * Shows, hides and reorders toolbar buttons directly on the live toolbars and their QActions, so
 * there is no copy to apply and nothing to roll back. The constructor builds the widgets, connects
 * the signals and only then calls FormShow, which reads the current state into the lists. A row of
 * the toolbar list is itself the index given to TToolBars, while a row of the button list carries
 * its QAction in Qt::UserRole. User input arrives through signals wrapped in Dispatch, and
 * FFilling tells the check handlers to ignore changes the code itself makes.
 */
#include "shell/CustomizingDlg.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/ToolBars.h"

// Entry i names the toolbar that Bar(i), BandShown(i) and ShowBand(i) refer to, so the order must
// match theirs.
static const char* const BarNames[TToolBars::BandCount] = {"File",     "Navigator", "Editor", "View",
                                                           "Favorite", "Service",   "Help"};
static constexpr int EntryHeight = 18;

// A button's caption as a list shows it: without the accelerator marks.
static QString Caption(const QAction* entry) {
    QString text = entry->text();
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and copies the character after it unseen, which turns "Save &As" into
        // "Save As" and "A && B" into "A & B". A lone mark at the very end is kept.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

TCustomizingDlg::TCustomizingDlg(TToolBars& toolBars, int preselect, QWidget* parent)
    : QDialog(parent), ToolBars(toolBars), Tag(preselect) {
    setObjectName(QStringLiteral("CustomizingDlg"));
    setWindowTitle(QStringLiteral("Customizing toolbars"));
    // A fixed dialog frame: a title and a close box, nothing to resize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    grid->addWidget(new QLabel(QStringLiteral("Toolbar list:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Button's list:"), this), 0, 1);

    BarList = new QListWidget(this);
    BarList->setObjectName(QStringLiteral("BarList"));
    for (const char* name : BarNames) {
        auto* item = new QListWidgetItem(QString::fromLatin1(name), BarList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setSizeHint(QSize(0, EntryHeight));
    }
    BarList->setFixedWidth(110);
    grid->addWidget(BarList, 1, 0, 2, 1);

    BtnList = new QListWidget(this);
    BtnList->setObjectName(QStringLiteral("BtnList"));
    BtnList->setIconSize(QSize(16, 16));
    grid->addWidget(BtnList, 1, 1, 2, 1);

    SpinButton1 = new QWidget(this);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    SpinButton1->setToolTip(QStringLiteral("Up/Down"));
    SpinButton1->setStatusTip(QStringLiteral("Move selected button up or down"));
    auto* spin = new QVBoxLayout(SpinButton1);
    spin->setContentsMargins(0, 0, 0, 0);
    spin->setSpacing(0);
    // The array holds the addresses of the two members, so the loop can both create each button
    // and tell by address which one it is on.
    for (QToolButton** button : {&UpButton, &DownButton}) {
        *button = new QToolButton(SpinButton1);
        (*button)->setArrowType(button == &UpButton ? Qt::UpArrow : Qt::DownArrow);
        (*button)->setObjectName(button == &UpButton ? QStringLiteral("UpButton")
                                                     : QStringLiteral("DownButton"));
        (*button)->setToolTip(SpinButton1->toolTip());
        (*button)->setStatusTip(SpinButton1->statusTip());
        (*button)->setFixedSize(20, 18);
        (*button)->setAutoRepeat(true);
        spin->addWidget(*button);
    }
    grid->addWidget(SpinButton1, 1, 2, Qt::AlignTop);

    ColorBtnClose = new TColorBtn(this);
    ColorBtnClose->setObjectName(QStringLiteral("ColorBtnClose"));
    ColorBtnClose->setText(QStringLiteral("&Close"));
    ColorBtnClose->setDefault(true);
    ColorBtnClose->setAutoDefault(true);
    // Escape presses Close, and with mrOk that accepts the dialog. The title bar's close box
    // rejects it instead, so CustomizeToolBars then returns false, though the changes made stay.
    ColorBtnClose->SetCancel(true);
    ColorBtnClose->SetModalResult(mrOk);
    grid->addWidget(ColorBtnClose, 2, 2, Qt::AlignBottom);
    grid->setColumnStretch(1, 1);

    // Fires for keyboard moves as well as clicks, so the button list follows the selection either
    // way.
    connect(BarList, &QListWidget::currentRowChanged, this,
            [this] { Dispatch([this] { BarListClick(); }); });
    connect(BarList, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { Dispatch([&] { BarListClickCheck(item); }); });
    connect(BtnList, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { Dispatch([&] { BtnListClickCheck(item); }); });
    connect(UpButton, &QToolButton::clicked, this, [this] { Dispatch([this] { UpClick(); }); });
    connect(DownButton, &QToolButton::clicked, this,
            [this] { Dispatch([this] { DownClick(); }); });

    // The client area is 356 x 240 pixels, as the lists and arrows were laid out for.
    setFixedSize(356, 240);
    FormShow();
}

void TCustomizingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TCustomizingDlg::FormShow() {
    // The signals are already connected, so without the flag each setCheckState that changes a box
    // would come back as a call to ShowBand.
    FFilling = true;
    for (int i = 0; i < TToolBars::BandCount; ++i)
        BarList->item(i)->setCheckState(ToolBars.BandShown(i) ? Qt::Checked : Qt::Unchecked);
    FFilling = false;
    // An index outside the list is pulled to the nearest row: -1 selects the first toolbar.
    BarList->setCurrentRow(std::clamp(Tag, 0, TToolBars::BandCount - 1));
    BarListClick();
}

QToolBar* TCustomizingDlg::SelectedBar() const {
    const int i = BarList->currentRow();
    return i >= 0 && i < TToolBars::BandCount ? ToolBars.Bar(i) : nullptr;
}

void TCustomizingDlg::BarListClick() {
    QToolBar* bar = SelectedBar();
    if (!bar)
        return;
    // Items join the list as soon as they are constructed, so each setter below emits itemChanged;
    // the flag keeps those from reaching the actions as user toggles.
    FFilling = true;
    BtnList->setUpdatesEnabled(false);
    BtnList->clear();
    for (QAction* entry : bar->actions()) {
        // Entries with a negative tag are left out, so a row here need not equal the action's
        // index in the bar: with A, a skipped entry and B, B is row 1 but index 2.
        if (TToolBars::TagOf(entry) < 0)
            continue;
        auto* item = new QListWidgetItem(
            entry->isSeparator() ? QStringLiteral("Separator") : Caption(entry), BtnList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setSizeHint(QSize(0, EntryHeight));
        if (!entry->isSeparator())
            item->setIcon(entry->icon());
        // Stored as QObject* and cast back in EntryOf. The item does not own the action, which
        // stays with the toolbar's side.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(entry)));
        item->setCheckState(entry->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    BtnList->setUpdatesEnabled(true);
    FFilling = false;
}

void TCustomizingDlg::BarListClickCheck(QListWidgetItem* item) {
    if (FFilling)
        return;
    const int i = BarList->row(item);
    // The list shows the toolbar selected; the box toggled may be another's.
    ToolBars.ShowBand(i, item->checkState() == Qt::Checked);
}

// Gives nullptr for a missing item too, so callers may pass the result of an out-of-range item()
// call.
static QAction* EntryOf(const QListWidgetItem* item) {
    return item ? qobject_cast<QAction*>(item->data(Qt::UserRole).value<QObject*>()) : nullptr;
}

void TCustomizingDlg::BtnListClickCheck(QListWidgetItem* item) {
    if (FFilling)
        return;
    if (QAction* entry = EntryOf(item))
        entry->setVisible(item->checkState() == Qt::Checked);
}

void TCustomizingDlg::MoveSelected(int j, int k) {
    QToolBar* bar = SelectedBar();
    QAction* entry = EntryOf(BtnList->item(j));
    QAction* other = EntryOf(BtnList->item(k));
    if (!bar || !entry || !other)
        return;
    // The target is looked up among the bar's actions, because k counts only the listed rows.
    ToolBars.MoveButton(bar, entry, static_cast<int>(bar->actions().indexOf(other)));
    FFilling = true;
    // Moves the same item instead of refilling the list, so its check mark, icon and action go
    // along. Taking row 1 out and inserting at 2 puts it after its former neighbour, which has
    // slid up to row 1.
    QListWidgetItem* item = BtnList->takeItem(j);
    BtnList->insertItem(k, item);
    FFilling = false;
    // The selection follows the moved button, so a held arrow, which repeats its click, carries
    // the same button on step by step.
    BtnList->setCurrentRow(k);
}

void TCustomizingDlg::UpClick() {
    const int j = BtnList->currentRow();
    if (j <= 0)
        return;
    MoveSelected(j, j - 1);
}

void TCustomizingDlg::DownClick() {
    const int j = BtnList->currentRow();
    // Covers the empty list and no selection (-1) as well as the last row, so j + 1 always names
    // an existing item.
    if (j < 0 || j >= BtnList->count() - 1)
        return;
    MoveSelected(j, j + 1);
}

bool CustomizeToolBars(TToolBars& toolBars, int preselect, QWidget* parent) {
    // Lives on the stack for this one run; the toolbars are held by reference and changed while
    // exec() is still running.
    TCustomizingDlg dialog(toolBars, preselect, parent);
    return dialog.exec() == QDialog::Accepted;
}
