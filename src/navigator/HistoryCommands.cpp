// Back and Forward.
#include "navigator/HistoryCommands.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/CodePage.h"
#include "core/Notebook.h"
#include "shell/Actions.h"
#include "shell/Icons.h"

// The actions come first, because CreateButtons looks them up by name.
THistoryCommands::THistoryCommands(TWorkbench& workbench) : W(workbench) {
    CreateActions();
    CreateButtons();
}

// Decodes with the code page the notebook has at the moment of the call, so hints and menus built
// later follow a change of it.
QString THistoryCommands::NameOf(const TTreeNode* node) const {
    return QString::fromStdU16String(DecodeToUtf16(node->Text(), W.Notebook().CodePage));
}

void THistoryCommands::CreateActions() {
    // Passed to the notebook's walks, which decide the section while the workbench selects it. The
    // actions hold copies of this function, as they run long after this method has returned.
    const auto select = [this](TTreeNode* node) { W.SelectSection(node); };
    TAction* back = W.AddAction(
        QStringLiteral("NationHistLeft"), QStringLiteral("Back"), QKeySequence(Qt::ALT | Qt::Key_Left),
        {}, [this, select] { W.Notebook().GoBack(select); }, [this] { return NationHistLeftUpdate(); });
    back->setIcon(LumkoIcon("go-previous", "history-back.svg"));
    TAction* forward = W.AddAction(
        QStringLiteral("NationHistRight"), QStringLiteral("To"),
        QKeySequence(Qt::ALT | Qt::Key_Right), {},
        [this, select] { W.Notebook().GoForward(select); },
        [this] { return NationHistRightUpdate(); });
    forward->setIcon(LumkoIcon("go-next", "history-forward.svg"));
}

// The hints follow the rules, so a tooltip always names the section its button goes to.
bool THistoryCommands::NationHistLeftUpdate() {
    // Serves as the action's enabling rule and refreshes its hint on the way. BackList[1] is read
    // only when CanGoBack() holds; entry 0 is the current section, so 1 is the one to go back to.
    const TNotebook& nb = W.Notebook();
    const bool enabled = nb.CanGoBack();
    W.Action(QStringLiteral("NationHistLeft"))
        ->SetHint(enabled ? QStringLiteral("Back to \"") + NameOf(nb.BackList[1]) +
                                QStringLiteral("\"|Back to just selected")
                          : QStringLiteral("Back|Back to just selected"));
    return enabled;
}

bool THistoryCommands::NationHistRightUpdate() {
    const TNotebook& nb = W.Notebook();
    // The forward list does not hold the current section, so its first entry is the target; it is
    // read only when CanGoForward() holds.
    const bool enabled = nb.CanGoForward();
    W.Action(QStringLiteral("NationHistRight"))
        ->SetHint(enabled ? QStringLiteral("Go to \"") + NameOf(nb.ForwardList.front()) +
                                QStringLiteral("\"|Go forward to just backed")
                          : QStringLiteral("Go forward|Go forward to just backed"));
    return enabled;
}

void THistoryCommands::CreateButtons() {
    QToolBar* bar = W.ToolBar(QStringLiteral("ToolBarN"));
    // One row for each button; Popup points at the member that receives the menu made in the loop.
    const struct {
        const char* Action;
        const char* Menu;
        const char* Item;
        QMenu** Popup;
        bool Back;
    } buttons[] = {{"NationHistLeft", "ALeftPopup", "LeftArrowItem", &ALeftPopup, true},
                   {"NationHistRight", "ARightPopup", "RightArrowItem", &ARightPopup, false}};
    for (const auto& b : buttons) {
        TAction* action = W.Action(QString::fromLatin1(b.Action));
        W.AddEntry(QStringLiteral("ToolBarN"), QStringLiteral("History"), action);
        auto* menu = new QMenu(W.Window());
        menu->setObjectName(QString::fromLatin1(b.Menu));
        *b.Popup = menu;
        // Copied out of the row because the table is gone when the menu opens. The pointer stays
        // good, since it points at a string literal.
        const char* item = b.Item;
        const bool isBack = b.Back;
        // Filled on opening, so the entries match the history and the section names of that
        // moment. With the menu as the context object, the connection ends when the menu is
        // destroyed.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu, item, isBack] {
            const TNotebook& nb = W.Notebook();
            // Back lists entries from 1 on (never the current section), Forward from 0.
            FillMenu(menu, item, isBack ? nb.BackMenuSections() : nb.ForwardMenuSections(),
                     isBack ? 1 : 0, isBack);
        });
        // The menu is a window of its own: its entries' status texts would not reach the bar.
        QObject::connect(menu, &QMenu::hovered, menu,
                         [this](QAction* entry) { W.ShowHint(entry->statusTip()); });
        // A disabled button takes no clicks, its arrow included, so an open menu is never empty.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
            button->setObjectName(QString::fromLatin1(b.Action) + QStringLiteral("Btn"));
            button->setMenu(menu);
            // The button's face still triggers the action, a single step; only its arrow opens the
            // menu.
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

void THistoryCommands::FillMenu(QMenu* menu, const char* itemName,
                                const std::vector<TTreeNode*>& sections, int firstNumber,
                                bool back) {
    // Deletes the entries of the last opening, which the menu owns, and their connections with
    // them.
    menu->clear();
    for (size_t k = 0; k < sections.size(); ++k) {
        // The name as it is: an ampersand in it marks an access letter.
        QAction* entry = menu->addAction(NameOf(sections[k]));
        // firstNumber affects only the object names: three sections become LeftArrowItem1 to
        // LeftArrowItem3 for Back, and RightArrowItem0 to RightArrowItem2 for Forward.
        entry->setObjectName(QString::fromLatin1(itemName) +
                             QString::number(firstNumber + static_cast<int>(k)));
        entry->setStatusTip(QStringLiteral("Select this section"));
        entry->setToolTip(QStringLiteral("Select this section"));
        // Captures the place in the list, counted from 0 for both directions, so LeftArrowItem1
        // calls GoBackTo(0). Adding firstNumber to k here would go one section too far back.
        QObject::connect(entry, &QAction::triggered, menu, [this, k, back] {
            Dispatch([&] {
                const auto select = [this](TTreeNode* node) { W.SelectSection(node); };
                if (back)
                    W.Notebook().GoBackTo(k, select);
                else
                    W.Notebook().GoForwardTo(k, select);
            });
        });
    }
    // first() must not be called on an empty list.
    if (!menu->actions().isEmpty())
        menu->setDefaultAction(menu->actions().first());
}
