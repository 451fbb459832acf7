/*
 * Puts text from several sources into the editor: a moment, a character, a file's text or a file's
 * URI. The constructor hooks the steps onto actions that already exist, and each step ends in
 * InsertText, the one place that touches the editor's cursor. The file commands first ask for a
 * name, and an empty name ends them. InsertFile can also leave by an exception, EAbort when the
 * user declines and ELumkoError when the file is refused, so a handler is needed above it.
 */
#include "editor/InsertCommands.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCursor>

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Insertion.h"
#include "core/Lifecycle.h"
#include "core/Notebook.h"
#include "core/uUtils.h"
#include "editor/CharsForm.h"
#include "editor/DateTimeForm.h"
#include "editor/EditorAdapter.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"

TInsertCommands::TInsertCommands(TWorkbench& workbench) : W(workbench) {
    CreateActions();
}

// The tables hand their text to this object through a callback, so they must not outlive it. A
// QPointer reads null once its form is gone, so a table that the window, its parent, has already
// destroyed is not deleted twice.
TInsertCommands::~TInsertCommands() {
    for (const QPointer<TCharsForm>& form : FCharForms)
        delete form.data();
}

void TInsertCommands::CreateActions() {
    // The editor commands made them, in their menus and with their keys.
    const auto bring = [this](const char* name, std::function<void()> step) {
        TAction* action = W.Action(QString::fromLatin1(name));
        action->OnExecute = std::move(step);
        action->setVisible(true);
    };
    bring("EditorDateTime", [this] { InsertDateTime(); });
    bring("EditorChar", [this] { ShowCharTable(); });
    bring("EditorFileAtCursor", [this] {
        const QString name = AskFile();
        if (!name.isEmpty())
            InsertFile(name);
    });
    bring("EditorLinkToFile", [this] {
        const QString name = AskFile();
        if (!name.isEmpty())
            InsertLink(name);
    });
}

void TInsertCommands::InsertText(const QString& text) {
    TLumkoEditor& re = W.EditorWidget();
    // Needed here because a character table is modeless: the editor may have become read-only
    // since the table was opened.
    if (re.isReadOnly())
        return;
    QTextCursor cursor = re.textCursor();
    cursor.insertText(text);
    re.setTextCursor(cursor);
}

void TInsertCommands::InsertDateTime() {
    TDateTimeForm form(W.Window(), W.Notebook().Now(), W.Notebook().FormatSettings);
    if (form.exec() == QDialog::Accepted)
        InsertText(form.SelectedText());
}

void TInsertCommands::ShowCharTable() {
    auto* form = new TCharsForm(W.Window(), W.Notebook().CodePage,
                                [this](const QString& text) { InsertText(text); });
    FCharForms.emplace_back(form);
    form->show();
    form->raise();
    form->activateWindow();
}

QString TInsertCommands::AskFile() {
    // The text files come first, so they are the filter chosen at start.
    const QString filter = QString::fromStdString(FilterToQt(BuildFilter({"txt", "*", "xml"})));
    return W.Questions().OpenFileName(W.Window(), QStringLiteral("Open"), QString(), filter);
}

static QString Message(const std::string& utf8) {
    return QString::fromStdString(CutMessage(utf8));
}

void TInsertCommands::InsertFile(const QString& fileName) {
    if (W.EditorWidget().isReadOnly())
        return;
    const std::string path = QFile::encodeName(fileName).toStdString();
    const std::string shown = ShownPath(fileName.toStdString());
    // Throws instead of returning an answer, so a No to either question leaves InsertFile before
    // the editor's text is touched.
    const auto agree = [&](const std::string& question) {
        if (W.Questions().MessageBox(W.Window(), QString::fromLatin1(AppTitle), Message(question),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
            throw EAbort();
    };
    const QFileInfo info(fileName);
    // Refused and asked before the read: a huge file is not read in vain, and one that
    // memory cannot hold would end the program with the notebook unsaved.
    if (info.isFile()) {
        const auto size = static_cast<uint64_t>(info.size());
        const std::string refusal = InsertSizeRefusal(shown, size, AvailableMemory());
        if (!refusal.empty())
            throw ELumkoError(CutMessage(refusal));
        // The size in the question is in whole units of 2^20 bytes, rounded down: 5,500,000 >> 20
        // gives 5.
        if (size > MaxPlainInsertSize)
            agree(FormatStr("The file \"%s\" is %lld MB large. Insert all of it as text?",
                            shown.c_str(), static_cast<long long>(size >> 20)));
    }
    const std::string bytes = ReadWholeFile(path);
    if (InsertConcern(bytes) == TInsertConcern::NotText)
        agree(FormatStr("The file \"%s\" does not look like text: it holds NUL bytes. Insert it "
                        "anyway?",
                        shown.c_str()));
    InsertText(QString::fromStdString(ImportTextImage(bytes, W.Notebook().CodePage).Shown));
}

void TInsertCommands::InsertLink(const QString& fileName) {
    // A relative name is made absolute first, so that the link does not depend on the program's
    // current folder.
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    InsertText(QString::fromStdString(FileUri(QFile::encodeName(absolute).toStdString())));
}
