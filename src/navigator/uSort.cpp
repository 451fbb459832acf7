/*
 * Orders sections by name using the collation rules of a locale. The dialog turns its two radio
 * groups and the selection into a plan through PlanSort, while QuickSortSections makes a plan of a
 * single level itself. Both plans end in SortPlanned, and both collators come from SortCollator,
 * so the two ways order names alike for the same locale. The dialog builds its collator once, when
 * constructed; quick sort builds one per call.
 */
#include "navigator/uSort.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/CodePage.h"
#include "core/Notebook.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/LocaleFormats.h"

// A framed group of radio buttons whose ids are their positions.
static QButtonGroup* AddRadioGroup(QWidget* owner, QBoxLayout* into, const QString& title,
                                   const QStringList& items, int checked, const QString& name) {
    auto* box = new QGroupBox(title, owner);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    group->setObjectName(name);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    // checked has to be a valid index into items, since button() gives null for an unknown id. It
    // also ensures that checkedId never returns -1 later.
    group->button(checked)->setChecked(true);
    into->addWidget(box);
    return group;
}

// Case-sensitive, digits as characters.
static QCollator SortCollator(const QLocale& locale) {
    QCollator collator(CollationLocale(locale));
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Digits compare one by one, so "Item 10" comes before "Item 9", because 1 sorts before 9.
    collator.setNumericMode(false);
    return collator;
}

static void SortPlanned(TNotebook& notebook, const QCollator& collator, const TSortPlan& plan) {
    // An empty plan returns before the tree is touched or any key is made.
    if (plan.Levels.empty())
        return;
    // One collation key per name instead of two collations per comparison: the same order
    // as TVCompare, at a fraction of the cost.
    const TCodePage cp = notebook.CodePage;
    SortSectionsBy(
        notebook.Tree(), plan,
        [&](const TTreeNode* node) {
            // Names are stored as code page bytes, so they are decoded first; the collator works
            // on Unicode text.
            return collator.sortKey(QString::fromStdU16String(DecodeToUtf16(node->Text(), cp)));
        },
        [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b); });
}

TSortForm::TSortForm(TNotebook& notebook, QWidget* parent, const QLocale& locale)
    : QDialog(parent), FNotebook(notebook), FCollator(SortCollator(locale)) {
    setObjectName(QStringLiteral("SortForm"));
    setWindowTitle(QStringLiteral("Sorting"));

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* groups = new QHBoxLayout;
    layout->addLayout(groups);
    SortRadioGroup = AddRadioGroup(this, groups, QStringLiteral(" Parametrs "),
                                   {QStringLiteral("&All tree"), QStringLiteral("Level &with tree"),
                                    QStringLiteral("Level with&out tree")},
                                   1, QStringLiteral("SortRadioGroup"));
    DirRadioGroup = AddRadioGroup(this, groups, QStringLiteral(" Direction "),
                                  {QStringLiteral("&Forward"), QStringLiteral("&Reverse")}, 0,
                                  QStringLiteral("DirRadioGroup"));

    layout->addLayout(OkCancelRow(this, OkButton, CancelButton));
}

// The cast holds only while the captions in the constructor stay in the order of TSortParam's
// values. The dialog opens with id 1, the level with its subtrees.
TSortParam TSortForm::Param() const {
    return static_cast<TSortParam>(SortRadioGroup->checkedId());
}

bool TSortForm::Reverse() const {
    return DirRadioGroup->checkedId() == 1;
}

// Decodes both names on every call, which suits single comparisons; whole sorts go through the
// keys in SortPlanned. The leading :: picks the core's function, where a plain name would find
// this method.
int TSortForm::TVCompare(const TTreeNode* node1, const TTreeNode* node2, int mode) const {
    const TCodePage cp = FNotebook.CodePage;
    return ::TVCompare(node1, node2, mode, [&](std::string_view a, std::string_view b) {
        return FCollator.compare(QString::fromStdU16String(DecodeToUtf16(a, cp)),
                                 QString::fromStdU16String(DecodeToUtf16(b, cp)));
    });
}

void TSortForm::Sort() {
    TSectionTree& tree = FNotebook.Tree();
    // Selection and buttons are read now, not when the dialog was built, so code that fills the
    // form may change them until it confirms.
    SortPlanned(FNotebook, FCollator, PlanSort(tree, tree.Selected(), Param(), Reverse()));
}

void TSortForm::accept() {
    // Called from the buttons' event handlers: what fails is shown, and the dialog stays.
    Dispatch([this] {
        // Sorting comes before closing: if it throws, QDialog::accept is skipped and the caller
        // never sees Accepted for a sort that failed.
        Sort();
        QDialog::accept();
    });
}

void TSortForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the desktop, wherever the main window is.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

int ShowSortDialog(TNotebook& notebook, QWidget* parent) {
    TSortForm form(notebook, parent);
    return form.exec();
}

void QuickSortSections(TNotebook& notebook, TTreeNode* parent, const QLocale& locale) {
    TSortPlan plan;
    // A null parent is a real entry meaning the top level. The plan therefore has one level even
    // then and passes the empty check in SortPlanned.
    plan.Levels.push_back(parent);
    SortPlanned(notebook, SortCollator(locale), plan);
}
