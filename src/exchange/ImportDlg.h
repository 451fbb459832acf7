// The Import dialog: the files and folders to import, added with "Files..." and "Folder..."
// (through the question service) and taken back with "Remove". Made for one use.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class TColorBtn;

class TImportDlg : public QDialog {
    Q_OBJECT
public:
    explicit TImportDlg(QWidget* parent);
    // What was chosen, in the order it was added.
    QStringList Sources() const;

    QListWidget* SourceList;
    QPushButton* FilesBtn;
    QPushButton* FolderBtn;
    QPushButton* RemoveBtn;
    TColorBtn* OkBtn;
    TColorBtn* CancelBtn;

private:
    void Add(const QString& path);
    void UpdateButtons();
};
