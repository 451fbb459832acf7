// The options dialog: the list of option pages and the "Base" page. OK stores the page's
// values in the settings and commits them; Cancel stores nothing. Created for one use.
#pragma once

#include <QDialog>

#include <vector>

#include "settings/LmkOptions.h"
#include "shell/OptionsPage.h"

class QStackedWidget;
class QTreeWidget;
class QWidget;
class TColorBtn;
class TFrame1;

class TOptionsDlg : public QDialog {
    Q_OBJECT
public:
    // Shows options on the "Base" page, and the features' pages listed after it; startPage
    // names the page shown first ("Base" when there is no such page).
    TOptionsDlg(const TLmkOptions& options, QWidget* parent = nullptr,
                const std::vector<TOptionsPageEntry>& features = {},
                const QString& startPage = {});

    // The values shown now.
    TLmkOptions Options() const;
    // Writes the values into the settings store and commits it, then closes with OK; a store
    // that cannot be written keeps the dialog open.
    void OkButtonClick();

    QTreeWidget* OpTV = nullptr;
    TFrame1* Frame1 = nullptr;
    // The page shown beside OpTV: Frame1 or one of Pages.
    QStackedWidget* PageStack = nullptr;
    std::vector<TOptionsPage*> Pages;
    QWidget* ButtonsPanel = nullptr;
    TColorBtn* OkBtn = nullptr;
    TColorBtn* CancelBtn = nullptr;
};

// Runs the dialog over options; on OK returns true with the stored values in options, after
// every page's Applied.
bool ShowOptions(QWidget* parent, TLmkOptions& options,
                 const std::vector<TOptionsPageEntry>& pages = {},
                 const QString& startPage = {});
