#include "shell/RecentFiles.h"

#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/FileLists.h"
#include "core/Notebook.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"

QString NumberedEntryText(int index, const std::string& name) {
    QString text = QFile::decodeName(QByteArray::fromStdString(NumberedCaption(index, name)));
    return text.replace(u'&', QStringLiteral("&&"));
}

QKeySequence NumberedEntryShortcut(int index, int modifiers) {
    const std::optional<char> digit = EntryShortcutDigit(index);
    if (!digit)
        return {};
    return QKeySequence(modifiers | (Qt::Key_0 + (*digit - '0')));
}

TRecentFiles::TRecentFiles(TWorkbench& workbench) : W(workbench) {
    RecentMenu = W.Menu(QStringLiteral("RecentMenu"));
    RecentDropDownMenu = W.AddPopupMenu(QStringLiteral("RecentDropDownMenu"));
    // No command of its own, yet enabled, so that its submenu can open.
    FileHistory = W.AddAction(QStringLiteral("FileHistory"), QStringLiteral("Recent"), {},
                              QStringLiteral("History|Open one of the recent files"), [] {});
    W.AddEntry(QStringLiteral("FileMenu"), QStringLiteral("Recent"), FileHistory);
    W.OnFileNameSet([this](const std::string& name) { FileNameSet(name); });
    // Another window of the program may have added a file since.
    QObject::connect(W.Menu(QStringLiteral("FileMenu")), &QMenu::aboutToShow, RecentMenu,
                     [this] { Dispatch([this] { UpdateRecentMenu(); }); });
    QObject::connect(RecentDropDownMenu, &QMenu::aboutToShow, RecentMenu, [this] {
        if (!OpeningRecent)
            Dispatch([this] { UpdateRecentMenu(); });
    });
    UpdateRecentMenu();
    AttachDropDown();
}

void TRecentFiles::AttachDropDown() {
    TAction* open = W.Action(QStringLiteral("FileOpen"));
    for (QToolBar* bar : W.Window()->findChildren<QToolBar*>())
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(open))) {
            button->setMenu(RecentDropDownMenu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
}

void TRecentFiles::UpdateRecentMenu() {
    std::vector<std::string> list;
    if (TLmkRegFile* reg = W.Settings())
        list = reg->ReadRecentList();
    // The entries are in the window too, for their keys: a menu's clear would not free them.
    qDeleteAll(FEntries);
    FEntries.clear();
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const QString text = NumberedEntryText(i, list[static_cast<size_t>(i)]);
        auto add = [&](QMenu* menu, const char* name, bool shortcut) {
            QAction* entry = menu->addAction(text);
            FEntries.push_back(entry);
            entry->setObjectName(QString::fromLatin1(name).arg(i));
            entry->setStatusTip(QStringLiteral("Open this file"));
            if (shortcut) {
                entry->setShortcut(NumberedEntryShortcut(i, Qt::CTRL | Qt::SHIFT));
                entry->setShortcutContext(Qt::WindowShortcut);
                // The key works with the menu closed, wherever the focus is in the window.
                W.Window()->addAction(entry);
            }
            QObject::connect(entry, &QAction::triggered, RecentMenu,
                             [this, i] { Dispatch([&] { AnyRecentMenuClick(i); }); });
        };
        add(RecentMenu, "RecentMenuItem%1", true);
        add(RecentDropDownMenu, "OpenMenuItem%1", false);
    }
    // Without entries "Recent" is a plain entry, no empty submenu.
    FileHistory->setMenu(list.empty() ? nullptr : RecentMenu);
}

void TRecentFiles::AnyRecentMenuClick(int index) {
    struct TOpening {
        bool& Flag;
        explicit TOpening(bool& flag) : Flag(flag) { Flag = true; }
        ~TOpening() { Flag = false; }
    } opening(OpeningRecent);
    TLmkRegFile* reg = W.Settings();
    if (!reg)
        return;
    W.OpenFile(QFile::decodeName(QByteArray::fromStdString(reg->ReadRecentFile(index))));
}

void TRecentFiles::FileNameSet(const std::string& name) {
    TLmkRegFile* reg = W.Settings();
    if (name == NoName || !reg)
        return;
    try {
        reg->AddRecentFile(name);
    } catch (const std::exception& e) {
        // The file is open (or saved) all the same: finish the operation, then tell.
        W.ShowErrorLater(QString::fromUtf8(e.what()));
    }
    if (!OpeningRecent)
        UpdateRecentMenu();
}
