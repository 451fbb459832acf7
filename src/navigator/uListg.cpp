/*
 * Builds the list dialog in code and turns its boxes into section names. On OK, accept runs
 * GenerateNames inside Dispatch: the range is parsed and checked, a long list is confirmed, and
 * the names go straight into the caller's vector through a reference. Box texts pass through
 * Encoded, so characters the code page lacks stop the run before names are made. ShowListDialog
 * wraps this in a modal call and reads the position once the dialog has closed.
 */
#include "navigator/uListg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/ListNames.h"
#include "core/uUtils.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/MessageBox.h"

static QLineEdit* NewEdit(QWidget* parent, const char* name, const char* text, int limit) {
    auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(limit);
    return edit;
}

TListForm::TListForm(std::vector<std::string>& lines, TCodePage codePage, QWidget* parent)
    : QDialog(parent), FLines(lines), FCodePage(codePage) {
    setObjectName(QStringLiteral("ListForm"));
    setWindowTitle(QStringLiteral("List generation"));

    auto* layout = new QVBoxLayout(this);
    // The dialog keeps the size its contents ask for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);

    auto* positions = new QGroupBox(QStringLiteral(" List position "), this);
    positions->setObjectName(QStringLiteral("ArgRadioGroup"));
    auto* positionLayout = new QVBoxLayout(positions);
    ArgRadioGroup = new QButtonGroup(positions);
    ArgRadioGroup->setObjectName(QStringLiteral("ArgRadioGroup"));
    // Ids count up from 0 in the order of the captions and have to match the values of
    // TListPosition, as Position casts the checked id without a check.
    int id = 0;
    for (const char* item : {"Under", "Before", "Level down"}) {
        auto* radio = new QRadioButton(QString::fromLatin1(item), positions);
        ArgRadioGroup->addButton(radio, id++);
        positionLayout->addWidget(radio);
    }
    positionLayout->addStretch(1);
    // With one button checked from the start, the exclusive group always has a checked id, so
    // Position never meets -1.
    ArgRadioGroup->button(0)->setChecked(true);
    columns->addWidget(positions);

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    auto group = [&](const char* title, QLineEdit* first, QLineEdit* second = nullptr) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* row = new QHBoxLayout(box);
        row->addWidget(first, 1);
        if (second) {
            row->addWidget(new QLabel(QStringLiteral("-"), box));
            row->addWidget(second, 1);
        }
        right->addWidget(box);
    };
    LetterFirstEdit = NewEdit(this, "LetterFirstEdit", "", 255);
    // Nine characters keep a numeric end at 999999999 or less, which fits a 32-bit int.
    FromEdit = NewEdit(this, "FromEdit", "A", 9);
    ToEdit = NewEdit(this, "ToEdit", "Z", 9);
    LetterLastEdit = NewEdit(this, "LetterLastEdit", "", 255);
    group(" Prefix ", LetterFirstEdit);
    group(" Range ", FromEdit, ToEdit);
    group(" Postfix ", LetterLastEdit);

    layout->addLayout(OkCancelRow(this, OkButton, CancelButton));
}

TListPosition TListForm::Position() const {
    return static_cast<TListPosition>(ArgRadioGroup->checkedId());
}

// Throws when the text does not fit the code page. The message quotes the text as typed, so the
// user can tell which box is meant.
std::string TListForm::Encoded(const QLineEdit* edit) const {
    const QString text = edit->text();
    TEncoded encoded = EncodeUtf16(text.toStdU16String(), FCodePage);
    if (!encoded.Ok())
        throw ELumkoError(FormatStr(MsgLossyName, text.toStdString().c_str()));
    return std::move(encoded.Bytes);
}

bool TListForm::GenerateNames() {
    // Emptied first, so that after a failed check or a declined question the caller's list holds
    // no names from an earlier try.
    FLines.clear();
    const TListRange range = ParseListRange(Encoded(FromEdit), Encoded(ToEdit));
    // Checked before the question and before ListNames, so an overlong range is caught before
    // memory is spent on names.
    CheckListLength(range);
    const std::string prefix = Encoded(LetterFirstEdit), postfix = Encoded(LetterLastEdit);
    // A count equal to ListAskAbove is made without asking. Any answer other than IDYES counts as
    // no.
    if (range.Count() > ListAskAbove &&
        ShowMessageBox(QString::fromLatin1(AppTitle),
                       QString::fromStdString(
                           FormatStr(MsgListMany, static_cast<int>(range.Count()))),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    FLines = ListNames(range, prefix, postfix);
    return true;
}

void TListForm::accept() {
    // Called from the buttons' event handlers: an error is shown and the dialog stays open.
    Dispatch([this] {
        // A declined list gives false without an error, so the dialog just stays open with its
        // boxes as they were.
        if (GenerateNames())
            QDialog::accept();
    });
}

// Centres the dialog on the part of the screen that panels leave free. With 1920 x 1040 free from
// 0,0 and a dialog of 300 x 200, the centres are 959,519 and 149,99, so it moves to 810,420.
void TListForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

int ShowListDialog(std::vector<std::string>& lines, TListPosition& position, TCodePage codePage,
                   QWidget* parent) {
    TListForm form(lines, codePage, parent);
    const int result = form.exec();
    // The form still exists after exec, which only hides it, so the choice can be read after
    // Cancel as well.
    position = form.Position();
    return result;
}
