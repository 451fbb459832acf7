// The Editor's insertion commands: the date and time, a character from the table, a file's
// text and a link to a file, each put in place of the editor's selection. Owns the character
// tables it opened (each use opens one more; closing only hides it). Reaches the window
// through the workbench, which must outlive it.
#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "shell/Workbench.h"

class TCharsForm;

class TInsertCommands : public TFeatureModule {
public:
    explicit TInsertCommands(TWorkbench& workbench);
    ~TInsertCommands() override;

    void InsertDateTime();
    void ShowCharTable();
    // The file open dialog of both file commands; empty when cancelled.
    QString AskFile();
    // Inserts the file's text: valid UTF-8 as UTF-8, anything else in the code page. A file
    // that holds NUL bytes or is large is inserted only if the user agrees.
    void InsertFile(const QString& fileName);
    void InsertLink(const QString& fileName);

private:
    void CreateActions();
    // Puts text in place of the selection, the caret after it; nothing while the editor
    // takes no text.
    void InsertText(const QString& text);

    TWorkbench& W;
    std::vector<QPointer<TCharsForm>> FCharForms;
};
