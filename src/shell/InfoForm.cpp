/*
 * Shows the facts of a notebook and its file on five pages and writes edited meta data back into
 * the header. ShowInfo runs the dialog modally: the constructor reads the file's facts and builds
 * the first page, and EnsurePage builds and fills another when it is first shown, so that page's
 * fields are null before then. OkBtnClick encodes the edited values, switches the encoding if
 * another was chosen, then stores the values and closes. InfoChanged collects the edits on the way
 * and, together with OK, decides what ShowInfo returns.
 */
#include "shell/InfoForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/Notebook.h"
#include "core/NotebookInfo.h"
#include "core/uSection.h"
#include "core/uUtils.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/Icons.h"
#include "shell/ShownText.h"

// Stands in for a path, size or time that is not known, such as those of a notebook that was never
// given a file name.
static const QString NotAvailable = QStringLiteral("(not available)");
// Limit in characters for the single-line boxes of the Document page. FillDocument raises it for a
// box whose stored value is already longer.
static constexpr int MetaLength = 50;
static constexpr const char* MsgLossyValue =
    "The value \"%s\" contains characters that the notebook's code page cannot hold.";

// The pair "\r\n" goes first so that it gives one blank: "a\r\nb" becomes "a b", where replacing
// the two characters separately would leave two blanks. The separators U+2029 and U+2028 count as
// line breaks too.
static QString OneLine(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(u'\r', u' ')
        .replace(u'\n', u' ')
        .replace(QChar(QChar::ParagraphSeparator), u' ')
        .replace(QChar(QChar::LineSeparator), u' ');
}

// Modifiers are not looked at, so Shift+Enter starts no new line either. An ignored key event
// travels on to the parent widgets, which is how it reaches the dialog.
void TInfoMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The dialog presses its default button.
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Takes both pasted and dropped content, and only its plain text, so formatting is lost. Text set
// by the program does not pass through here, so a stored description may still show several lines.
void TInfoMemo::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText())
        textCursor().insertText(OneLine(source->text()));
}

// Call it before the boxes are filled: QLineEdit cuts a text that is longer than a newly set
// limit. Only direct children are reached, so boxes in a nested group keep their own limit.
void SetEditsMaxLength(QWidget* group, int n) {
    for (QLineEdit* edit : group->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        edit->setMaxLength(n);
}

// A read-only field that looks like a label: no frame, the dialog's colour.
static QLineEdit* InfoField(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFrame(false);
    QPalette p = e->palette();
    // Base is the background an edit box paints and Window is the dialog's, so the field blends in
    // while its text can still be selected and copied.
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
    return e;
}

static QLineEdit* EditField(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The file's facts must be in place before the first page is built, because FillBasic reads them.
// changeEncoding may be empty; the encoding box is then disabled.
TInfoForm::TInfoForm(TNotebook& notebook, QWidget* parent,
                     std::function<void(TCodePage)> changeEncoding)
    : QDialog(parent), Notebook(notebook), FChangeEncoding(std::move(changeEncoding)) {
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle(QStringLiteral("Information"));
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    // A page's controls are made when it is first shown: a dialog that opens on one page
    // need not lay out and polish five.
    for (const char* title : {"Basic", "Document", "Crypt", "Statistic", "Section"}) {
        // addTab makes the tab widget the owner of the page. The layout is set here because the
        // Build methods cast page->layout() to QVBoxLayout and add to it.
        auto* page = new QWidget;
        new QVBoxLayout(page);
        PageControl->addTab(page, QString::fromLatin1(title));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new TColorBtn(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->SetKind(cbkOk);
    // OK closes only once the values are written.
    OkBtn->SetModalResult(mrNone);
    // OkBtnClick throws when a value does not fit the encoding, so the click goes through Dispatch
    // instead of calling it directly.
    connect(OkBtn, &QPushButton::clicked, this, [this] { Dispatch([this] { OkBtnClick(); }); });
    CancelBtn = new TColorBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(cbkCancel);
    for (TColorBtn* b : {OkBtn, CancelBtn}) {
        b->setMinimumSize(75, 24);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    resize(420, 440);


    // An unnamed notebook has no file to ask, so FFacts stays empty and FillBasic stops before the
    // file fields.
    const std::string& fileName = Notebook.FileName;
    if (!IsUnnamed(fileName))
        FFacts = ReadFileFacts(fileName);
    PageControl->setCurrentIndex(0);
    // Adding the first tab already made it current, before the signal was connected, so nothing
    // would announce page 0; it has to be built by a direct call.
    EnsurePage(0);
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) { EnsurePage(i); });
}

// Header values and node texts are bytes in the notebook's code page. The page is read at each
// call, so the result follows the encoding the notebook has at that moment.
QString TInfoForm::FromBytes(std::string_view bytes) const {
    return QString::fromStdU16String(DecodeToUtf16(bytes, Notebook.CodePage));
}

// Builds each page at most once, since a second run would add its controls again. The range check
// also drops the -1 that QTabWidget reports when no tab is current, and it leaves 4 as the only
// index for the default branch.
void TInfoForm::EnsurePage(int index) {
    if (index < 0 || index >= PageCount || FBuilt[index])
        return;
    FBuilt[index] = true;
    switch (index) {
    case 0:
        BuildBasic();
        break;
    case 1:
        BuildDocument();
        break;
    case 2:
        BuildCrypt();
        break;
    case 3:
        BuildStatistic();
        break;
    default:
        BuildSection();
        break;
    }
}

void TInfoForm::BuildBasic() {
    // Basic.
    QWidget* basic = PageControl->widget(0);
    auto* basicLayout = static_cast<QVBoxLayout*>(basic->layout());
    auto* system = new QGroupBox(QStringLiteral(" System Info "), basic);
    auto* sys = new QFormLayout(system);
    FileIcon = new QLabel(system);
    FileIcon->setObjectName(QStringLiteral("FileIcon"));
    // The side is given in logical pixels: at a device pixel ratio of 2 the drawing is rendered 64
    // by 64 and still takes up 32 by 32 on the dialog.
    FileIcon->setPixmap(SvgPixmap(QStringLiteral(":/icons/file-info.svg"), 32, devicePixelRatioF()));
    FileNameEdit = InfoField(system, "FileNameEdit");
    sys->addRow(FileIcon, FileNameEdit);
    PathEdit = InfoField(system, "PathEdit");
    sys->addRow(QStringLiteral("Path"), PathEdit);
    SizeEdit = InfoField(system, "SizeEdit");
    sys->addRow(QStringLiteral("Size"), SizeEdit);
    CreationTimeEdit = InfoField(system, "CreationTimeEdit");
    sys->addRow(QStringLiteral("Created"), CreationTimeEdit);
    LastWriteTimeEdit = InfoField(system, "LastWriteTimeEdit");
    sys->addRow(QStringLiteral("Changed"), LastWriteTimeEdit);
    LastAccessTimeEdit = InfoField(system, "LastAccessTimeEdit");
    sys->addRow(QStringLiteral("Opened"), LastAccessTimeEdit);
    AttrEdit = InfoField(system, "AttrEdit");
    sys->addRow(QStringLiteral("Attributes"), AttrEdit);
    basicLayout->addWidget(system);
    auto* builtIn = new QGroupBox(QStringLiteral(" Build-in Info "), basic);
    auto* bi = new QFormLayout(builtIn);
    crEdit = InfoField(builtIn, "crEdit");
    bi->addRow(QStringLiteral("File created"), crEdit);
    mdEdit = InfoField(builtIn, "mdEdit");
    bi->addRow(QStringLiteral("File changed"), mdEdit);
    EncodingBox = new QComboBox(builtIn);
    EncodingBox->setObjectName(QStringLiteral("EncodingBox"));
    const std::pair<const char*, TCodePage> encodings[] = {
        {"UTF-8 (every language)", TCodePage::Utf8},
        {"Windows-1251 (Cyrillic)", TCodePage::Win1251},
        {"Windows-1252 (Western)", TCodePage::Win1252},
        {"DOS 866 (Cyrillic)", TCodePage::Dos866},
    };
    // The code page number travels as item data. FillBasic finds the item by it and OkBtnClick
    // casts it back, so texts and order can change freely, but an item without its number would
    // break both.
    for (const auto& [text, cp] : encodings)
        EncodingBox->addItem(QString::fromUtf8(text), static_cast<int>(cp));
    // Without a callback the user must not be able to pick another encoding, since OkBtnClick
    // would then call an empty std::function, which throws.
    EncodingBox->setEnabled(static_cast<bool>(FChangeEncoding));
    bi->addRow(QStringLiteral("Encoding"), EncodingBox);
    basicLayout->addWidget(builtIn);
    basicLayout->addStretch(1);

    // Filling comes last, as it writes to the fields created above.
    FillBasic();
}

// The fields are filled before the change signals are connected, so the program's own texts do not
// set InfoChanged.
void TInfoForm::BuildDocument() {
    // Document.
    QWidget* document = PageControl->widget(1);
    auto* docLayout = static_cast<QVBoxLayout*>(document->layout());
    MetaGroup = new QGroupBox(QStringLiteral(" Meta data "), document);
    MetaGroup->setObjectName(QStringLiteral("MetaGroup"));
    auto* meta = new QFormLayout(MetaGroup);
    NameEdit = EditField(MetaGroup, "NameEdit");
    meta->addRow(QStringLiteral("Name"), NameEdit);
    AuthEdit = EditField(MetaGroup, "AuthEdit");
    meta->addRow(QStringLiteral("Author"), AuthEdit);
    LocEdit = EditField(MetaGroup, "LocEdit");
    meta->addRow(QStringLiteral("Location"), LocEdit);
    DescMemo = new TInfoMemo(MetaGroup);
    DescMemo->setObjectName(QStringLiteral("DescMemo"));
    // Room for three lines plus 10 pixels: a line spacing of 17 gives 17 * 3 + 10 = 61.
    DescMemo->setFixedHeight(DescMemo->fontMetrics().lineSpacing() * 3 + 10);
    // Tab moves to the next field instead of putting a tab character into the description.
    DescMemo->setTabChangesFocus(true);
    meta->addRow(QStringLiteral("Description"), DescMemo);
    KwordsEdit = EditField(MetaGroup, "KwordsEdit");
    meta->addRow(QStringLiteral("Key Words"), KwordsEdit);
    docLayout->addWidget(MetaGroup);
    XmlGroup = new QGroupBox(QStringLiteral(" <XML> declaration "), document);
    XmlGroup->setObjectName(QStringLiteral("XmlGroup"));
    auto* xml = new QFormLayout(XmlGroup);
    XMLEncodingComboBox = new QComboBox(XmlGroup);
    XMLEncodingComboBox->setObjectName(QStringLiteral("XMLEncodingComboBox"));
    XMLEncodingComboBox->addItems({QStringLiteral("WINDOWS-1251"), QStringLiteral("WINDOWS-1252"),
                                   QStringLiteral("ISO-8859-1"), QStringLiteral("UTF-8"),
                                   QStringLiteral("UTF-16")});
    // Adding items to an empty combo box selects the first one; -1 takes that back, so no encoding
    // is shown as chosen.
    XMLEncodingComboBox->setCurrentIndex(-1);
    xml->addRow(QStringLiteral("Encoding"), XMLEncodingComboBox);
    XVerEdit = EditField(XmlGroup, "XVerEdit");
    xml->addRow(QStringLiteral("Version"), XVerEdit);
    StandaloneCheck = new QCheckBox(QStringLiteral("standalone"), XmlGroup);
    StandaloneCheck->setObjectName(QStringLiteral("StandaloneCheck"));
    xml->addRow(QString(), StandaloneCheck);
    docLayout->addWidget(XmlGroup);
    docLayout->addStretch(1);

    FillDocument();
    // AnyInfoChange: only what the user types counts, not what the program filled in.
    for (QLineEdit* e : {NameEdit, AuthEdit, LocEdit, KwordsEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { InfoChanged = true; });
    // Undoing back to the filled-in text reports false, and the "or" keeps InfoChanged true even
    // then. Whether the description is written depends on the document's own flag, which
    // OkBtnClick reads.
    connect(DescMemo->document(), &QTextDocument::modificationChanged, this,
            [this](bool changed) { InfoChanged = InfoChanged || changed; });
}

void TInfoForm::BuildCrypt() {
    // Crypt: nothing stores or checks a password, so none is offered.
    QWidget* crypt = PageControl->widget(2);
    auto* cryptLayout = static_cast<QVBoxLayout*>(crypt->layout());
    auto* pass = new QGroupBox(QStringLiteral(" Password for openning file "), crypt);
    auto* pl = new QFormLayout(pass);
    PassEdit1 = EditField(pass, "PassEdit1");
    PassEdit2 = EditField(pass, "PassEdit2");
    // Both boxes stay disabled, and OkBtnClick does not read them.
    for (QLineEdit* e : {PassEdit1, PassEdit2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setEnabled(false);
    }
    pl->addRow(QStringLiteral("Password"), PassEdit1);
    pl->addRow(QStringLiteral("Confirm"), PassEdit2);
    PassNote = new QLabel(QStringLiteral("Passwords for opening files are not supported: a "
                                         "notebook is saved without protection."),
                          pass);
    PassNote->setObjectName(QStringLiteral("PassNote"));
    PassNote->setWordWrap(true);
    pl->addRow(PassNote);
    cryptLayout->addWidget(pass);
    cryptLayout->addStretch(1);

}

void TInfoForm::BuildStatistic() {
    // Statistic.
    QWidget* statistic = PageControl->widget(3);
    auto* stLayout = static_cast<QVBoxLayout*>(statistic->layout());
    auto* st = new QFormLayout;
    Edit1 = InfoField(statistic, "Edit1");
    st->addRow(QStringLiteral("File"), Edit1);
    Edit2 = InfoField(statistic, "Edit2");
    st->addRow(QStringLiteral("Size"), Edit2);
    Edit3 = InfoField(statistic, "Edit3");
    st->addRow(QStringLiteral("Max level"), Edit3);
    Edit4 = InfoField(statistic, "Edit4");
    st->addRow(QStringLiteral("Count"), Edit4);
    stLayout->addLayout(st);
    RichEdit = new QPlainTextEdit(statistic);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    RichEdit->setReadOnly(true);
    // Each line of the level list stays on one row and scrolls sideways instead of wrapping.
    RichEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stLayout->addWidget(RichEdit, 1);

    FillStatistic();
}

void TInfoForm::BuildSection() {
    // Section.
    QWidget* section = PageControl->widget(4);
    auto* seLayout = static_cast<QVBoxLayout*>(section->layout());
    auto* se = new QFormLayout;
    Edit5 = InfoField(section, "Edit5");
    se->addRow(QStringLiteral("Name/No."), Edit5);
    Edit6 = InfoField(section, "Edit6");
    se->addRow(QStringLiteral("Text length"), Edit6);
    Edit7 = InfoField(section, "Edit7");
    se->addRow(QStringLiteral("Subitems count"), Edit7);
    seLayout->addLayout(se);
    seLayout->addStretch(1);

    // Fills the fields once, from the node selected when this page is first shown.
    FillSection();
}

// The placeholders go in first, so the early return for a notebook without file facts leaves them
// standing. File name and attributes are not in that list and stay blank in this case.
void TInfoForm::FillBasic() {
    for (QLineEdit* e : {PathEdit, SizeEdit, CreationTimeEdit, LastWriteTimeEdit, LastAccessTimeEdit})
        e->setText(NotAvailable);
    const TInfoList& info = Notebook.InfoList;
    auto stamp = [&](const char* key) {
        const std::string v = info.Value(key);
        return v.empty() ? NotAvailable : FromBytes(v);
    };
    EncodingBox->setCurrentIndex(EncodingBox->findData(static_cast<int>(Notebook.CodePage)));
    crEdit->setText(stamp("flCreate"));
    mdEdit->setText(stamp("flWrite"));
    if (!FFacts)
        return;
    const QLocale locale;
    // FileName holds the bytes of a file-system name, so it is decoded with decodeName and not
    // with the notebook's code page as FromBytes would do.
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(Notebook.FileName)));
    FileNameEdit->setText(file.fileName());
    PathEdit->setText(file.absolutePath() + u'/');
    // A file of 1536 bytes shows 1536 / 1024 = 1.50 KBytes, with the decimal sign of the user's
    // locale.
    SizeEdit->setText(locale.toString(static_cast<double>(FFacts->Size) / 1024.0, 'f', 2) +
                      QStringLiteral(" KBytes"));
    // Two cases end in the placeholder: the file system gave no such time, or the conversion to a
    // date gave no result. Dates are written in the notebook's own format settings, not in the
    // QLocale used for the size.
    auto time = [&](QLineEdit* e, const auto& t) {
        const std::optional<TDateTime> dt = t ? FileTimeToDateTime(*t) : std::nullopt;
        e->setText(dt ? QString::fromStdString(DateTimeToStr(*dt, Notebook.FormatSettings))
                      : NotAvailable);
    };
    time(CreationTimeEdit, FFacts->Created);
    time(LastWriteTimeEdit, FFacts->Written);
    time(LastAccessTimeEdit, FFacts->Accessed);
    AttrEdit->setText(QString::fromStdString(AttributeLetters(*FFacts)));
}

// The limits are set first; fill then raises them box by box where a stored value needs more room.
void TInfoForm::FillDocument() {
    SetEditsMaxLength(MetaGroup, MetaLength);
    SetEditsMaxLength(XmlGroup, MetaLength);
    const TInfoList& info = Notebook.InfoList;
    // A value longer than the box is shown whole; only what the user edits is limited.
    auto fill = [&](QLineEdit* e, const char* key) {
        const QString v = FromBytes(info.Value(key));
        // A stored author of 80 characters raises the limit of that box from 50 to 80. Without
        // this setText would cut the value to 50, and one small edit would then save the shortened
        // text.
        if (v.size() > e->maxLength())
            e->setMaxLength(static_cast<int>(v.size()));
        // setText also clears the box's isModified flag, which OkBtnClick relies on to tell the
        // user's edits from filled-in values.
        e->setText(v);
    };
    fill(NameEdit, "Name");
    fill(AuthEdit, "Author");
    fill(LocEdit, "Addr");
    DescMemo->setPlainText(FromBytes(info.Value("Descript")));
    // OkBtnClick writes the description only when this flag is set, so it must be clear once the
    // stored text is in.
    DescMemo->document()->setModified(false);
    fill(KwordsEdit, "KeyWords");
    XVerEdit->setText(QStringLiteral("1.0"));
}

void TInfoForm::FillStatistic() {
    // A walk over the whole tree: done when the figures are first looked at, so that a large
    // notebook's dialog opens at once.
    const TNotebookStats stats = NotebookStats(Notebook.InfoList, Notebook.Tree());
    QString quoted = QFile::decodeName(QByteArray::fromStdString(Notebook.FileName));
    // The name is put in quotes and quotes inside it are doubled: a"b is shown as "a""b".
    Edit1->setText(u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"');
    Edit2->setText(QLocale().toString(static_cast<qlonglong>(stats.EstimatedSize)) +
                   QStringLiteral(" bytes"));
    Edit3->setText(QString::number(stats.MaxLevel));
    Edit4->setText(QString::number(stats.Count));
    QString levels = QString::fromStdString(LevelCountsText(stats));
    // Drops the final line break; chop leaves an empty text as it is.
    levels.chop(1); // no empty line after the last level
    RichEdit->setPlainText(levels);
    RichEdit->moveCursor(QTextCursor::Start);
}

// With no node selected the three fields stay empty.
void TInfoForm::FillSection() {
    if (const TTreeNode* node = Notebook.Tree().Selected()) {
        Edit5->setText(QStringLiteral("\"%1\" / %2")
                           .arg(CutShown(FromBytes(node->Text())))
                           .arg(Notebook.Tree().AbsoluteIndex(node)));
        // A node without data counts as 0 bytes.
        const size_t size = node->Data() ? node->Data()->Content.size() : 0;
        Edit6->setText(QStringLiteral("%1 bytes").arg(static_cast<qulonglong>(size)));
        Edit7->setText(QString::number(node->Count()));
    }
}

// Works in two phases so that a refused value changes nothing: first all edited values are
// encoded, which may throw, and only then are the encoding and the header touched. An exception
// also skips accept(), so the dialog is not closed.
void TInfoForm::OkBtnClick() {
    const TCodePage encoding =
        EncodingBox ? static_cast<TCodePage>(EncodingBox->currentData().toInt()) : Notebook.CodePage;
    // A page never shown holds no edits.
    if (!FBuilt[1]) {
        // The fields of the Document page are still null here, so this path must return before
        // they are read. Only the encoding can have changed.
        if (encoding != Notebook.CodePage) {
            FChangeEncoding(encoding);
            // Makes ShowInfo return true for a change of encoding alone, without any edited meta
            // data.
            InfoChanged = true;
        }
        accept();
        return;
    }
    // Only the fields the user edited are written: a value the dialog could not show as it
    // is (longer than a box, on several lines) stays as it was.
    struct TField {
        const char* Key;
        bool Edited;
        QString Text;
    };
    // Example: if only the author was typed in, only "Author" is written, and a stored description
    // with line breaks keeps them.
    const TField fields[] = {
        {"Name", NameEdit->isModified(), NameEdit->text()},
        {"Author", AuthEdit->isModified(), AuthEdit->text()},
        {"Addr", LocEdit->isModified(), LocEdit->text()},
        {"Descript", DescMemo->document()->isModified(), DescMemo->toPlainText()},
        {"KeyWords", KwordsEdit->isModified(), KwordsEdit->text()},
    };
    std::vector<std::pair<const char*, std::string>> values;
    for (const TField& f : fields) {
        if (!f.Edited)
            continue;
        // The description can still hold line breaks that came with the stored value, since
        // filling the memo does not pass through its paste filter. Once the user edits it, they
        // are turned into blanks here.
        const QString text = OneLine(f.Text);
        // In the encoding the notebook is about to have.
        TEncoded encoded = EncodeUtf16(text.toStdU16String(), encoding);
        // For example, a name in Cyrillic letters is refused when Windows-1252 is chosen, because
        // that code page has none. The message shows the value cut by CutShown with a limit of 60.
        if (!encoded.Ok())
            throw ELumkoError(FormatStr(MsgLossyValue, CutShown(text, 60).toStdString().c_str()));
        values.emplace_back(f.Key, std::move(encoded.Bytes));
    }
    // The switch comes before the values are stored: they are already encoded for the new code
    // page, while the header is still in the old one until this call.
    if (encoding != Notebook.CodePage) {
        FChangeEncoding(encoding);
        InfoChanged = true;
    }
    for (const auto& [key, value] : values)
        Notebook.InfoList.SetValue(key, value);
    accept();
}

// Both tests are needed: InfoChanged may be set although the user cancelled, and OK may be pressed
// with nothing edited. The form lives on the stack, so its fields are gone once this returns.
bool ShowInfo(TNotebook& notebook, QWidget* parent,
              std::function<void(TCodePage)> changeEncoding) {
    TInfoForm form(notebook, parent, std::move(changeEncoding));
    return form.exec() == QDialog::Accepted && form.InfoChanged;
}
