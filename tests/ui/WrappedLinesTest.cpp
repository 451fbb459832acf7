// Word wrap on long lines: a line of a megabyte with no place to break it, however it comes
// into the editor, is shown wrapped, edited, undone and saved as the user's exact text; and
// long blocks wrap where Qt's own word wrapping breaks them.
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "FormFixture.h"

namespace {

struct TWrappedLinesTest : TFormFixture {
    // Sections Start (empty), Long (line), Empty, saved to wrapped.nib and opened.
    void OpenSample(const std::string& line) {
        TNotebook nb;
        nb.AddMode = 0;
        nb.Tree().AddRoot("Start");
        nb.Tree().AddRoot("Long")->Data()->Content = line;
        nb.Tree().AddRoot("Empty");
        nb.SaveNotebook(StdPath("wrapped.nib"));
        Form->OpenFile(Path("wrapped.nib"));
        Idle();
    }
    void Show(int root) {
        Form->SelectSection(Tree().Root(root));
        Idle();
    }
    void WrapOn() {
        Form->RE->setFocus();
        Key(Form->RE, Qt::Key_W, Qt::ControlModifier);
        ASSERT_EQ(Form->RE->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    }
    // The shown block's lines, after the view has laid out what it shows.
    QTextLayout* ShownLayout() {
        Form->RE->viewport()->repaint();
        Idle();
        return Form->RE->document()->firstBlock().layout();
    }
    // Where the lines of the first block start, each inside the view's width, the last
    // ending with the block.
    std::vector<int> LineStarts() {
        const QTextLayout* layout = ShownLayout();
        const int width = Form->RE->viewport()->width();
        std::vector<int> starts;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            starts.push_back(line.textStart());
            EXPECT_LE(line.naturalTextWidth(), width) << "line " << i;
        }
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        EXPECT_EQ(last.textStart() + last.textLength(),
                  Form->RE->document()->firstBlock().length() - 1);
        return starts;
    }
};

// About a megabyte with no blank: encoded data, say.
std::string Unbroken() {
    std::string line;
    while (line.size() < (1u << 20))
        line += "QmFzZTY0IGRhdGEgd2l0aCBubyBicmVhaw";
    return line;
}

TEST_F(TWrappedLinesTest, AnUnbrokenLineOfAMegabyteStaysExactWrappedEditedUndoneAndSaved) {
    const std::string bytes = Unbroken();
    const QString line = QString::fromStdString(bytes);
    WriteFile("line.txt", bytes);
    enum class TWay { Switch, Insert, Paste };
    for (const TWay way : {TWay::Switch, TWay::Insert, TWay::Paste}) {
        SCOPED_TRACE(static_cast<int>(way));
        OpenSample(bytes);
        WrapOn();
        const int section = way == TWay::Switch ? 1 : 2;
        Show(section);
        Form->RE->setFocus();
        if (way == TWay::Insert) {
            Questions.FileNames = {Path("line.txt")};
            Form->Action(QStringLiteral("EditorFileAtCursor"))->trigger();
            Idle();
        } else if (way == TWay::Paste) {
            QGuiApplication::clipboard()->setText(line);
            Key(Form->RE, Qt::Key_V, Qt::ControlModifier);
        }
        ASSERT_EQ(EditorText(), line);
        std::vector<int> starts = LineStarts();
        ASSERT_GT(starts.size(), 100u);
        // Another section and back: the same.
        Show(0);
        Show(section);
        EXPECT_EQ(EditorText(), line);
        EXPECT_EQ(LineStarts(), starts);
        // Down goes to the next line on screen.
        Form->RE->setFocus();
        Key(Form->RE, Qt::Key_Home, Qt::ControlModifier);
        Key(Form->RE, Qt::Key_Down);
        EXPECT_EQ(Form->RE->textCursor().position(), starts[1]);
        // Page Down goes a screen of lines on, and the view with it.
        Key(Form->RE, Qt::Key_PageDown);
        EXPECT_GT(Form->RE->textCursor().position(), starts[10]);
        EXPECT_GT(Form->RE->verticalScrollBar()->value(), 10);
        // Typed at the end and in the middle; the lines follow the text.
        Key(Form->RE, Qt::Key_End, Qt::ControlModifier);
        Type(QStringLiteral("XY"));
        const int middle = static_cast<int>(line.size() / 2);
        Form->Editor().SetSelection(middle, middle);
        Type(QStringLiteral("mid"));
        const QString edited = line.left(middle) + "mid" + line.mid(middle) + "XY";
        EXPECT_EQ(EditorText(), edited);
        starts = LineStarts();
        EXPECT_TRUE(Notebook().Modified());
        // Undone step by step, then one more letter, saved and read back.
        Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(EditorText(), line + "XY");
        Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(EditorText(), line);
        LineStarts();
        Key(Form->RE, Qt::Key_End, Qt::ControlModifier);
        Type(QStringLiteral("!"));
        Key(Form->RE, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(Notebook().Modified());
        TNotebook back;
        back.LoadNotebook(StdPath("wrapped.nib"));
        EXPECT_EQ(back.Tree().Root(section)->Data()->Content, bytes + "!");
        Key(Form->RE, Qt::Key_W, Qt::ControlModifier); // off again for the next way
        ASSERT_EQ(Form->RE->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
}

// The lines of a block as Qt's own word wrapping breaks it at the view's width.
std::vector<int> QtLineStarts(const QTextDocument& doc, const QString& text, qreal width) {
    QTextLayout layout(text, doc.defaultFont());
    layout.setTextOption(doc.defaultTextOption());
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width - 2 * doc.documentMargin());
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    return starts;
}

TEST_F(TWrappedLinesTest, LongBlocksWrapWhereQtWouldBreakThem) {
    QString words;
    for (int i = 0; words.size() < 30000; ++i)
        words += QStringLiteral("word%1 ").arg(i % 997);
    const QString run(5000, u'r');
    const struct {
        const char* Name;
        QString Text;
    } cases[] = {
        {"a short paragraph", words.left(3000)},
        {"a long paragraph", words},
        {"words, a long word, words", words.left(9000) + run + words.left(9000)},
        {"a long word first", run + " " + words.left(9000)},
        {"a long word after blanks", words.left(9000) + "     " + run + "\t" + run},
        {"only a long word", run + run + run},
    };
    OpenSample("");
    WrapOn();
    // Where a line ends next to a tab or a blank depends on the width: try several.
    const int firstWidth = Form->width();
    for (const int windowWidth : {firstWidth, firstWidth + 37, firstWidth + 150, firstWidth + 333}) {
        Form->resize(windowWidth, Form->height());
        QApplication::processEvents();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(windowWidth));
            Tree().Root(1)->Data()->Content = c.Text.toStdString();
            Show(0);
            Show(1);
            ASSERT_EQ(EditorText(), c.Text);
            const std::vector<int> starts = LineStarts();
            EXPECT_GT(starts.size(), 10u);
            EXPECT_EQ(starts, QtLineStarts(*Form->RE->document(), c.Text,
                                           Form->RE->viewport()->width()));
        }
    }
}

} // namespace
