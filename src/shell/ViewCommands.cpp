/*
 * Builds two checkable commands that show or hide panes of the window, and wires the Navigator's
 * own hide button. No visibility is stored here: each check mark, toggle and icon is worked out
 * from the pane's isHidden(), so changes made elsewhere need no syncing.
 */
#include "shell/ViewCommands.h"

#include <QToolButton>

#include "shell/Actions.h"
#include "shell/Icons.h"

TViewCommands::TViewCommands(TWorkbench& workbench) : W(workbench) {
    TAction* status = W.AddAction(QStringLiteral("ViewStatus"), QStringLiteral("Statusbar"), {},
                                  {}, [this] { ViewStatusExecute(); });
    status->setCheckable(true);
    status->CheckedWhen = [this] { return !W.Pane(QStringLiteral("StatusBar"))->isHidden(); };
    W.AddEntry(QStringLiteral("ViewMenu"), QStringLiteral("Status"), status);

    TAction* navi = W.AddAction(QStringLiteral("ViewNavi"), QStringLiteral("Navigator"),
                                QKeySequence(Qt::CTRL | Qt::Key_B), {},
                                [this] { ViewNaviExecute(); }, [this] { return ViewNaviUpdate(); });
    navi->setCheckable(true);
    navi->CheckedWhen = [this] { return !W.Pane(QStringLiteral("TVPanel"))->isHidden(); };
    W.AddEntry(QStringLiteral("ViewMenu"), QStringLiteral("Navi"), navi);

    // Looked up at once, so the button must exist before this module is built; Pane throws
    // otherwise.
    auto* hide = qobject_cast<QToolButton*>(W.Pane(QStringLiteral("NaviHideBtn")));
    QObject::connect(hide, &QToolButton::clicked, hide,
                     [this] { Dispatch([this] { NaviHideBtnClick(); }); });
}

void TViewCommands::ViewStatusExecute() {
    QWidget* bar = W.Pane(QStringLiteral("StatusBar"));
    // isHidden() is the pane's own flag; isVisible() would also be false while the whole window is
    // hidden.
    bar->setVisible(bar->isHidden());
}

void TViewCommands::ViewNaviExecute() {
    QWidget* panel = W.Pane(QStringLiteral("TVPanel"));
    panel->setVisible(panel->isHidden());
}

// The entry shows the Navigator's picture while the pane is hidden, its check mark while shown.
bool TViewCommands::ViewNaviUpdate() {
    TAction* navi = W.Action(QStringLiteral("ViewNavi"));
    const bool hidden = W.Pane(QStringLiteral("TVPanel"))->isHidden();
    // Sets the icon only when it disagrees with the pane: hidden with no icon gives true != false,
    // so it is set; on the next update true != true leaves it alone.
    if (hidden != !navi->icon().isNull())
        navi->setIcon(hidden ? LumkoIcon("view-navigator", "view-navigator.svg") : QIcon());
    return true;
}

void TViewCommands::NaviHideBtnClick() {
    W.Pane(QStringLiteral("TVPanel"))->hide();
}
