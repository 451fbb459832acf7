// The entries of the find-section list: the sections whose names matched, in tree order, each
// with its name as it was when the list was filled. The list does not follow the tree, but it
// notices deletions: an entry whose section is gone is never followed, so the list holds no
// pointer it would use after its node was freed. The tree must outlive the model or be
// replaced with SetTree first.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <unordered_set>
#include <vector>

// TTreeNode's inline members need TSection complete.
#include "core/uSection.h"

#include "core/CodePage.h"
#include "core/SectionTree.h"

class QLocale;

class TSearchNodeModel : public QAbstractListModel, public TTreeObserver {
    Q_OBJECT
public:
    // cp is the notebook's code page, read at each fill; it must outlive the model.
    TSearchNodeModel(TSectionTree& tree, const TCodePage& cp, QObject* parent = nullptr);
    ~TSearchNodeModel() override;

    void SetTree(TSectionTree& tree);
    // Refills the list with every section whose name holds pattern (with fromStart, begins
    // with it); without matchCase both sides are upper-cased by locale first. An empty
    // pattern matches every section.
    void Fill(const QString& pattern, bool fromStart, bool matchCase, const QLocale& locale);
    // The section of entry row, or nullptr when it has been deleted since the fill.
    TTreeNode* Section(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // TTreeObserver
    void BeginRemove(TTreeNode* parent, int first, int last) override;
    void BeginReset() override;

private:
    struct TEntry {
        TTreeNode* Node; // compared, never followed once its address is in FGone
        QString Name;
    };
    TSectionTree* FTree;
    const TCodePage& FCodePage;
    std::vector<TEntry> FEntries;
    // Addresses of nodes freed since the fill: an entry naming one is dead, even if a new
    // node was later built at the same address.
    std::unordered_set<const TTreeNode*> FGone;
    bool FAllGone = false;
};
