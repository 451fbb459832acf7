// The entries of one folder as a flat list model for the MiniManager: folders first, then
// files, by name in the user's collation. Entries are kept by the bytes of their names, so
// names that are no valid UTF-8 (shown with replacement characters) stay apart, and a rename
// or an open acts on the very file shown. The list follows changes of the folder while the
// folder can be watched.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QCollator>
#include <QFileSystemWatcher>
#include <QIcon>
#include <vector>

class TFolderModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TFolderModel(QObject* parent = nullptr);

    // Reads folder (a path in the file system's bytes) and shows it; on ELumkoError the list
    // stays as it was.
    void SetFolder(const QByteArray& folder);
    // Reads the shown folder again. Rows that stay keep their indexes (an open editor stays
    // open); those gone are removed, new ones inserted.
    void Refresh();
    QByteArray Folder() const { return FFolder; }

    // The entry's name and path in the file system's bytes; empty for an invalid index.
    QByteArray NameOf(const QModelIndex& index) const;
    QByteArray PathOf(const QModelIndex& index) const;
    bool IsFolder(const QModelIndex& index) const;
    // The row of the entry named name (bytes), invalid when there is none.
    QModelIndex IndexOf(const QByteArray& name) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Renames the entry; a text equal to the shown name changes nothing (so a name with
    // replacement characters keeps its bytes). Called from the view's editor: a refusal is
    // shown through the dispatch point, and false is returned.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct TEntry {
        QByteArray Name;
        QString Shown;
        bool Folder = false;
    };
    // The list's order: folders first, then names by the collation, and names that show the
    // same (replacement characters) by their bytes.
    static bool Before(const TEntry& a, const TEntry& b, int collated);
    bool Less(const TEntry& a, const TEntry& b) const;
    std::vector<TEntry> Read(const QByteArray& folder) const;
    // Moves a renamed row to its place.
    void Resort(const QByteArray& name);
    void Show(const QByteArray& folder, std::vector<TEntry> entries);
    QByteArray PathOfName(const QByteArray& name) const;
    bool Valid(const QModelIndex& index) const {
        return index.isValid() && index.model() == this && index.row() >= 0 &&
               static_cast<size_t>(index.row()) < FEntries.size() && index.column() == 0;
    }

    QByteArray FFolder;
    std::vector<TEntry> FEntries;
    QCollator FCollator;
    QFileSystemWatcher FWatcher;
    QIcon FFolderIcon, FFileIcon;
};
