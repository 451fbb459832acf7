// "MiniManager": a small tool window browsing the file system from its root. Folders, files
// and hidden objects in one sorted list; double-click (or Enter) opens a folder or starts a
// file with the desktop's program for it, Backspace goes up, F2 or a slow second click
// renames in place. Closing it only hides it. Made once by TManager, owned by the main window.
#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWidget>
#include <functional>

class QListView;
class QModelIndex;
class TFolderModel;

class TManagerForm : public QWidget {
    Q_OBJECT
public:
    explicit TManagerForm(QWidget* parent = nullptr);

    TFolderModel* Model = nullptr;
    QListView* ShellListView = nullptr;

    // Starts a file; QDesktopServices unless a test put a recorder here. False when no
    // program could be started.
    std::function<bool(const QUrl&)> OpenUrl;

    // The folder shown.
    QString CurrentFolder() const;
    void ShowFolder(const QString& path);
    // The same by the path's bytes, which need not be valid UTF-8.
    void ShowFolder(const QByteArray& path);
    // Opens the entry: a folder is shown, a file started.
    void Activate(const QModelIndex& index);
    void GoUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The file URL of a path in the file system's bytes, each byte kept (percent-encoded where
// it is no valid UTF-8), so that the desktop opens that very file.
QUrl FileUrlOfPath(const QByteArray& path);
