/*
 * Lists the texts DateTimeEntries makes for the moment passed in and lets the user accept one.
 * They are formatted once, in the constructor, so they do not change while the dialog is open.
 * SelectedText returns the current row's text just as the list shows it.
 */
#include "editor/DateTimeForm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/Insertion.h"
#include "shell/ColorButton.h"

TDateTimeForm::TDateTimeForm(QWidget* parent, TDateTime moment, const TFormatSettings& fs)
    : QDialog(parent) {
    setObjectName(QStringLiteral("DateTimeForm"));
    setWindowTitle(QStringLiteral("Insert Date/Time"));
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    for (const std::string& entry : DateTimeEntries(moment, fs))
        ListBox->addItem(QString::fromStdString(entry));
    // With a row current from the start, OK without a choice gives the first entry.
    ListBox->setCurrentRow(0);
    // The row height can be asked only once the list has entries; 14 rows, the frame on both sides
    // and 4 spare pixels make up the height.
    ListBox->setMinimumSize(240, ListBox->sizeHintForRow(0) * 14 + 2 * ListBox->frameWidth() + 4);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    InsButton = new TColorBtn(this);
    InsButton->setObjectName(QStringLiteral("InsButton"));
    InsButton->SetKind(cbkOk);
    InsButton->setText(QStringLiteral("OK"));
    CButton = new TColorBtn(this);
    CButton->setObjectName(QStringLiteral("CButton"));
    CButton->SetKind(cbkCancel);
    CButton->setText(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(InsButton);
    buttons->addWidget(CButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox, 1);
    layout->addLayout(buttons);
    ListBox->setFocus();
}

QString TDateTimeForm::SelectedText() const {
    const QListWidgetItem* item = ListBox->currentItem();
    return item ? item->text() : QString();
}
