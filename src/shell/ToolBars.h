// The seven toolbars of the top area: their buttons (each bound to a command found by name,
// with a tag that names it in the stored layout), the drop-downs of Open and Save, the
// toolbars' context menu and double-click, View > Toolbars, and the layout, applied when the
// window is first shown and stored when it goes. The bars themselves belong to the window;
// this class fills them and keeps the band order that the window cannot tell for hidden
// bars. Reaches the window through the workbench, which must outlive it.
#pragma once

#include <QString>
#include <array>
#include <vector>

#include "core/ToolBarLayout.h"
#include "shell/Workbench.h"

class QAction;
class QMenu;
class QToolBar;

class TToolBars : public TFeatureModule {
public:
    static constexpr int BandCount = 7;

    explicit TToolBars(TWorkbench& workbench);

    // ToolBar0 ... ToolBar6, by design position.
    QToolBar* Bar(int index) const { return FBars[static_cast<size_t>(index)]; }
    // The toolbar's own visibility, whatever View > Toolbars says.
    bool BandShown(int index) const;
    void ShowBand(int index, bool shown);
    // The design index of a button (its place in the stored layout); -1 for other entries.
    static int TagOf(const QAction* entry);
    // Places entry of bar before position to (0 ... number of entries; the end included).
    void MoveButton(QToolBar* bar, QAction* entry, int to);

    void RestoreLayout();
    void SaveLayout();
    // The band order, breaks and visibility as the window shows them now.
    std::vector<TBandState> Bands();
    // Opens the customization dialog on the toolbar of that design index.
    void AnyToolBarDblClick(int preselect);

    bool ViewToolsShown() const { return FCoolBarShown; }
    void ViewToolsExecute();

    QMenu* ToolBarPopup = nullptr;
    QMenu* SaveDropDownMenu = nullptr;

private:
    void TagToolBarButtons();
    // The button of the command at design index tag of bar, after its design predecessor.
    void AddButton(int bar, int tag, TAction* action);
    void ActionAdded(TAction* action);
    void AttachDropDowns();
    // Puts the bars into the window in band order, with their breaks and visibility.
    void Relayout();
    // Takes the order and rows of the visible bars from the window (the user may have
    // dragged them) into the model.
    void Sync();
    QToolBar* BarNamed(const std::string& name) const;
    void ApplyVisibility();

    TWorkbench& W;
    std::array<QToolBar*, BandCount> FBars{};
    // The bands in order, hidden ones included.
    std::vector<TBandState> FBands;
    bool FApplied = false;
    bool FCoolBarShown = true;
};
