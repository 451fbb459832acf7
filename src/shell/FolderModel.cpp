#include "shell/FolderModel.h"

#include <QCollator>
#include <QFile>
#include <QFileIconProvider>
#include <QLocale>
#include <algorithm>

#include "core/FolderList.h"
#include "shell/Actions.h"
#include "shell/LocaleFormats.h"

TFolderModel::TFolderModel(QObject* parent) : QAbstractListModel(parent) {
    const QFileIconProvider icons;
    FFolderIcon = icons.icon(QAbstractFileIconProvider::Folder);
    FFileIcon = icons.icon(QAbstractFileIconProvider::File);
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { Dispatch([this] { Refresh(); }); });
}

std::vector<TFolderModel::TEntry> TFolderModel::Read(const QByteArray& folder) const {
    std::vector<TEntry> entries;
    for (TFolderEntry& e : ListFolder(folder.toStdString())) {
        QByteArray name = QByteArray::fromStdString(e.Name);
        QString shown = QFile::decodeName(name);
        entries.push_back({std::move(name), std::move(shown), e.Folder});
    }
    QCollator collator(CollationLocale(QLocale()));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const TEntry& e : entries)
        keys.push_back(collator.sortKey(e.Shown));
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Names that show the same (replacement characters) still keep one order: their bytes'.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (entries[a].Folder != entries[b].Folder)
            return entries[a].Folder;
        if (const int c = keys[a].compare(keys[b]))
            return c < 0;
        return entries[a].Name < entries[b].Name;
    });
    std::vector<TEntry> sorted;
    sorted.reserve(entries.size());
    for (size_t i : order)
        sorted.push_back(std::move(entries[i]));
    return sorted;
}

void TFolderModel::Show(const QByteArray& folder, std::vector<TEntry> entries) {
    beginResetModel();
    FFolder = folder;
    FEntries = std::move(entries);
    endResetModel();
    if (!FWatcher.directories().isEmpty())
        FWatcher.removePaths(FWatcher.directories());
    // The watcher takes text: a folder whose path does not survive the way there is not
    // watched rather than another one.
    const QString watched = QFile::decodeName(folder);
    if (QFile::encodeName(watched) == folder)
        FWatcher.addPath(watched);
    emit listed();
}

void TFolderModel::SetFolder(const QByteArray& folder) {
    Show(folder, Read(folder));
}

void TFolderModel::Refresh() {
    if (!FFolder.isEmpty())
        Show(FFolder, Read(FFolder));
}

QByteArray TFolderModel::PathOfName(const QByteArray& name) const {
    return FFolder.endsWith('/') ? FFolder + name : FFolder + '/' + name;
}

QByteArray TFolderModel::NameOf(const QModelIndex& index) const {
    if (!Valid(index))
        return {};
    return FEntries[static_cast<size_t>(index.row())].Name;
}

QByteArray TFolderModel::PathOf(const QModelIndex& index) const {
    const QByteArray name = NameOf(index);
    return name.isEmpty() ? QByteArray() : PathOfName(name);
}

bool TFolderModel::IsFolder(const QModelIndex& index) const {
    return Valid(index) &&
           FEntries[static_cast<size_t>(index.row())].Folder;
}

QModelIndex TFolderModel::IndexOf(const QByteArray& name) const {
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Name == name)
            return index(static_cast<int>(i));
    return {};
}

int TFolderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FEntries.size());
}

QVariant TFolderModel::data(const QModelIndex& index, int role) const {
    if (!Valid(index))
        return {};
    const TEntry& e = FEntries[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return e.Shown;
    case Qt::DecorationRole:
        return e.Folder ? FFolderIcon : FFileIcon;
    default:
        return {};
    }
}

Qt::ItemFlags TFolderModel::flags(const QModelIndex& index) const {
    if (!Valid(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool TFolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !Valid(index))
        return false;
    const QString text = value.toString();
    const TEntry& e = FEntries[static_cast<size_t>(index.row())];
    if (text.isEmpty() || text == e.Shown)
        return false;
    const QByteArray newName = QFile::encodeName(text);
    bool renamed = false;
    Dispatch([&] {
        RenameEntry(FFolder.toStdString(), e.Name.toStdString(), newName.toStdString());
        renamed = true;
    });
    if (!renamed)
        return false;
    TEntry& changed = FEntries[static_cast<size_t>(index.row())];
    changed.Name = newName;
    changed.Shown = QFile::decodeName(newName);
    emit dataChanged(index, index);
    // Sorted into its place once the view is done with its editor.
    QMetaObject::invokeMethod(this, [this] { Dispatch([this] { Refresh(); }); },
                              Qt::QueuedConnection);
    return true;
}
