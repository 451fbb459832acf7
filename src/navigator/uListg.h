// The list generation dialog: a prefix, a numeric or letter range and a postfix make the
// names of a run of new sections, placed under, before or inside the selected section. OK
// checks the boxes and fills the caller's list of names (code page bytes); a failed check
// shows its error and keeps the dialog open. Built without running, it can be filled and
// confirmed from code. The list must outlive the dialog.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "core/CodePage.h"

class QButtonGroup;
class QLineEdit;
class TColorBtn;

// Where the new sections go, the radio group's ids.
enum class TListPosition { Under = 0, Before = 1, LevelDown = 2 };

class TListForm : public QDialog {
    Q_OBJECT
public:
    TListForm(std::vector<std::string>& lines, TCodePage codePage, QWidget* parent = nullptr);

    QButtonGroup* ArgRadioGroup = nullptr;
    QLineEdit* LetterFirstEdit = nullptr; // prefix
    QLineEdit* FromEdit = nullptr;
    QLineEdit* ToEdit = nullptr;
    QLineEdit* LetterLastEdit = nullptr; // postfix
    TColorBtn* OkButton = nullptr;
    TColorBtn* CancelButton = nullptr;

    TListPosition Position() const;

    // OK: makes the names (asking before a long list), then closes; on failure the error box
    // shows and the dialog stays open with its contents.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fills the list; false when the user declined a long list.
    bool GenerateNames();
    std::string Encoded(const QLineEdit* edit) const;

    std::vector<std::string>& FLines;
    TCodePage FCodePage;
};

// Runs the dialog modally with lines to fill; position is set to the chosen place whatever
// the result. Returns QDialog::Accepted when names were made.
int ShowListDialog(std::vector<std::string>& lines, TListPosition& position, TCodePage codePage,
                   QWidget* parent);
