// The editor keeps the documents of the sections shown last: a section shown again looks
// exactly as it was left, and nothing kept outlives the text it was built from.
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>

#include "FormFixture.h"

namespace {

struct TKeptDocumentsTest : TFormFixture {
    // Sections A (200 numbered lines), B ("beta"), C ("gamma"), opened from a file.
    void OpenSample() {
        TNotebook nb;
        nb.AddMode = 0;
        std::string lines;
        for (int i = 0; i < 200; ++i)
            lines += "line " + std::to_string(i) + "\r\n";
        nb.Tree().AddRoot("A")->Data()->Content = lines;
        nb.Tree().AddRoot("B")->Data()->Content = "beta";
        nb.Tree().AddRoot("C")->Data()->Content = "gamma";
        nb.SaveNotebook(StdPath("kept.nib"));
        Form->OpenFile(Path("kept.nib"));
        Idle();
        A = Tree().Root(0);
        B = Tree().Root(1);
        C = Tree().Root(2);
    }
    void Show(TTreeNode* node) {
        Form->SelectSection(node);
        Idle();
    }
    QString Decoded(TTreeNode* node) const {
        return QString::fromStdString(node->Data()->Content).replace("\r\n", "\n");
    }
    TTreeNode* A = nullptr;
    TTreeNode* B = nullptr;
    TTreeNode* C = nullptr;
};

TEST_F(TKeptDocumentsTest, ASectionShownAgainHasItsTextCaretSelectionAndScroll) {
    OpenSample();
    Show(A);
    QTextDocument* kept = Form->RE->document();
    Form->Editor().ScrollLines(50);
    Form->Editor().SetSelection(640, 700);
    const int top = Form->Editor().FirstVisibleLine();
    ASSERT_GT(top, 0);
    Show(B);
    EXPECT_EQ(EditorText(), "beta");
    Show(A);
    EXPECT_EQ(Form->RE->document(), kept);
    EXPECT_EQ(EditorText(), Decoded(A));
    int32_t start = 0, end = 0;
    Form->Editor().GetSelection(start, end);
    EXPECT_EQ(start, 640);
    EXPECT_EQ(end, 700);
    EXPECT_EQ(Form->RE->textCursor().position(), 700);
    EXPECT_EQ(Form->Editor().FirstVisibleLine(), top);
    // Showing a section again is no edit.
    EXPECT_FALSE(Form->Editor().GetModified());
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_FALSE(Form->RE->CanUndo());
}

TEST_F(TKeptDocumentsTest, AnEditIsThereWhenTheSectionIsShownAgainWithItsUndo) {
    OpenSample();
    Show(B);
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_End, Qt::ControlModifier);
    Type(QStringLiteral("X"));
    Show(C);
    EXPECT_EQ(B->Data()->Content, "betaX");
    // C's document has no undo steps of B's.
    EXPECT_FALSE(Form->RE->CanUndo());
    Show(B);
    EXPECT_EQ(EditorText(), "betaX");
    EXPECT_FALSE(Form->Editor().GetModified());
    ASSERT_TRUE(Form->RE->CanUndo());
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), "beta");
    EXPECT_TRUE(Notebook().Modified());
    Show(C);
    EXPECT_EQ(B->Data()->Content, "beta");
    Show(B);
    EXPECT_EQ(EditorText(), "beta");
}

// Other code may store a section's text, or change what its bytes mean, while its document is
// kept: the section then shows what it holds now.
TEST_F(TKeptDocumentsTest, ASectionChangedBehindTheEditorIsShownAsItIsNow) {
    struct TCase {
        const char* Name;
        std::function<void(TKeptDocumentsTest&)> Change;
        QString Shown;
    };
    const std::vector<TCase> cases = {
        {"content replaced",
         [](TKeptDocumentsTest& t) { t.B->Data()->Content = "replaced"; }, "replaced"},
        {"same length", [](TKeptDocumentsTest& t) { t.B->Data()->Content = "BETA"; }, "BETA"},
        {"emptied", [](TKeptDocumentsTest& t) { t.B->Data()->Content.clear(); }, ""},
        {"code page", [](TKeptDocumentsTest& t) {
             t.B->Data()->Content = "\xE1\xE5\xF2\xE0";
             t.Show(t.B);
             t.Show(t.C);
             t.Notebook().CodePage = TCodePage::Win1252;
         }, QString::fromUtf8("\xC3\xA1\xC3\xA5\xC3\xB2\xC3\xA0")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Notebook().CodePage = TCodePage::Win1251;
        OpenSample();
        Show(B);
        Show(C);
        c.Change(*this);
        Show(B);
        EXPECT_EQ(EditorText(), c.Shown);
        EXPECT_FALSE(Form->Editor().GetModified());
    }
}

// An edit undone in the editor after the section's text was stored, then the text stored
// again: the document and Content agree once more, or the document is not used.
TEST_F(TKeptDocumentsTest, AKeptDocumentEditedLaterIsNotTakenForItsOldBytes) {
    OpenSample();
    Show(B);
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_End, Qt::ControlModifier);
    Type(QStringLiteral("1"));
    Show(C);
    Show(B);
    Type(QStringLiteral("2"));
    // Core code puts back what the section held when its document was last stored.
    B->Data()->Content = "beta1";
    Notebook().Tree().Select(C);
    Idle();
    // Leaving stores the editor's text, which is the newer one.
    EXPECT_EQ(B->Data()->Content, "beta12");
    B->Data()->Content = "beta1";
    Show(B);
    EXPECT_EQ(EditorText(), "beta1");
}

TEST_F(TKeptDocumentsTest, AnotherNotebookOrADeletedSectionLeavesNothingKept) {
    OpenSample();
    Show(B);
    QPointer<QTextDocument> b = Form->RE->document();
    Show(C);
    QPointer<QTextDocument> c = Form->RE->document();
    Show(A);
    EXPECT_EQ(Form->Editor().KeptCount(), 3u);

    Tree().Delete(B);
    Idle();
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(Form->Editor().KeptCount(), 2u);

    // The new notebook's sections start afresh, also where one has the old one's text.
    Notebook().SetModified(false);
    OpenSample();
    EXPECT_TRUE(c.isNull());
    EXPECT_EQ(Form->Editor().KeptCount(), 1u);
    Show(C);
    EXPECT_EQ(EditorText(), "gamma");
    EXPECT_FALSE(Form->RE->CanUndo());
}

TEST_F(TKeptDocumentsTest, NoMoreThanTheLimitIsKeptAndTheOldestGoFirst) {
    TTreeNode* first = Tree().GetFirstNode();
    std::vector<TTreeNode*> nodes{first};
    for (size_t i = 1; i < TEditorAdapter::KeptMax + 4; ++i)
        nodes.push_back(Tree().AddRoot("S" + std::to_string(i)));
    std::vector<QPointer<QTextDocument>> docs;
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->Data()->Content = "text " + std::to_string(i);
        Show(nodes[i]);
        docs.emplace_back(Form->RE->document());
        EXPECT_LE(Form->Editor().KeptCount(), TEditorAdapter::KeptMax);
    }
    EXPECT_EQ(Form->Editor().KeptCount(), TEditorAdapter::KeptMax);
    // The sections shown last keep their documents; those of the ones shown longest ago are
    // gone.
    const size_t firstKept = nodes.size() - TEditorAdapter::KeptMax;
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(docs[i].isNull(), i < firstKept) << "section " << i;
    // Showing one again makes it the newest: the oldest kept one goes next, not it.
    Show(nodes[firstKept]);
    EXPECT_EQ(Form->RE->document(), docs[firstKept].data());
    Show(nodes[0]);
    EXPECT_FALSE(docs[firstKept].isNull());
    EXPECT_TRUE(docs[firstKept + 1].isNull());
    // Every section still shows its own text.
    for (size_t i = 0; i < nodes.size(); ++i) {
        Show(nodes[i]);
        EXPECT_EQ(EditorText(), QString::fromStdString("text " + std::to_string(i)));
    }
}

} // namespace

namespace {

// A section of one line too long to lay out quickly goes into view without being laid out
// first: once shown, it is measured as usual.
TEST_F(TKeptDocumentsTest, ALongLineIsMeasuredOnceShownAndAgainWhenShownAgain) {
    OpenSample();
    std::string line;
    while (line.size() < 3 * TLumkoEditor::LongBlock)
        line += "word ";
    B->Data()->Content = line;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Show(B);
        EXPECT_EQ(EditorText(), QString::fromStdString(line));
        EXPECT_EQ(Form->RE->document()->firstBlock().layout()->lineCount(), 1);
        // The whole line is in the horizontal range and the caret where it was left.
        EXPECT_GT(Form->RE->horizontalScrollBar()->maximum(), 10 * Form->RE->width());
        if (pass == 0)
            Form->Editor().SetSelection(20000, 20000);
        else
            EXPECT_EQ(Form->RE->textCursor().position(), 20000);
        Show(C);
    }
}

} // namespace

namespace {

// The links marked are always the shown section's, at its positions.
TEST_F(TKeptDocumentsTest, LinksAreMarkedInTheSectionShown) {
    OpenSample();
    B->Data()->Content = "see http://b.example/ here";
    C->Data()->Content = "a longer text first, then http://c.example/ and www.d.example";
    const auto marked = [this] {
        Form->RE->viewport()->repaint();
        Idle();
        QStringList out;
        for (const QTextEdit::ExtraSelection& s : Form->RE->extraSelections()) {
            EXPECT_EQ(s.cursor.document(), Form->RE->document());
            out << s.cursor.selectedText();
        }
        return out;
    };
    for (int pass = 0; pass < 2; ++pass) {
        Show(B);
        EXPECT_EQ(marked(), QStringList{"http://b.example/"});
        Show(C);
        EXPECT_EQ(marked(), (QStringList{"http://c.example/", "www.d.example"}));
    }
    // A kept document deleted, and new ones made in its place.
    Tree().Delete(B);
    Idle();
    TTreeNode* d = Tree().AddRoot("D");
    Show(A);
    EXPECT_TRUE(marked().isEmpty());
    d->Data()->Content = "see http://b.example/ here";
    Show(d);
    EXPECT_EQ(marked(), QStringList{"http://b.example/"});
}

} // namespace
