// The "Templates" page of the options dialog: the text patterns of "Pattern...", each a name
// and a multi-line text, in a list the user orders with Add, Remove, Up and Down. The page
// edits its own copy; Store writes it at OK.
#pragma once

#include <vector>

#include "core/TextPatterns.h"
#include "shell/OptionsPage.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TTemplatesPage : public TOptionsPage {
public:
    TTemplatesPage(QWidget* parent, std::vector<TTextPattern> patterns);

    // An unnamed pattern raises ELumkoError (the dialog stays open on it).
    void Store(TLmkRegFile& store) override;
    const std::vector<TTextPattern>& Patterns() const { return FPatterns; }

    // Children, owned by the page.
    QListWidget* TemplatesList = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QPushButton* UpBtn = nullptr;
    QPushButton* DownBtn = nullptr;
    QLineEdit* NameEdit = nullptr;
    QPlainTextEdit* TextEdit = nullptr;

private:
    void AddPattern();
    void RemovePattern();
    void MovePattern(int by);
    // Shows the current row's pattern in the fields.
    void ShowCurrent();
    void UpdateButtons();

    std::vector<TTextPattern> FPatterns;
    // While the fields are filled from the list, their changes are not edits.
    bool FShowing = false;
};
