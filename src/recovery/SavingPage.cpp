/*
 * Lets the user edit the rescue interval and the number of backups. The constructor reads both
 * through TSavingOptions into the spin boxes, and Store() carries them back the same way. Until
 * Store() is called, edits live in the controls alone.
 */
#include "recovery/SavingPage.h"

#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Backups.h"
#include "settings/SavingOptions.h"

TSavingPage::TSavingPage(QWidget* parent, TLmkRegFile* store) : TOptionsPage(parent) {
    setObjectName(QStringLiteral("SavingPage"));
    const TSavingOptions o = store ? ReadSavingOptions(*store) : TSavingOptions();
    RescueIntervalEdit = new QSpinBox(this);
    RescueIntervalEdit->setObjectName(QStringLiteral("RescueIntervalEdit"));
    // The range has to come before setValue(): a spin box clamps to its current range, 0 to 99 at
    // first, so an interval of 120 would be cut to 99.
    RescueIntervalEdit->setRange(TSavingOptions::MinRescueInterval,
                                 TSavingOptions::MaxRescueInterval);
    RescueIntervalEdit->setSuffix(QStringLiteral(" s"));
    RescueIntervalEdit->setValue(o.RescueInterval);
    BackupCountEdit = new QSpinBox(this);
    BackupCountEdit->setObjectName(QStringLiteral("BackupCountEdit"));
    BackupCountEdit->setRange(TSavingOptions::MinBackupCount, TSavingOptions::MaxBackupCount);
    BackupCountEdit->setValue(o.BackupCount);

    // The path is bytes in the file system's encoding, so it is decoded for display. One arg()
    // call fills both %1 places.
    const QString state = QFile::decodeName(LumkoStateFolder().c_str());
    FoldersLabel = new QLabel(QStringLiteral("Backups are kept in %1/backups, rescue copies in "
                                             "%1/rescue.")
                                  .arg(state),
                              this);
    FoldersLabel->setObjectName(QStringLiteral("FoldersLabel"));
    FoldersLabel->setWordWrap(true);
    FoldersLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("Rescue copy every"), RescueIntervalEdit);
    form->addRow(QStringLiteral("Backups kept"), BackupCountEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FoldersLabel);
    layout->addStretch();
}

void TSavingPage::Store(TLmkRegFile& store) {
    // Starts from the defaults, not from the store: an option without a control here would reach
    // WriteSavingOptions() as its default.
    TSavingOptions o;
    o.RescueInterval = RescueIntervalEdit->value();
    o.BackupCount = BackupCountEdit->value();
    WriteSavingOptions(store, o);
}
