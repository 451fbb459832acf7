// The favorites ordering dialog: the list of favorite files with a toolbar to move an entry up
// or down, add a file, delete an entry and open one, a drag inside the list, and the "Buttons
// with text" switch of the toolbar, which is stored at once. Created for one use.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class TColorBtn;

// The list: a drag of an entry moves it to the entry under the pointer.
class TFavoriteListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFavoriteListBox(QWidget* parent = nullptr);
    // The position a drop at pos (viewport coordinates) goes to; -1 beyond the last entry.
    int DropTarget(const QPoint& pos) const;

    // The drag's data names the entry's row, so only a drag of this list drops here.
    static const QString DragFormat;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    // FListBoxDragOver and FListBoxDragDrop.
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class TFChangeForm : public QDialog {
    Q_OBJECT
public:
    explicit TFChangeForm(QWidget* parent = nullptr);

    void SetList(const std::vector<std::string>& list);
    std::vector<std::string> List() const;
    // The file the user chose to open (Open or a double-click); empty otherwise.
    std::string FileToOpen;

    void ActionFEditUpExecute();
    void ActionFEditDownExecute();
    void ActionFEditAddExecute();
    void ActionFEditDeleteExecute();
    void ActionFEditGoExecute();
    void ActionFShowLabelsExecute();

    // Children, owned by the dialog.
    QToolBar* ToolBar = nullptr;
    QMenu* ToolBarPopupMenu = nullptr;
    TFavoriteListBox* FListBox = nullptr;
    TColorBtn* OkBtn = nullptr;
    TColorBtn* CancelBtn = nullptr;
    QAction* ActionFEditUp = nullptr;
    QAction* ActionFEditDown = nullptr;
    QAction* ActionFEditAdd = nullptr;
    QAction* ActionFEditDelete = nullptr;
    QAction* ActionFEditGo = nullptr;
    QAction* ActionFShowLabels = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The toolbar's text display and button size for whether the buttons show text.
    void ShowLabels(bool captions);
    void Select(int row);
};

// Runs the dialog over a copy of list. On OK returns true and list holds the edited list;
// fileToOpen is the dialog's FileToOpen in every case.
bool ChangeFavorites(QWidget* parent, std::vector<std::string>& list, std::string& fileToOpen);
