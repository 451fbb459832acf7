/*
 * Lets the user pick a text pattern and inserts it with its place holders filled in. The
 * constructor connects the action and registers the options page; EditorPatternExecute reads the
 * patterns, fills them from one set of Values, shows them in a modal form and inserts the chosen
 * row. The patterns are read anew at each use, so a change in the settings counts from the next
 * command on. Without a settings store the default patterns stand in.
 */
#include "editor/PatternCommands.h"

#include <QFile>
#include <QStringList>
#include <QTextCursor>

#include "core/Insertion.h"
#include "core/Lifecycle.h"
#include "core/Notebook.h"
#include "core/uUtils.h"
#include "editor/EditorAdapter.h"
#include "editor/PatternForm.h"
#include "editor/TemplatesPage.h"
#include "settings/LmkPatterns.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"

static QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The entries of the date and time dialog that the place holders take.
static constexpr size_t DateEntry = 0;
// Values takes both entries by index without asking for the list's length, so DateTimeEntries must
// deliver at least nine, with the time in the ninth place.
static constexpr size_t TimeEntry = 8;

TPatternCommands::TPatternCommands(TWorkbench& workbench) : W(workbench) {
    TAction* pattern = W.Action(QStringLiteral("EditorPattern"));
    pattern->OnExecute = [this] { EditorPatternExecute(); };
    pattern->EnabledWhen = [this] { return !W.EditorWidget().isReadOnly(); };
    W.AddOptionsPage({QStringLiteral("Templates"),
                      [](QWidget* parent, TLmkRegFile* store) -> TOptionsPage* {
                          return new TTemplatesPage(parent, store ? ReadPatterns(*store)
                                                                  : DefaultPatterns());
                      },
                      {}});
}

std::vector<TTextPattern> TPatternCommands::Patterns() const {
    TLmkRegFile* store = W.Settings();
    return store ? ReadPatterns(*store) : DefaultPatterns();
}

// The notebook's name comes from its "Name" info; if that is empty, from the file name without
// folder and extension, so "/home/u/diary.nib" gives "diary"; and for a notebook without a file
// name it is NoName. Section keeps its initial value when no node is selected.
TPatternValues TPatternCommands::Values() const {
    TNotebook& nb = W.Notebook();
    const std::vector<std::string> moments = DateTimeEntries(nb.Now(), nb.FormatSettings);
    TPatternValues v;
    v.Date = moments[DateEntry];
    v.Time = moments[TimeEntry];
    if (const TTreeNode* node = nb.Tree().Selected())
        v.Section = DecodeToUtf8(node->Text(), nb.CodePage);
    const std::string& title = nb.InfoList.Value("Name");
    if (!title.empty())
        v.Notebook = DecodeToUtf8(title, nb.CodePage);
    else if (nb.FileName != NoName)
        v.Notebook = QFile::decodeName(QByteArray::fromStdString(
                                           ChangeFileExt(ExtractFileName(nb.FileName), "")))
                         .toStdString();
    else
        v.Notebook = NoName;
    return v;
}

bool TPatternCommands::OfferTemplatesPage() {
    if (ShowMessageBox(QString::fromLatin1(AppTitle),
                       QStringLiteral("There are no patterns yet. Open the \"Templates\" page "
                                      "of the options to add some?"),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // The options command opens the page it is given.
    TAction* options = W.Action(QStringLiteral("ServiceOptions"));
    options->setData(QStringLiteral("Templates"));
    // Clears the page name when the function is left, even by an exception from Execute; otherwise
    // the next use of the options command would be given Templates too.
    struct TClear {
        TAction* A;
        ~TClear() { A->setData({}); }
    } clear{options};
    options->Execute();
    return !Patterns().empty();
}

void TPatternCommands::EditorPatternExecute() {
    TLumkoEditor& re = W.EditorWidget();
    if (re.isReadOnly())
        return;
    std::vector<TTextPattern> patterns = Patterns();
    if (patterns.empty()) {
        if (!OfferTemplatesPage())
            return;
        patterns = Patterns();
    }
    // Taken once, after the options dialog may have run, so the patterns share one moment and one
    // section name.
    const TPatternValues values = Values();
    QStringList names, texts;
    for (const TTextPattern& p : patterns) {
        names << FromUtf8(p.Name);
        // A settings file edited by hand may end its lines otherwise; the editor takes '\n'.
        QString text = FromUtf8(ExpandPattern(p.Text, values));
        // CR LF goes first: "a\r\nb" becomes "a\nb", while replacing the lone CR first would leave
        // two line ends.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        texts << text;
    }
    TPatternForm form(W.Window(), names, texts);
    if (form.exec() != QDialog::Accepted)
        return;
    const int row = form.SelectedIndex();
    // The form ran its own event loop, so the editor's state is tested again before the edit.
    if (row < 0 || re.isReadOnly())
        return;
    // One edit: undo takes the whole pattern out and gives the selection back.
    QTextCursor cursor = re.textCursor();
    cursor.insertText(texts[row]);
    re.setTextCursor(cursor);
}
