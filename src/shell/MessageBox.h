// Every question the program asks the user (message boxes, file dialogs) goes through one
// replaceable service, so GUI tests can answer them without running modal loops.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

// Asks the user. The real service shows modal dialogs; tests install a scripted one.
class TQuestionService {
public:
    virtual ~TQuestionService() = default;
    // Returns the id of the button pressed (IDOK, IDCANCEL, IDYES... of core/uUtils.h). flags
    // are a button set (MB_OK...) plus at most one icon (MB_ICONHAND...). A null parent means
    // the active window, or the main window while the program is not active.
    virtual int MessageBox(QWidget* parent, const QString& caption, const QString& text,
                           unsigned flags) = 0;
    // The same with the set's buttons captioned buttonTexts, in the set's order (Yes, No,
    // Cancel...); the ids stay those of the set.
    virtual int MessageBoxAs(QWidget* parent, const QString& caption, const QString& text,
                             unsigned flags, const QStringList& buttonTexts) {
        (void)buttonTexts;
        return MessageBox(parent, caption, text, flags);
    }
    // The chosen existing file, or an empty string when the dialog was cancelled. qtFilter is in
    // QFileDialog's form ("All files (*);;Notes Info Base (*.nib)"); its first entry is selected.
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& qtFilter) = 0;
    // As OpenFileName, for a file to write; defaultSuffix (without the dot) is added to a name
    // typed without one.
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& qtFilter, const QString& defaultSuffix) = 0;
    // The chosen existing folder, or an empty string when the dialog was cancelled.
    virtual QString OpenFolderName(QWidget* parent, const QString& caption, const QString& dir);
};

// With MB_YESNOCANCEL: the buttons read Restore, Discard and Later (a rescue copy's question).
inline constexpr unsigned MB_RESCUEBUTTONS = 0x10000;
// With MB_YESNOCANCEL: the Yes and No buttons read "Overwrite" and "Save As..." (the question
// before overwriting a file that another program changed); the ids stay IDYES and IDNO.
inline constexpr unsigned MB_OVERWRITESAVEAS = 0x20000;

// The service in use: the real one unless a test installed another.
TQuestionService& Questions();
// Installs service, which must outlive its use; nullptr restores the real one. Not owned.
void SetQuestions(TQuestionService* service);

// The program's message box: the caption, the text, the flags' buttons and picture; returns the
// button's id.
int ShowMessageBox(const QString& caption, const QString& text, unsigned flags,
                   const QStringList& buttonTexts = {});
// The error box: caption "Lumko", an OK button, the exclamation picture, and a period after a
// message that does not end in punctuation.
void ShowErrorBox(const QString& message);

// The pieces of the real service, built but not run, so they can be inspected.
// The box for flags, owned by the caller; parent may be nullptr. Its buttons carry Qt's
// standard texts, its picture is the one ChooseMessagePicture picks, drawn at 32 px.
// buttonTexts, when given, caption the buttons in the set's order.
std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* parent, const QString& caption,
                                              const QString& text, unsigned flags,
                                              const QStringList& buttonTexts = {});
// The id (IDOK...) of the button a finished box was closed with; escape's id when none was.
int MessageBoxResult(const QMessageBox& box);
// An open dialog (existing files only) or, with save set, a save dialog.
std::unique_ptr<QFileDialog> CreateFileDialog(QWidget* parent, const QString& caption,
                                              const QString& dir, const QString& qtFilter,
                                              bool save, const QString& defaultSuffix = {});
