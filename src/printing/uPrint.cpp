/*
 * Builds the print dialog's widgets and turns the choice of sections into ticks in one list model.
 * The three radio buttons differ only in how they set those ticks and whether the list is shown,
 * so the result is read from the ticks alone, whichever button is on. The first showing fills the
 * model and applies the current-section choice. OK stores the two check boxes and closes, and the
 * modal wrapper then collects the ticked nodes.
 */
#include "printing/uPrint.h"

#include <QAbstractListModel>
#include <algorithm>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/CodePage.h"
#include "core/PrintLayout.h"
#include "core/SectionTree.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "printing/SectionChecks.h"

// The signals are connected last, once the widgets, the model and the stored check box states are
// in place. No radio button is on yet: FormShow makes the first choice after filling the model.
TPrintForm::TPrintForm(TSectionTree& tree, TCodePage codePage, TLmkRegFile* settings,
                       const QString& printerName, std::function<void(QWidget*)> properties,
                       QWidget* parent)
    : QDialog(parent), Tree(tree), Settings(settings), Properties(std::move(properties)) {
    setObjectName(QStringLiteral("PrintForm"));
    QString caption = QStringLiteral("Printing");
    if (!printerName.isEmpty())
        caption = QStringLiteral("%1 on %2").arg(caption, printerName);
    setWindowTitle(caption);

    ParamsGroup = new QGroupBox(QStringLiteral(" Parametrs "), this);
    PrintAllRadioButton = new QRadioButton(QStringLiteral("All sections"), ParamsGroup);
    PrintAllRadioButton->setObjectName(QStringLiteral("PrintAllRadioButton"));
    PrintCurrentRadioButton = new QRadioButton(QStringLiteral("Current"), ParamsGroup);
    PrintCurrentRadioButton->setObjectName(QStringLiteral("PrintCurrentRadioButton"));
    PrintSelectedRadioButton = new QRadioButton(QStringLiteral("Choose from list..."), ParamsGroup);
    PrintSelectedRadioButton->setObjectName(QStringLiteral("PrintSelectedRadioButton"));
    InfoCheckBox = new QCheckBox(QStringLiteral("Information"), ParamsGroup);
    InfoCheckBox->setObjectName(QStringLiteral("InfoCheckBox"));
    ContentsCheckBox = new QCheckBox(QStringLiteral("Contents"), ParamsGroup);
    ContentsCheckBox->setObjectName(QStringLiteral("ContentsCheckBox"));
    PrinterPropertyButton = new TColorBtn(ParamsGroup);
    PrinterPropertyButton->setObjectName(QStringLiteral("PrinterPropertyButton"));
    PrinterPropertyButton->setText(QStringLiteral("Properties"));
    // A push button in a dialog is auto-default, so without this Enter could open the printer's
    // properties.
    PrinterPropertyButton->setAutoDefault(false);
    auto* params = new QVBoxLayout(ParamsGroup);
    params->addWidget(PrintAllRadioButton);
    params->addWidget(PrintCurrentRadioButton);
    params->addWidget(PrintSelectedRadioButton);
    params->addSpacing(6);
    params->addWidget(InfoCheckBox);
    params->addWidget(ContentsCheckBox);
    params->addSpacing(6);
    params->addWidget(PrinterPropertyButton, 0, Qt::AlignLeft);

    OkButton = new TColorBtn(this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->SetKind(cbkOk);
    // OK closes only once the options are stored.
    OkButton->SetModalResult(mrNone);
    CancelButton = new TColorBtn(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetKind(cbkCancel);
    CancelButton->SetCancel(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);

    ListPanel = new QWidget(this);
    ListPanel->setObjectName(QStringLiteral("ListPanel"));
    SectionsCheckListBox = new QListView(ListPanel);
    SectionsCheckListBox->setObjectName(QStringLiteral("SectionsCheckListBox"));
    SectionsCheckListBox->setUniformItemSizes(true);
    SectionsCheckListBox->setMinimumHeight(200);
    // Focus reaching the list counts as choosing from it; eventFilter does the switch.
    SectionsCheckListBox->installEventFilter(this);
    Model = new TPrintSectionsModel(tree, codePage, this);
    SectionsCheckListBox->setModel(Model);
    // The indent comes through a callback to RowIndent, so the drawn offset and the one reported
    // to callers come from the same sum.
    SectionsCheckListBox->setItemDelegate(
        new TSectionRowDelegate([this](int row) { return RowIndent(row); }, this));
    auto* panel = new QVBoxLayout(ListPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(SectionsCheckListBox);
    ListPanel->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(ParamsGroup, 1);
    top->addLayout(buttons);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(ListPanel);
    // Sized to the content: showing the list grows the dialog, hiding it shrinks it back.
    main->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough for the caption with the printer's name.
    ParamsGroup->setMinimumWidth(std::min(400, fontMetrics().horizontalAdvance(caption)));

    // Without settings both boxes stay unticked, and OkButtonClick stores nothing.
    if (Settings) {
        InfoCheckBox->setChecked(Settings->ReadPrintInfo());
        ContentsCheckBox->setChecked(Settings->ReadPrintContents());
    }

    // clicked is emitted for the user's clicks and for click(), but not for setChecked(). Code
    // that checks a radio button itself must therefore call its handler too, as FormShow and
    // eventFilter do.
    connect(PrintAllRadioButton, &QRadioButton::clicked, this,
            [this] { Dispatch([this] { PrintAllRadioButtonClick(); }); });
    connect(PrintCurrentRadioButton, &QRadioButton::clicked, this,
            [this] { Dispatch([this] { PrintCurrentRadioButtonClick(); }); });
    connect(PrintSelectedRadioButton, &QRadioButton::clicked, this,
            [this] { Dispatch([this] { PrintSelectedRadioButtonClick(); }); });
    connect(PrinterPropertyButton, &QPushButton::clicked, this,
            [this] { Dispatch([this] { PrinterPropertyButtonClick(); }); });
    connect(OkButton, &QPushButton::clicked, this, [this] { Dispatch([this] { OkButtonClick(); }); });
}

TPrintForm::~TPrintForm() = default;

void TPrintForm::showEvent(QShowEvent* event) {
    // Only the first showing fills the list, so showing the dialog again keeps the ticks. A direct
    // call of FormShow beforehand counts as that first showing.
    if (!FShown)
        FormShow();
    QDialog::showEvent(event);
}

void TPrintForm::FormShow() {
    FShown = true;
    Model->Fill();
    PrintCurrentRadioButton->setChecked(true);
    PrintCurrentRadioButtonClick();
}

// Checking the button alone would not show the panel, hence the direct call of its handler. The
// isChecked test keeps that from running again at each focus change, and the event still goes on
// to the base class.
bool TPrintForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SectionsCheckListBox && event->type() == QEvent::FocusIn &&
        !PrintSelectedRadioButton->isChecked()) {
        PrintSelectedRadioButton->setChecked(true);
        PrintSelectedRadioButtonClick();
    }
    return QDialog::eventFilter(watched, event);
}

// The layout is activated at once so that its fixed-size constraint resizes the dialog now, not
// when the event loop gets to the pending layout request.
void TPrintForm::ShowList(bool visible) {
    ListPanel->setVisible(visible);
    if (layout())
        layout()->activate();
}

void TPrintForm::PrintAllRadioButtonClick() {
    Model->CheckAll(true);
    ShowList(false);
    SectionsCheckListBox->scrollToTop();
}

// Leaves at most one row ticked. When the selected node has no row, RowOf gives a negative number
// and nothing is ticked, so OK then yields an empty selection.
void TPrintForm::PrintCurrentRadioButtonClick() {
    Model->CheckAll(false);
    const int row = Model->RowOf(Tree.Selected());
    if (row >= 0) {
        Model->SetChecked(row, true);
        SectionsCheckListBox->scrollTo(Model->index(row), QAbstractItemView::PositionAtTop);
    }
    ShowList(false);
}

// The ticks stay as the previous choice left them: after "All sections" the list opens with all
// rows ticked, after "Current" with just that one.
void TPrintForm::PrintSelectedRadioButtonClick() {
    ShowList(true);
}

void TPrintForm::PrinterPropertyButtonClick() {
    if (Properties)
        Properties(this);
}

// accept() comes last, so an exception from either write leaves the dialog open. The choice of
// sections is not stored, only the two boxes.
void TPrintForm::OkButtonClick() {
    if (Settings) {
        Settings->WritePrintInfo(InfoCheckBox->isChecked());
        Settings->WritePrintContents(ContentsCheckBox->isChecked());
    }
    accept();
}

// The radio buttons are not consulted, since their handlers have already turned the choice into
// ticks. The pointers are the tree's own nodes and give the caller no ownership.
std::vector<TTreeNode*> TPrintForm::CheckedSections() const {
    std::vector<TTreeNode*> out;
    for (int row = 0; row < Model->rowCount(); ++row)
        if (Model->IsChecked(row))
            out.push_back(Model->Node(row));
    return out;
}

void TPrintForm::SetRowChecked(int row, bool checked) {
    Model->SetChecked(row, checked);
}

bool TPrintForm::RowChecked(int row) const {
    return Model->IsChecked(row);
}

// One level is as wide as "0 - " in the list's font: if that measures 20 pixels, a row at level 3
// starts at 60.
int TPrintForm::RowIndent(int row) const {
    return Model->Level(row) *
           SectionsCheckListBox->fontMetrics().horizontalAdvance(QStringLiteral("0 - "));
}

QString TPrintForm::RowText(int row) const {
    return Model->data(Model->index(row), Qt::DisplayRole).toString();
}

int TPrintForm::RowCount() const {
    return Model->rowCount();
}

// On anything but OK, sections is left untouched. On OK its former content is replaced, possibly
// by an empty list, so a caller must allow for true with nothing to print.
bool ShowPrintDialog(TSectionTree& tree, TCodePage codePage, TLmkRegFile* settings,
                     const QString& printerName, std::function<void(QWidget*)> properties,
                     QWidget* parent, std::vector<TTreeNode*>& sections) {
    TPrintForm form(tree, codePage, settings, printerName, std::move(properties), parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    sections = form.CheckedSections();
    return true;
}
