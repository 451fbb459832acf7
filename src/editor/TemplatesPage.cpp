/*
 * Keeps a vector of text patterns, a list of their names and two edit fields in step. The list
 * shows FPatterns row for row, so one row number is the index into both. A change of the current
 * row runs ShowCurrent, which fills the fields and then sets the buttons, while typing in a field
 * goes straight back into FPatterns at that row. Adding and moving change FPatterns before the
 * list, because the list's signals read it at once. Store checks the names first and writes
 * afterwards.
 */
#include "editor/TemplatesPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "core/Errors.h"
#include "settings/LmkPatterns.h"

// Patterns hold UTF-8 in std::string and the widgets hold UTF-16, so text crosses here on its way
// in and through FromUtf8 on its way out.
static std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

static QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TTemplatesPage::TTemplatesPage(QWidget* parent, std::vector<TTextPattern> patterns)
    : TOptionsPage(parent), FPatterns(std::move(patterns)) {
    setObjectName(QStringLiteral("TemplatesPage"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 8, 8, 0);
    auto* listLabel = new QLabel(QStringLiteral("&Patterns:"), this);
    TemplatesList = new QListWidget(this);
    TemplatesList->setObjectName(QStringLiteral("TemplatesList"));
    listLabel->setBuddy(TemplatesList);
    for (const TTextPattern& p : FPatterns)
        TemplatesList->addItem(FromUtf8(p.Name));
    TemplatesList->setFixedHeight(120);
    layout->addWidget(listLabel, 0, 0, 1, 2);
    layout->addWidget(TemplatesList, 1, 0);
    auto* buttons = new QVBoxLayout;
    auto button = [this, buttons](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, so without this Enter in the name field could
        // press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    AddBtn = button("AddBtn", "&Add");
    RemoveBtn = button("RemoveBtn", "&Remove");
    UpBtn = button("UpBtn", "&Up");
    DownBtn = button("DownBtn", "Do&wn");
    buttons->addStretch(1);
    layout->addLayout(buttons, 1, 1);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    nameLabel->setBuddy(NameEdit);
    layout->addWidget(nameLabel, 2, 0, 1, 2);
    layout->addWidget(NameEdit, 3, 0, 1, 2);
    auto* textLabel = new QLabel(QStringLiteral("&Text:"), this);
    TextEdit = new QPlainTextEdit(this);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    TextEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next field instead of typing a tab character into the pattern.
    TextEdit->setTabChangesFocus(true);
    textLabel->setBuddy(TextEdit);
    layout->addWidget(textLabel, 4, 0, 1, 2);
    layout->addWidget(TextEdit, 5, 0, 1, 2);
    auto* hint = new QLabel(QStringLiteral("In the text, %date% and %time% stand for the moment "
                                           "of insertion, %section% for the section's name, "
                                           "%notebook% for the notebook's name, %% for %."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint, 6, 0, 1, 2);
    // The text field takes the spare height; the list keeps its fixed 120 pixels.
    layout->setRowStretch(5, 1);

    connect(TemplatesList, &QListWidget::currentRowChanged, this, [this] { ShowCurrent(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddPattern(); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemovePattern(); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { MovePattern(-1); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { MovePattern(1); });
    // textEdited reports only what the user types, not setText. The list item is renamed along
    // with the pattern, so both keep the same name.
    connect(NameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int row = TemplatesList->currentRow();
        if (FShowing || row < 0)
            return;
        FPatterns[static_cast<size_t>(row)].Name = Utf8(text);
        TemplatesList->item(row)->setText(text);
    });
    // Unlike textEdited, textChanged also fires when ShowCurrent fills the field, so here FShowing
    // is what tells filling from typing.
    connect(TextEdit, &QPlainTextEdit::textChanged, this, [this] {
        const int row = TemplatesList->currentRow();
        if (FShowing || row < 0)
            return;
        FPatterns[static_cast<size_t>(row)].Text = Utf8(TextEdit->toPlainText());
    });
    TemplatesList->setCurrentRow(FPatterns.empty() ? -1 : 0);
    // With no patterns the row stays -1 and no signal comes, so the fields and buttons get their
    // first state from this call.
    ShowCurrent();
}

void TTemplatesPage::ShowCurrent() {
    const int row = TemplatesList->currentRow();
    // Without the flag, setPlainText would write the text back into the pattern as the editor
    // renders it, with line ends turned into '\n'.
    FShowing = true;
    if (row >= 0) {
        NameEdit->setText(FromUtf8(FPatterns[static_cast<size_t>(row)].Name));
        TextEdit->setPlainText(FromUtf8(FPatterns[static_cast<size_t>(row)].Text));
    } else {
        NameEdit->clear();
        TextEdit->clear();
    }
    FShowing = false;
    UpdateButtons();
}

// With three patterns, row 0 allows Down but not Up, and row 2 allows Up but not Down, since 2 + 1
// < 3 fails. With no current row only Add can be enabled.
void TTemplatesPage::UpdateButtons() {
    const int row = TemplatesList->currentRow();
    const int count = static_cast<int>(FPatterns.size());
    RemoveBtn->setEnabled(row >= 0);
    UpBtn->setEnabled(row > 0);
    DownBtn->setEnabled(row >= 0 && row + 1 < count);
    AddBtn->setEnabled(count < MaxPatterns);
    NameEdit->setEnabled(row >= 0);
    TextEdit->setEnabled(row >= 0);
}

void TTemplatesPage::AddPattern() {
    if (static_cast<int>(FPatterns.size()) >= MaxPatterns)
        return;
    // After the current one, so a new pattern lands where the user is looking.
    const int row = TemplatesList->currentRow() + 1;
    // Comes before the list changes, since setCurrentRow runs ShowCurrent, which reads FPatterns
    // at the new row. With no current row, -1 + 1 inserts at 0.
    FPatterns.insert(FPatterns.begin() + row, {"New pattern", ""});
    TemplatesList->insertItem(row, QStringLiteral("New pattern"));
    TemplatesList->setCurrentRow(row);
    // Only now is the field sure to be enabled and to hold the new name, ready to be typed over.
    NameEdit->setFocus();
    NameEdit->selectAll();
}

void TTemplatesPage::RemovePattern() {
    const int row = TemplatesList->currentRow();
    if (row < 0)
        return;
    FPatterns.erase(FPatterns.begin() + row);
    // The list moves on to the next row itself; the fields follow it.
    delete TemplatesList->takeItem(row);
    // When the last pattern is gone the row is -1, which empties and disables the fields.
    ShowCurrent();
}

// Moves the current pattern by one place, -1 for up and 1 for down; a move past either end does
// nothing.
void TTemplatesPage::MovePattern(int by) {
    const int row = TemplatesList->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= static_cast<int>(FPatterns.size()))
        return;
    std::swap(FPatterns[static_cast<size_t>(row)], FPatterns[static_cast<size_t>(to)]);
    // Taking the item out makes another row current for a moment and hands the item to this
    // method; insertItem gives it back to the list, and setCurrentRow returns to the moved
    // pattern.
    QListWidgetItem* item = TemplatesList->takeItem(row);
    TemplatesList->insertItem(to, item);
    TemplatesList->setCurrentRow(to);
}

// All names are checked before anything is written, so a refused page leaves the store as it was.
// A name of spaces alone counts as empty, and the first such pattern is made current.
void TTemplatesPage::Store(TLmkRegFile& store) {
    for (size_t i = 0; i < FPatterns.size(); ++i)
        if (QString::fromStdString(FPatterns[i].Name).trimmed().isEmpty()) {
            TemplatesList->setCurrentRow(static_cast<int>(i));
            NameEdit->setFocus();
            throw ELumkoError("Every pattern on the \"Templates\" page needs a name");
        }
    WritePatterns(store, FPatterns);
}
