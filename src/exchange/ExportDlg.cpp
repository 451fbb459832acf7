/*
 * Lets the user pick sections, format, header and target, and hands the choice back through plain
 * getters that read the controls at the time of the call. The constructor builds the controls and
 * connects them last; the first show runs FormShow, which fills the section list and selects the
 * whole notebook. From then on clicks go through Dispatch to the handlers, and OkButtonClick
 * accepts only when there is a target and at least one section. FLastFormat remembers the format
 * the target's extension was made for, so that FormatChange can swap it.
 */
#include "exchange/ExportDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/Errors.h"
#include "printing/SectionChecks.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"

const std::vector<std::pair<TExportFormat, QString>>& ExportFormatCaptions() {
    // Built once and shared by the dialog and the options page; the reference stays valid until
    // the program ends.
    static const std::vector<std::pair<TExportFormat, QString>> formats = {
        {TExportFormat::Html, QStringLiteral("HTML page (*.html)")},
        {TExportFormat::Markdown, QStringLiteral("Markdown (*.md)")},
        {TExportFormat::Text, QStringLiteral("Plain text (*.txt)")},
        {TExportFormat::MarkdownFolder, QStringLiteral("Folder of Markdown files")},
        {TExportFormat::TextFolder, QStringLiteral("Folder of text files")},
    };
    return formats;
}

// Only the text and HTML formats have a place for the header fields.
static bool HoldsHeader(TExportFormat format) {
    return format == TExportFormat::Html || format == TExportFormat::Text;
}

// The format and the target should belong together, since FLastFormat starts as this format and
// the first FormatChange looks for its extension at the end of the target.
TExportDlg::TExportDlg(TSectionTree& tree, TCodePage codePage, TExportFormat format, bool header,
                       const QString& target,
                       std::function<QString(TExportFormat, const QString&)> browse, QWidget* parent)
    : QDialog(parent), Tree(tree), Browse(std::move(browse)), FLastFormat(format) {
    setObjectName(QStringLiteral("ExportDlg"));
    setWindowTitle(QStringLiteral("Export"));

    auto* what = new QGroupBox(QStringLiteral(" Sections "), this);
    AllRadioButton = new QRadioButton(QStringLiteral("Whole notebook"), what);
    AllRadioButton->setObjectName(QStringLiteral("AllRadioButton"));
    CurrentRadioButton = new QRadioButton(QStringLiteral("Current section with its subsections"), what);
    CurrentRadioButton->setObjectName(QStringLiteral("CurrentRadioButton"));
    SelectedRadioButton = new QRadioButton(QStringLiteral("Choose from list..."), what);
    SelectedRadioButton->setObjectName(QStringLiteral("SelectedRadioButton"));
    SectionsCheckListBox = new QListView(what);
    SectionsCheckListBox->setObjectName(QStringLiteral("SectionsCheckListBox"));
    SectionsCheckListBox->setUniformItemSizes(true);
    SectionsCheckListBox->setMinimumHeight(200);
    Model = new TPrintSectionsModel(tree, codePage, this);
    SectionsCheckListBox->setModel(Model);
    // The delegate asks for each row's indent: a section at level 2 is moved right by twice the
    // width of "0 - " in the list's font.
    SectionsCheckListBox->setItemDelegate(new TSectionRowDelegate(
        [this](int row) {
            return Model->Level(row) *
                   SectionsCheckListBox->fontMetrics().horizontalAdvance(QStringLiteral("0 - "));
        },
        this));
    SectionsCheckListBox->hide();
    auto* whatLayout = new QVBoxLayout(what);
    whatLayout->addWidget(AllRadioButton);
    whatLayout->addWidget(CurrentRadioButton);
    whatLayout->addWidget(SelectedRadioButton);
    whatLayout->addWidget(SectionsCheckListBox);

    FormatComboBox = new QComboBox(this);
    FormatComboBox->setObjectName(QStringLiteral("FormatComboBox"));
    for (const auto& [f, caption] : ExportFormatCaptions()) {
        FormatComboBox->addItem(caption, static_cast<int>(f));
        if (f == format)
            FormatComboBox->setCurrentIndex(FormatComboBox->count() - 1);
    }
    HeaderCheckBox = new QCheckBox(QStringLiteral("Header fields (name, author, dates...)"), this);
    HeaderCheckBox->setObjectName(QStringLiteral("HeaderCheckBox"));
    HeaderCheckBox->setChecked(header);
    // Disabling keeps the tick, so it is still there when the user returns to a format with a
    // header. Header() goes on reporting it meanwhile, which does no harm because the Markdown
    // formats do not write the fields.
    HeaderCheckBox->setEnabled(HoldsHeader(format));
    TargetEdit = new QLineEdit(target, this);
    TargetEdit->setObjectName(QStringLiteral("TargetEdit"));
    TargetEdit->setMinimumWidth(360);
    BrowseButton = new TColorBtn(this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->setText(QStringLiteral("Browse..."));
    // Otherwise Enter in the target field could press this button instead of OK.
    BrowseButton->setAutoDefault(false);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(TargetEdit, 1);
    targetRow->addWidget(BrowseButton);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Format:"), FormatComboBox);
    form->addRow(QString(), HeaderCheckBox);
    // The row's field is a layout, for which QFormLayout sets no buddy, so the label is made by
    // hand to let its shortcut reach the edit.
    auto* targetLabel = new QLabel(QStringLiteral("&Save to:"), this);
    targetLabel->setBuddy(TargetEdit);
    form->addRow(targetLabel, targetRow);
    qobject_cast<QLabel*>(form->labelForField(FormatComboBox))->setBuddy(FormatComboBox);

    OkButton = new TColorBtn(this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->SetKind(cbkOk);
    // The button must not close the dialog on its own: OkButtonClick checks first and then calls
    // accept().
    OkButton->SetModalResult(mrNone);
    CancelButton = new TColorBtn(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetKind(cbkCancel);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addWidget(what);
    left->addLayout(form);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);
    // Ties the window to its size hint, so it grows and shrinks as ChoiceClick shows or hides the
    // list.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // These react to clicked, which setChecked does not emit; that is why FormShow calls
    // ChoiceClick itself. The connections come after the controls have their first values, so
    // filling the format box does not run FormatChange.
    for (QRadioButton* r : {AllRadioButton, CurrentRadioButton, SelectedRadioButton})
        connect(r, &QRadioButton::clicked, this, [this] { Dispatch([this] { ChoiceClick(); }); });
    connect(FormatComboBox, &QComboBox::currentIndexChanged, this,
            [this] { Dispatch([this] { FormatChange(); }); });
    connect(BrowseButton, &QPushButton::clicked, this, [this] { Dispatch([this] { BrowseButtonClick(); }); });
    connect(OkButton, &QPushButton::clicked, this, [this] { Dispatch([this] { OkButtonClick(); }); });
}

TExportDlg::~TExportDlg() = default;

void TExportDlg::showEvent(QShowEvent* event) {
    // Only the first show fills the dialog. Hiding and showing it again, or calling FormShow
    // beforehand, keeps the user's ticks.
    if (!FShown)
        FormShow();
    QDialog::showEvent(event);
}

void TExportDlg::FormShow() {
    FShown = true;
    Model->Fill();
    AllRadioButton->setChecked(true);
    ChoiceClick();
}

void TExportDlg::ChoiceClick() {
    SectionsCheckListBox->setVisible(SelectedRadioButton->isChecked());
    // Lays the dialog out at once, so the new size is there when this returns and not at some
    // later event.
    if (layout())
        layout()->activate();
}

TExportFormat TExportDlg::Format() const {
    return static_cast<TExportFormat>(FormatComboBox->currentData().toInt());
}

bool TExportDlg::Header() const {
    return HeaderCheckBox->isChecked();
}

QString TExportDlg::Target() const {
    return TargetEdit->text().trimmed();
}

// Changing the index emits currentIndexChanged, so the target and the header box follow just as
// for a user's choice. A format missing from the box is ignored.
void TExportDlg::SetFormat(TExportFormat format) {
    const int i = FormatComboBox->findData(static_cast<int>(format));
    if (i >= 0)
        FormatComboBox->setCurrentIndex(i);
}

void TExportDlg::FormatChange() {
    const TExportFormat format = Format();
    // A name made for the old format follows the new one: "notes.html" becomes "notes.md",
    // or the folder "notes".
    QString target = Target();
    const QString oldSuffix = IsFolderFormat(FLastFormat)
                                  ? QString()
                                  : QStringLiteral(".") + QLatin1String(ExportExtension(FLastFormat));
    // The name is touched only when it carries the old format's extension: with HTML before,
    // "report.pdf" stays as typed. A folder format has an empty suffix, which matches whatever is
    // there, so "notes" becomes "notes.html" on leaving it.
    if (!target.isEmpty() && (oldSuffix.isEmpty() || target.endsWith(oldSuffix))) {
        target.chop(oldSuffix.size());
        if (!IsFolderFormat(format))
            target += QStringLiteral(".") + QLatin1String(ExportExtension(format));
        TargetEdit->setText(target);
    }
    HeaderCheckBox->setEnabled(HoldsHeader(format));
    // Updated even when the target was left alone, so the next change compares with the format
    // just left.
    FLastFormat = format;
}

void TExportDlg::BrowseButtonClick() {
    if (!Browse)
        return;
    const QString chosen = Browse(Format(), Target());
    if (!chosen.isEmpty())
        TargetEdit->setText(chosen);
}

// A failed check throws before accept(), so the dialog stays open with its contents.
void TExportDlg::OkButtonClick() {
    if (Target().isEmpty())
        throw ELumkoError("Give the file or folder to export to.");
    if (ChosenSections().empty())
        throw ELumkoError("No section is chosen for the export.");
    accept();
}

// For the first two choices the nodes come in tree order, parents before children, which
// TakeExportSnapshot needs to find a section's parent. With no current section the result is
// empty, and OK refuses it. The pointers belong to the tree and last only as long as its nodes.
std::vector<TTreeNode*> TExportDlg::ChosenSections() const {
    std::vector<TTreeNode*> out;
    if (AllRadioButton->isChecked()) {
        for (TTreeNode* n = Tree.GetFirstNode(); n; n = n->GetNext())
            out.push_back(n);
    } else if (CurrentRadioButton->isChecked()) {
        if (TTreeNode* current = Tree.Selected()) {
            out.push_back(current);
            // The subtree follows its root in tree order.
            for (TTreeNode* n = current->GetNext(); n && current->Contains(n); n = n->GetNext())
                out.push_back(n);
        }
    } else {
        for (int row = 0; row < Model->rowCount(); ++row)
            if (Model->IsChecked(row))
                out.push_back(Model->Node(row));
    }
    return out;
}

// Ticks count only while "Choose from list..." is selected; the other two choices do not look at
// the model.
void TExportDlg::SetRowChecked(int row, bool checked) {
    Model->SetChecked(row, checked);
}

int TExportDlg::RowCount() const {
    return Model->rowCount();
}
