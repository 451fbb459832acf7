// The document lifecycle of the main window: new, open, import, save, Save As, the question
// about unsaved changes, closing, and the File commands.
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Lifecycle.h"
#include "core/NibFormat.h"
#include "core/uSection.h"
#include "core/uUtils.h"
#include "editor/EditorAdapter.h"
#include "navigator/SectionTreeView.h"
#include "settings/LmkOptions.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/Icons.h"
#include "shell/LumkoStatusBar.h"
#include "shell/MessageBox.h"
#include "shell/ShownText.h"
#include "shell/Workbench.h"
#include "shell/uLumko.h"

static std::string ToPath(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

static QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

static QString Message(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

void TLumkoForm::CreateFileActions() {
    TActionList& a = *FActions;
    const auto exit = [this] { FileExitExecute(); };
    a.Add(QStringLiteral("FileNew"), QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N),
          QStringLiteral("New|Create new file"), [this] { FileNewExecute(); })
        ->setIcon(LumkoIcon("document-new", "file-new.svg"));
    a.Add(QStringLiteral("FileOpen"), QStringLiteral("Open..."), QKeySequence(Qt::CTRL | Qt::Key_O),
          QStringLiteral("Open|Open an existing file"), [this] { FileOpenExecute(); })
        ->setIcon(LumkoIcon("document-open", "file-open.svg"));
    a.Add(QStringLiteral("FileSave"), QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
          QStringLiteral("Save|Save current file"), [this] { FileSaveExecute(); })
        ->setIcon(LumkoIcon("document-save", "file-save.svg"));
    a.Add(QStringLiteral("FileSaveAs"), QStringLiteral("Save As..."),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
          QStringLiteral("Save as|Save the active file with a new name"),
          [this] { FileSaveAsExecute(); });
    // Their steps come from the exchange module.
    a.Add(QStringLiteral("FileExport"), QStringLiteral("Export..."),
          QKeySequence(Qt::CTRL | Qt::Key_E),
          QStringLiteral("Export|Save the file in other format"));
    a.Add(QStringLiteral("FileImport"), QStringLiteral("Import..."),
          QKeySequence(Qt::CTRL | Qt::Key_I),
          QStringLiteral("Import|Open file some other formats"));
    a.Add(QStringLiteral("FileExit"), QStringLiteral("Exit"), {},
          QStringLiteral("Exit|Quit the application"), exit);
    a.Add(QStringLiteral("ExitMenu"), QStringLiteral("Exit"), QKeySequence(Qt::ALT | Qt::Key_X),
          QStringLiteral("Exit|Quit the application"), exit);
    a.Add(QStringLiteral("NaviExit"), QStringLiteral("Exit"), {}, {}, exit);
    a.Add(QStringLiteral("EditorExit"), QStringLiteral("Exit"), {}, {}, exit);
}

void TLumkoForm::SetFileName(const std::string& name) {
    Notebook.FileName = name;
    UpdateCaption();
    StatusBar->SetFileName(ShownPathText(name).toUpper());
    // The recent files take note.
    if (FWorkbench)
        FWorkbench->FileNameSet(name);
}

void TLumkoForm::UpdateCaption() {
    setWindowTitle(Message(CaptionText(Notebook.InfoList, Notebook.CodePage)));
}

bool TLumkoForm::QuerySave() {
    // A name typed but not yet confirmed is a change as well.
    TV->CommitEdit();
    if (!Notebook.Modified())
        return false;
    const std::string text =
        FormatStr(MsgQuerySave, ShownPath(ExtractFileName(Notebook.FileName)).c_str());
    switch (ShowMessageBox(QString::fromLatin1(AppTitle), Message(text),
                           MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
        Action(QStringLiteral("FileSave"))->Execute();
        return true;
    case IDNO:
        return false;
    default:
        throw EAbort();
    }
}

TTreeNode* TLumkoForm::NewNotebook() {
    struct TRestoreAddMode {
        TNotebook& N;
        ~TRestoreAddMode() { N.AddMode = 3; }
    } restore{Notebook};
    Notebook.AddMode = 1;
    QuerySave();
    Notebook.ReplaceTree(std::make_unique<TSectionTree>());
    Notebook.InfoList.Clear();
    Notebook.CodePage = Notebook.DefaultCodePage;
    if (RegFile && ReadOptions(*RegFile).NewUtf8) {
        Notebook.CodePage = TCodePage::Utf8;
        Notebook.InfoList.SetValue(CodePageKey, "65001");
    }
    TTreeNode* node = Notebook.Tree().AddRoot(std::string());
    SetFileName(NoName);
    Notebook.SetModified(false);
    Notebook.ClearHistory();
    return node;
}

void TLumkoForm::OpenFile(const QString& fileName) {
    const std::string path = ToPath(fileName);
    if (!FileExists(path))
        throw ELumkoError(FormatStr(MsgCannotOpen, ShownPath(path).c_str()));
    // A notebook is known by its signature, whatever its name says.
    const TOpenKind kind = HasNibSignature(path) ? TOpenKind::Notebook : OpenKindOf(path);
    if (kind == TOpenKind::Notebook) {
        // Read and checked before asking: a file that cannot be read or is not a notebook
        // costs no question and changes nothing.
        TNibFile file = ReadNibFile(path, Notebook.DefaultCodePage);
        // The save may have written this very file, under any of its names: what opens is
        // what it holds now, or the next save would undo that one.
        if (QuerySave())
            file = ReadNibFile(path, Notebook.DefaultCodePage);
        Notebook.LoadParsed(std::move(file));
        Notebook.SetModified(false);
    } else {
        ImportText(fileName);
        // Save writes NIB: only a plain text file loses nothing by that.
        Notebook.SetModified(kind == TOpenKind::Foreign);
    }
    Notebook.ClearHistory();
    SetFileName(path);
}

void TLumkoForm::ImportText(const QString& fileName) {
    const std::string path = ToPath(fileName);
    // The whole file is read before the open notebook is given up.
    const std::string bytes = ReadWholeFile(path);
    TTreeNode* node = NewNotebook();
    // In the new notebook's encoding, which the options choose.
    const TImportedText text = ImportTextImage(bytes, Notebook.CodePage);
    const bool notify = FEditor->ChangeNotify();
    FEditor->SetChangeNotify(false);
    RE->setPlainText(QString::fromStdString(text.Shown));
    FEditor->SetChangeNotify(notify);
    FEditor->SetModified(false);
    node->Data()->Content = text.Content.Bytes;
    if (!text.Content.Ok())
        FLossy[node] = QString::fromStdString(text.Shown);
    Notebook.Tree().SetText(
        node, OutlineName(EncodeUtf8(ExtractFileName(path), Notebook.CodePage).Bytes));
    UpdatePosition();
}

void TLumkoForm::FileNewExecute() {
    NewNotebook();
}

QString TLumkoForm::FileDialogFolder() const {
    if (IsUnnamed(Notebook.FileName))
        return {};
    return QFileInfo(FromPath(Notebook.FileName)).absolutePath();
}

void TLumkoForm::FileOpenExecute() {
    const QString filter = Message(FilterToQt(BuildFilter({"*", "nib", "txt", "xml"})));
    const QString name =
        Questions().OpenFileName(this, QStringLiteral("Open"), FileDialogFolder(), filter);
    if (!name.isEmpty())
        FileOpenAccept(name);
}

void TLumkoForm::FileOpenAccept(const QString& fileName) {
    OpenFile(fileName);
}

void TLumkoForm::FileSaveExecute() {
    if (IsUnnamed(Notebook.FileName)) {
        Action(QStringLiteral("FileSaveAs"))->Execute();
        return;
    }
    const std::string name = SaveNameFor(Notebook.FileName);
    if (!SameFileName(name, Notebook.FileName) && FileExists(name)) {
        // An imported notes.txt would silently replace a notes.nib that is another notebook.
        switch (ShowMessageBox(QString::fromLatin1(AppTitle),
                               Message(FormatStr(MsgReplaceFile, ShownPath(name).c_str())),
                               MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDYES:
            break;
        case IDNO:
            Action(QStringLiteral("FileSaveAs"))->Execute();
            return;
        default:
            throw EAbort();
        }
    }
    if (FWorkbench && !FWorkbench->Saving(name))
        return;
    ConfirmLossySave();
    SetFileName(name);
    Notebook.SaveNotebook(name);
    AfterSave();
    if (FWorkbench)
        FWorkbench->Saved(name);
    Notebook.SetModified(false);
}

void TLumkoForm::FileSaveAsExecute() {
    // Only what Save writes: a notebook.
    const QString filter = Message(FilterToQt(BuildFilter({"nib"})));
    const QString name = Questions().SaveFileName(
        this, QStringLiteral("Save As"), FileDialogFolder(), filter, QStringLiteral("nib"));
    // Cancelling the dialog cancels whatever asked for it (New, Open, closing).
    if (name.isEmpty())
        throw EAbort();
    FileSaveAsAccept(name);
}

void TLumkoForm::FileSaveAsAccept(const QString& fileName) {
    const std::string name = ToPath(fileName);
    if (FWorkbench && !FWorkbench->Saving(name))
        return;
    ConfirmLossySave();
    Notebook.SaveNotebook(name);
    AfterSave();
    SetFileName(name);
    if (FWorkbench)
        FWorkbench->Saved(name);
    Notebook.SetModified(false);
}

TTreeNode* TLumkoForm::FirstLossySection() {
    TTreeNode* current = Notebook.Tree().Selected();
    const bool editorChanged = current && FEditor->GetModified();
    bool editorLossy = false;
    if (editorChanged) {
        FEditor->SaveText();
        editorLossy = FEditor->LastSaveBadCount() > 0;
    }
    if (FLossy.empty() && !editorLossy)
        return nullptr;
    for (TTreeNode* n = Notebook.Tree().GetFirstNode(); n; n = n->GetNext()) {
        // The shown section is saved from the editor when it has changed there.
        const bool lossy = n == current && editorChanged ? editorLossy : FLossy.count(n) > 0;
        if (lossy)
            return n;
    }
    return nullptr;
}

void TLumkoForm::ConfirmLossySave() {
    const TTreeNode* section = FirstLossySection();
    if (!section)
        return;
    const std::string name =
        DecodeToUtf8(CutStoredText(section->Text(), Notebook.CodePage), Notebook.CodePage);
    switch (ShowMessageBox(QString::fromLatin1(AppTitle),
                           Message(FormatStr(MsgLossyText, name.c_str())),
                           MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON1,
                           {QString::fromUtf8(LossyStoreUtf8), QString::fromUtf8(LossyReplace),
                            QStringLiteral("Cancel")})) {
    case IDYES:
        ChangeEncoding(TCodePage::Utf8);
        return;
    case IDNO:
        return;
    default:
        throw EAbort();
    }
}

void TLumkoForm::ChangeEncoding(TCodePage to) {
    if (to == Notebook.CodePage)
        return;
    // What the window holds as Unicode is the text: the stored bytes of those sections have
    // lost what the old page could not hold.
    TNotebook::TUnicodeTexts texts;
    for (const auto& [node, text] : FLossy)
        texts[node] = TEditorAdapter::UnicodeLines(text);
    TTreeNode* current = Notebook.Tree().Selected();
    if (current && FEditor->GetModified())
        texts[current] = FEditor->UnicodeText();
    Notebook.ChangeEncoding(to, texts);
    FLossy.clear();
    FLossyTold = false;
    UpdateCaption();
}

void TLumkoForm::AfterSave() {
    TTreeNode* current = Notebook.Tree().Selected();
    const bool shownLossy = current && (FLossy.count(current) > 0 ||
                                        (FEditor->GetModified() && FEditor->LastSaveBadCount()));
    FLossy.clear();
    // The editor shows what the file now holds, "?" where a character could not be kept.
    if (shownLossy && current->Data()) {
        EditorToSection(*current->Data(), *FEditor);
        SectionToEditor(*current->Data(), *FEditor);
        UpdatePosition();
    }
}

void TLumkoForm::FileExitExecute() {
    close();
}

void TLumkoForm::closeEvent(QCloseEvent* event) {
    // FormCloseQuery: Cancel, a cancelled Save As or a failed save keep the window open, and
    // nothing is shown. It runs as a command, also when the window frame closes the window,
    // so that a file another program asks for is not opened while the question is up.
    bool settled = false;
    Dispatch([&] {
        QuerySave();
        settled = true;
    });
    if (!settled) {
        event->ignore();
        return;
    }
    FClosing = true;
    event->accept();
}
