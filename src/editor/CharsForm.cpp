/*
 * Shows a grid of characters and hands the chosen one to the clipboard or to the caller's insert
 * function. The constructor fills each cell with a character and stores its code beside it; a
 * change of the current cell sets FSelected and refreshes the code boxes through ShowCode. The
 * buttons, the double click and Return in the code point field run their handlers through
 * Dispatch, and these ask CurrentChar, where typed text wins over the grid.
 */
#include "editor/CharsForm.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Errors.h"
#include "core/uUtils.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"

// CodeAt starts at 32, so the last cell is 32 + 16 * 13 + 15 = 255, the highest value a byte
// holds; another row would wrap in the cast to unsigned char below.
static constexpr int Rows = 14;
static constexpr int Columns = 16;

// The buddy serves as the shortcut's target and as the source of the copy. The cast gives null for
// a missing buddy or one that is no line edit, and nothing is copied then.
void TCopyLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (auto* edit = qobject_cast<QLineEdit*>(buddy())) {
        edit->selectAll();
        QGuiApplication::clipboard()->setText(edit->text());
    }
}

static QLineEdit* NewCodeEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setMaxLength(3);
    edit->setFixedWidth(40);
    return edit;
}

TCharsForm::TCharsForm(QWidget* parent, TCodePage cp, std::function<void(const QString&)> insert)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), FInsert(std::move(insert)) {
    setObjectName(QStringLiteral("CharsForm"));
    setWindowTitle(QStringLiteral("Chars' table"));
    ChGrid = new QTableWidget(Rows, Columns, this);
    ChGrid->setObjectName(QStringLiteral("ChGrid"));
    ChGrid->horizontalHeader()->hide();
    ChGrid->verticalHeader()->hide();
    ChGrid->horizontalHeader()->setMinimumSectionSize(1);
    ChGrid->verticalHeader()->setMinimumSectionSize(1);
    ChGrid->horizontalHeader()->setDefaultSectionSize(18);
    ChGrid->verticalHeader()->setDefaultSectionSize(20);
    ChGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ChGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ChGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ChGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ChGrid->setShowGrid(true);
    const bool utf8 = !IsSingleByte(cp);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            // In a UTF-8 notebook the code is the code point itself; in a single-byte page it is a
            // byte and must be mapped to Unicode to be shown.
            const char32_t ch = utf8 ? static_cast<char32_t>(CodeAt(r, c))
                                     : ByteToUnicode(static_cast<unsigned char>(CodeAt(r, c)), cp);
            auto* item = new QTableWidgetItem(QString::fromUcs4(&ch, 1));
            item->setTextAlignment(Qt::AlignCenter);
            item->setData(Qt::UserRole, CodeAt(r, c));
            ChGrid->setItem(r, c, item);
        }
    // Scroll bars are off, so the grid must hold every cell: 16 * 18 = 288 by 14 * 20 = 280 pixels
    // plus the frame on both sides. The factors must follow the section sizes set above.
    ChGrid->setFixedSize(Columns * 18 + 2 * ChGrid->frameWidth(),
                         Rows * 20 + 2 * ChGrid->frameWidth());
    connect(ChGrid, &QTableWidget::currentCellChanged, this, [this] {
        FSelected = true;
        ShowCode();
    });
    connect(ChGrid, &QTableWidget::cellDoubleClicked, this,
            [this] { Dispatch([this] { ChGridDblClick(); }); });

    DecEdit = NewCodeEdit(this, "DecEdit");
    HexEdit = NewCodeEdit(this, "HexEdit");
    DecLabel = new TCopyLabel(QStringLiteral("&Dec:"), this);
    DecLabel->setObjectName(QStringLiteral("DecLabel"));
    DecLabel->setBuddy(DecEdit);
    HexLabel = new TCopyLabel(QStringLiteral("&Hex:"), this);
    HexLabel->setObjectName(QStringLiteral("HexLabel"));
    HexLabel->setBuddy(HexEdit);
    for (QLabel* label : {static_cast<QLabel*>(DecLabel), static_cast<QLabel*>(HexLabel)}) {
        label->setToolTip(QStringLiteral("Click to copy code"));
        label->setCursor(Qt::PointingHandCursor);
    }

    CopyButton = new TColorBtn(this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setText(QStringLiteral("Copy"));
    InsButton = new TColorBtn(this);
    InsButton->setObjectName(QStringLiteral("InsButton"));
    InsButton->setText(QStringLiteral("Insert"));
    CButton = new TColorBtn(this);
    CButton->setObjectName(QStringLiteral("CButton"));
    CButton->SetKind(cbkCancel);
    CButton->setText(QStringLiteral("Cancel"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Return in the code point
    // field could then press one besides running its own handler.
    for (TColorBtn* b : {CopyButton, InsButton, CButton})
        b->setAutoDefault(false);
    connect(CopyButton, &QPushButton::clicked, this, [this] { Dispatch([this] { CopyButtonClick(); }); });
    connect(InsButton, &QPushButton::clicked, this, [this] { Dispatch([this] { InsButtonClick(); }); });

    auto* side = new QVBoxLayout;
    side->addWidget(CopyButton);
    side->addWidget(InsButton);
    side->addWidget(CButton);
    side->addSpacing(8);
    auto* codes = new QGridLayout;
    codes->addWidget(DecLabel, 0, 0);
    codes->addWidget(DecEdit, 0, 1);
    codes->addWidget(HexLabel, 1, 0);
    codes->addWidget(HexEdit, 1, 1);
    // For a single-byte page CodePointEdit stays null, which CurrentChar and ChGridDblClick test
    // before they use it.
    if (utf8) {
        CodePointEdit = new QLineEdit(this);
        CodePointEdit->setObjectName(QStringLiteral("CodePointEdit"));
        // Just fits the highest code point with its prefix, "U+10FFFF".
        CodePointEdit->setMaxLength(8);
        CodePointEdit->setFixedWidth(70);
        CodePointEdit->setPlaceholderText(QStringLiteral("hex"));
        CodePointEdit->setToolTip(QStringLiteral("Any character: its code point in hexadecimal"));
        auto* label = new QLabel(QStringLiteral("&U+"), this);
        label->setBuddy(CodePointEdit);
        codes->addWidget(label, 2, 0);
        codes->addWidget(CodePointEdit, 2, 1);
        connect(CodePointEdit, &QLineEdit::returnPressed, this,
                [this] { Dispatch([this] { InsButtonClick(); }); });
    }
    side->addLayout(codes);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(ChGrid);
    layout->addLayout(side);
}

void TCharsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ChGrid->setFocus();
    if (!ChGrid->currentItem()) {
        // The first cell becomes current without its signal, so FSelected stays false and the code
        // boxes stay blank until another cell is chosen. On a later show the current cell is left
        // as it was.
        const QSignalBlocker block(ChGrid);
        ChGrid->setCurrentCell(0, 0);
    }
}

QString TCharsForm::CurrentChar() const {
    QString typed = CodePointEdit ? CodePointEdit->text().trimmed() : QString();
    if (!typed.isEmpty()) {
        if (typed.startsWith(QStringLiteral("U+"), Qt::CaseInsensitive))
            typed.remove(0, 2);
        bool ok = false;
        // Of "U+20AC" only 20AC is left here and is read as hexadecimal; an empty rest or a stray
        // letter clears ok. D800 to DFFF are halves of UTF-16 pairs, not characters, so they are
        // refused like 0.
        const uint code = typed.toUInt(&ok, 16);
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0)
            throw ELumkoError(FormatStr("\"%s\" is no character's code point: type one in "
                                        "hexadecimal, from 1 to 10FFFF",
                                        CodePointEdit->text().toStdString().c_str()));
        const char32_t ch = code;
        return QString::fromUcs4(&ch, 1);
    }
    const QTableWidgetItem* item = ChGrid->currentItem();
    return item ? item->text() : QString();
}

// Row 2, column 1 holds 32 + 32 + 1 = 65, shown as 65 and 41. The stored code is read, not the
// cell's text, because in a single-byte page the two can differ.
void TCharsForm::ShowCode() {
    const QTableWidgetItem* item = ChGrid->currentItem();
    if (!item || !FSelected) {
        DecEdit->clear();
        HexEdit->clear();
        return;
    }
    const int code = item->data(Qt::UserRole).toInt();
    DecEdit->setText(QString::number(code));
    HexEdit->setText(QString::number(code, 16));
}

void TCharsForm::ChGridDblClick() {
    // A double click picks the cell, whatever was typed.
    if (CodePointEdit)
        CodePointEdit->clear();
    // Unlike InsButtonClick this leaves the dialog open, so several characters can be picked in a
    // row.
    InsertCurrent();
}

void TCharsForm::InsertCurrent() {
    const QString ch = CurrentChar();
    if (!ch.isEmpty())
        FInsert(ch);
}

void TCharsForm::CopyButtonClick() {
    const QString ch = CurrentChar();
    if (!ch.isEmpty())
        QGuiApplication::clipboard()->setText(ch);
}

void TCharsForm::InsButtonClick() {
    // The insertion comes first: when CurrentChar throws, hide is not reached and the dialog stays
    // open with the typed text.
    InsertCurrent();
    hide();
}
