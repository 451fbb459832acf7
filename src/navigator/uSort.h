// The sorting dialog: orders sections by name, over the whole tree or one level, forward or
// reverse, in the user locale's collation. OK sorts, inside the dialog; the notebook must
// outlive it. Built without running, it can be filled and confirmed from code.
#pragma once

#include <QCollator>
#include <QDialog>

#include "core/SectionSort.h"

class QButtonGroup;
class TColorBtn;
class TNotebook;
class TTreeNode;

class TSortForm : public QDialog {
    Q_OBJECT
public:
    TSortForm(TNotebook& notebook, QWidget* parent = nullptr, const QLocale& locale = QLocale());

    // Ids are the item indexes: TSortParam for SortRadioGroup, 0 forward and 1 reverse for
    // DirRadioGroup.
    QButtonGroup* SortRadioGroup = nullptr;
    QButtonGroup* DirRadioGroup = nullptr;
    TColorBtn* OkButton = nullptr;
    TColorBtn* CancelButton = nullptr;

    TSortParam Param() const;
    bool Reverse() const;

    // The comparison every sort uses (see core/SectionSort.h), on the locale's collation:
    // case-sensitive, digits as characters.
    int TVCompare(const TTreeNode* node1, const TTreeNode* node2, int mode) const;
    // Sorts as the dialog is set, without closing it.
    void Sort();

    // OK: sorts, then closes.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TNotebook& FNotebook;
    QCollator FCollator;
};

// Runs the dialog for notebook modally; returns QDialog::Accepted when it sorted.
int ShowSortDialog(TNotebook& notebook, QWidget* parent);

// Quick sort: the children of parent (nullptr: the top level) by name, ascending, in the
// dialog's collation, as one layout change.
void QuickSortSections(TNotebook& notebook, TTreeNode* parent, const QLocale& locale = QLocale());
