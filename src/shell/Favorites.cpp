/*
 * Keeps the file entries of a menu in step with the list in the settings store. The constructor
 * registers the two commands and a separator, then builds the entries; adding a file or accepting
 * the ordering dialog writes the store and builds them anew. An entry knows only its position, so
 * a change to the stored list must be followed by UpdateFavoriteMenu, or a click would open
 * another file than the one its text names.
 */
#include "shell/Favorites.h"

#include <QFile>
#include <QMenu>

#include "core/FileIO.h"
#include "core/Notebook.h"
#include "editor/FileQueryForm.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/FChangeForm.h"
#include "shell/RecentFiles.h"

static QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

TFavorites::TFavorites(TWorkbench& workbench) : W(workbench) {
    const QString menu = QStringLiteral("FavoriteMenu");
    const QString slot = QStringLiteral("Main");
    W.AddEntry(menu, slot,
               W.AddAction(QStringLiteral("FavoriteAdd"), QStringLiteral("Add..."),
                           QKeySequence(Qt::CTRL | Qt::Key_D), QStringLiteral("Add|Add to favorites"),
                           [this] { FavoriteAddExecute(); }, [this] { return FavoriteAddUpdate(); }));
    W.AddEntry(menu, slot,
               W.AddAction(QStringLiteral("FavoriteChange"), QStringLiteral("Change..."),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                           QStringLiteral("Change|Change favorites list"),
                           [this] { FavoriteChangeExecute(); }));
    auto* separator = new QAction(W.Menu(menu));
    separator->setSeparator(true);
    W.AddEntry(menu, slot, separator);
    UpdateFavoriteMenu();
}

void TFavorites::UpdateFavoriteMenu() {
    // Deleting an action also takes it out of the menu and the window, along with its shortcut, so
    // old and new entries never compete for the same key. This comes before the check for a store:
    // without one, the menu is left with no file entries.
    qDeleteAll(FEntries);
    FEntries.clear();
    TLmkRegFile* reg = W.Settings();
    if (!reg)
        return;
    const std::vector<std::string> list = reg->ReadFavoriteList();
    QMenu* menu = W.Menu(QStringLiteral("FavoriteMenu"));
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        auto* entry = new QAction(NumberedEntryText(i, list[static_cast<size_t>(i)]), menu);
        entry->setObjectName(QStringLiteral("FavoriteMenuItem%1").arg(i));
        entry->setStatusTip(QStringLiteral("Open this file"));
        entry->setShortcut(NumberedEntryShortcut(i, Qt::CTRL));
        entry->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(entry, &QAction::triggered, menu,
                         [this, i] { Dispatch([&] { FavoriteMenuClick(i); }); });
        W.AddEntry(QStringLiteral("FavoriteMenu"), QStringLiteral("List"), entry);
        // The key works with the menu closed, wherever the focus is in the window.
        W.Window()->addAction(entry);
        FEntries.push_back(entry);
    }
}

void TFavorites::FavoriteMenuClick(int index) {
    if (TLmkRegFile* reg = W.Settings())
        W.OpenFile(FromPath(reg->ReadFavoriteFile(index)));
}

bool TFavorites::FavoriteAddUpdate() const {
    // The notebook's file name is the text the question starts with, so the command is offered
    // only when there is one.
    return W.Notebook().FileName != NoName;
}

void TFavorites::FavoriteAddExecute() {
    QString text = FromPath(W.Notebook().FileName);
    if (!QueryFileName(W.Window(), QStringLiteral("Favorites"),
                       QStringLiteral("Add path and file name:"), text))
        return;
    // Blanks around the typed name are dropped, which also turns an answer of blanks alone into an
    // empty one. An empty name, a file that does not exist or a missing store ends the command
    // without a message.
    const std::string name = QFile::encodeName(text.trimmed()).toStdString();
    TLmkRegFile* reg = W.Settings();
    if (name.empty() || !FileExists(name) || !reg)
        return;
    reg->AddFavoriteFile(name);
    UpdateFavoriteMenu();
}

void TFavorites::FavoriteChangeExecute() {
    TLmkRegFile* reg = W.Settings();
    if (!reg)
        return;
    std::vector<std::string> list = reg->ReadFavoriteList();
    std::string fileToOpen;
    if (ChangeFavorites(W.Window(), list, fileToOpen)) {
        reg->WriteFavoriteList(&list);
        UpdateFavoriteMenu();
    }
    // Comes after the list is stored and the menu rebuilt, so an error while opening cannot lose
    // the edited order.
    if (!fileToOpen.empty())
        W.OpenFile(FromPath(fileToOpen));
}
