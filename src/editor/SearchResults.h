// The "Search results" pane of Find all: a dock under the editor listing every match of a text
// in every section, in tree order and then text order, with the section's path, the line and
// the line's text. The search runs in slices of a few milliseconds on the GUI thread, so rows
// appear while it runs and typing never waits; it reads the notebook and never changes it, nor
// the history or the selection, until a row is picked. A row whose section went away, or whose
// text no longer holds the match where it was, is shown greyed and does nothing. Owned by the
// find dialog's module; the dock is the main window's child; the workbench must outlive it.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/FindAll.h"
#include "core/SectionTree.h"

class QDockWidget;
class QTimer;
class QTableView;
class TResultModel;
class TWorkbench;

struct TFindAllRequest {
    QString Text;
    bool MatchCase = false;
    bool WholeWord = false;
};

class TSearchResults : public QObject, private TTreeObserver {
    Q_OBJECT
public:
    explicit TSearchResults(TWorkbench& workbench);
    ~TSearchResults() override;

    // Cancels a running search and starts this one; shows the pane.
    void Start(const TFindAllRequest& request);
    // Esc in the pane: the rows found so far stay.
    void Cancel();
    bool Running() const;
    // Shows the match of a row: its section selected, the match selected in the editor and
    // scrolled into view. A stale row does nothing.
    void Activate(int row);
    // F4 and Shift+F4: the row after (before) the current one, round the end, shown.
    void Step(int delta);
    // Whether the row's match is still where it was found.
    bool IsLive(int row) const;
    int RowCount() const;
    QDockWidget* Dock() const { return FDock; }
    QTableView* View() const { return FView; }
    // The most rows one search lists.
    size_t Limit = 100000;
    // How long one slice of the search runs at most, in milliseconds.
    qint64 SliceMs = 5;

private:
    void Slice();
    void Finish(bool cancelled);
    void UpdateTitle();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // +1 for F4, -1 for Shift+F4 meant for the walk, else 0.
    int WalkKey(QObject* watched, QEvent* event) const;
    // The tree changes under the rows.
    void BeginRemove(TTreeNode* parent, int first, int last) override;
    void BeginInsert(TTreeNode*, int, int) override { Restart(); }
    void BeginMove(TTreeNode*, int, TTreeNode*, int) override { Restart(); }
    void BeginLayout() override { Restart(); }
    void BeginReset() override;
    // A search under way starts over once the tree has changed its order or members.
    void Restart();

    TWorkbench& W;
    QDockWidget* FDock = nullptr;
    QTableView* FView = nullptr;
    std::unique_ptr<TResultModel> FModel;
    QTimer* FTimer = nullptr;
    TFindAllRequest FRequest;
    // The rules of the search, kept for the rows' checks.
    std::array<char, 256> FFold{};
    std::array<uint8_t, 256> FWord{};
    std::unique_ptr<TLinePattern> FPattern;
    bool FPatternOk = false;
    // The run: the next section to search, the shown section with its unsaved text as it
    // was at the start.
    TTreeNode* FNext = nullptr;
    TTreeNode* FShown = nullptr;
    std::string FShownText;
    bool FRunning = false;
    bool FRestart = false;
    bool FLimited = false;
    bool FCancelled = false;
    size_t FSections = 0;
};
