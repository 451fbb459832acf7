/*
 * Presents one folder as sorted rows and keeps them in step with the disk. SetFolder replaces all
 * rows in a model reset and moves the watcher to the new folder; a change reported by the watcher
 * runs Refresh, which merges a fresh reading into the rows already there. Reading, merging and
 * re-sorting all order entries through Before, so they agree on where an entry belongs. A rename
 * goes to the disk first, then changes its row in place and queues the move to its sorted
 * position.
 */
#include "shell/FolderModel.h"

#include <QCollator>
#include <QFile>
#include <QFileIconProvider>
#include <QLocale>
#include <algorithm>
#include <utility>

#include "core/FolderList.h"
#include "shell/Actions.h"
#include "shell/LocaleFormats.h"

TFolderModel::TFolderModel(QObject* parent)
    : QAbstractListModel(parent), FCollator(CollationLocale(QLocale())) {
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as numbers, so "file2" comes before "file10". These settings must be made
    // before the first Read, whose sort keys depend on them.
    FCollator.setNumericMode(true);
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
    // One key per name rather than two collations per comparison.
    std::vector<std::pair<QCollatorSortKey, TEntry>> keyed;
    keyed.reserve(entries.size());
    // std::move is only a cast here: the key is computed from e.Shown before emplace_back moves
    // the entry.
    for (TEntry& e : entries)
        keyed.emplace_back(FCollator.sortKey(e.Shown), std::move(e));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return Before(a.second, b.second, a.first.compare(b.first));
    });
    std::vector<TEntry> sorted;
    sorted.reserve(keyed.size());
    for (auto& k : keyed)
        sorted.push_back(std::move(k.second));
    return sorted;
}

// collated is the comparison of the shown names, negative when a comes first. It is passed in so
// that Read can use its sort keys and Less a direct comparison under the same rules. A folder "z"
// precedes a file "a"; names that collate as equal are ordered by their bytes, so two different
// names never tie.
bool TFolderModel::Before(const TEntry& a, const TEntry& b, int collated) {
    if (a.Folder != b.Folder)
        return a.Folder;
    if (collated)
        return collated < 0;
    return a.Name < b.Name;
}

bool TFolderModel::Less(const TEntry& a, const TEntry& b) const {
    return Before(a, b, FCollator.compare(a.Shown, b.Shown));
}

void TFolderModel::Show(const QByteArray& folder, std::vector<TEntry> entries) {
    beginResetModel();
    FFolder = folder;
    FEntries = std::move(entries);
    endResetModel();
    // Qt warns when it is asked to remove an empty list. The old folder must go, or its changes
    // would keep refreshing the new one.
    if (!FWatcher.directories().isEmpty())
        FWatcher.removePaths(FWatcher.directories());
    // The watcher takes text: a folder whose path does not survive the way there is not
    // watched rather than another one.
    const QString watched = QFile::decodeName(folder);
    if (QFile::encodeName(watched) == folder)
        FWatcher.addPath(watched);
}

void TFolderModel::SetFolder(const QByteArray& folder) {
    // Read finishes before Show touches anything, so a reading that fails leaves the rows, the
    // folder and the watch as they were.
    Show(folder, Read(folder));
}

void TFolderModel::Refresh() {
    if (FFolder.isEmpty())
        return;
    std::vector<TEntry> fresh = Read(FFolder);
    // Both lists are in the same order: one walk finds what went and what came.
    size_t i = 0, j = 0;
    // With a, c shown and b, c read: a sorts before b and is removed at row 0; c does not sort
    // before b, so b is inserted at row 0; then c matches c. A removal leaves i alone, since the
    // next row slides into its place. The rows end equal to the fresh list even if a renamed row
    // still awaits Resort; that costs only extra removals and insertions.
    while (i < FEntries.size() || j < fresh.size()) {
        const int row = static_cast<int>(i);
        if (i < FEntries.size() && j < fresh.size() && FEntries[i].Name == fresh[j].Name) {
            if (FEntries[i].Folder != fresh[j].Folder) {
                FEntries[i].Folder = fresh[j].Folder;
                emit dataChanged(index(row), index(row));
            }
            ++i;
            ++j;
        } else if (j == fresh.size() || (i < FEntries.size() && Less(FEntries[i], fresh[j]))) {
            beginRemoveRows({}, row, row);
            FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(i));
            endRemoveRows();
        } else {
            beginInsertRows({}, row, row);
            FEntries.insert(FEntries.begin() + static_cast<std::ptrdiff_t>(i), std::move(fresh[j]));
            endInsertRows();
            ++i;
            ++j;
        }
    }
}

void TFolderModel::Resort(const QByteArray& name) {
    // Looked up by name because this runs queued: a Refresh in between may have moved the row or
    // removed it.
    const QModelIndex at = IndexOf(name);
    if (!at.isValid())
        return;
    const size_t from = static_cast<size_t>(at.row());
    // Where it goes among the others.
    size_t to = 0;
    // The number of other entries that sort before this one is its final row.
    for (size_t k = 0; k < FEntries.size(); ++k)
        if (k != from && Less(FEntries[k], FEntries[from]))
            ++to;
    if (to == from)
        return;
    // Qt counts the destination before the move, so a move down needs one more: from row 0 to
    // final row 2, dest is 3, meaning in front of the row now at 3.
    const int dest = static_cast<int>(to > from ? to + 1 : to);
    beginMoveRows({}, at.row(), at.row(), {}, dest);
    TEntry moved = std::move(FEntries[from]);
    FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(from));
    FEntries.insert(FEntries.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    endMoveRows();
}

QByteArray TFolderModel::PathOfName(const QByteArray& name) const {
    // The root folder already ends with a slash: "/" and "etc" give "/etc", not "//etc".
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
    // A flat list: only the invisible root has rows, and an entry has none.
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
    // Stays false when RenameEntry throws, since Dispatch reports the error instead of passing it
    // on. The row is changed only after the rename on disk has succeeded.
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
    QMetaObject::invokeMethod(this, [this, newName] { Resort(newName); }, Qt::QueuedConnection);
    return true;
}
