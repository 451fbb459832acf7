// A line wider than Qt's text coordinates reach, with Word wrap off: what the view shows of it
// at its start and its end is its own text, drawn as a short text is drawn, and the caret,
// clicks and the selection reach every part of it.
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "FormFixture.h"

namespace {

struct TLongLineTest : TFormFixture {
    // Sections Start (empty), then one for each text, saved to long.nib and opened.
    void OpenSample(const std::vector<QString>& texts) {
        TNotebook nb;
        nb.AddMode = 0;
        nb.Tree().AddRoot("Start");
        for (const QString& text : texts)
            nb.Tree().AddRoot("Text")->Data()->Content = text.toStdString();
        nb.SaveNotebook(StdPath("long.nib"));
        Form->OpenFile(Path("long.nib"));
        Idle();
    }
    void Show(int root) {
        Form->SelectSection(Tree().Root(root));
        Idle();
    }
    // The caret at the end, then the view's strip of the caret's line, drawn without the
    // caret.
    QImage EndStrip() {
        Form->RE->setFocus();
        Key(Form->RE, Qt::Key_End, Qt::ControlModifier);
        const QRect caret = Form->RE->cursorRect();
        Form->TV->setFocus();
        Idle();
        const QImage shot = Form->RE->viewport()->grab().toImage();
        return shot.copy(0, caret.top(), shot.width(), caret.height());
    }
    QImage FirstStrip() {
        Form->TV->setFocus();
        Idle();
        const QImage shot = Form->RE->viewport()->grab().toImage();
        return shot.copy(0, 0, shot.width(), Form->RE->fontMetrics().height());
    }
};

TEST_F(TLongLineTest, AWideLineShowsItsOwnTextAndTheCaretReachesAllOfIt) {
    // At the biggest font, two million characters reach well past 2^25 pixels.
    QString line;
    while (line.size() < 2'000'000)
        line += QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    // Its start as a short text, long enough to be shown as the long one is (without shaping).
    const QString head = line.left(20'000);
    OpenSample({line});
    Form->resize(800, 600);
    for (TAction* bigger = Form->Action(QStringLiteral("ViewFontBigger")); bigger->isEnabled();
         Idle())
        bigger->trigger();
    ASSERT_EQ(Form->RE->lineWrapMode(), QPlainTextEdit::NoWrap);
    Show(1);
    ASSERT_EQ(EditorText(), line);
    const QImage longStart = FirstStrip();
    const QImage longEnd = EndStrip();
    // Every line on screen stays within Qt's reach; the widest one and the last one, as short
    // texts, make the view as wide and end the same.
    const QTextLayout* layout = Form->RE->document()->firstBlock().layout();
    QTextLine widest = layout->lineAt(0);
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine row = layout->lineAt(i);
        ASSERT_GT(row.naturalTextWidth(), 0.) << "line " << i;
        ASSERT_LT(row.naturalTextWidth(), qreal(1 << 24)) << "line " << i;
        if (row.naturalTextWidth() > widest.naturalTextWidth())
            widest = row;
    }
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    OpenSample({head, line.mid(widest.textStart(), widest.textLength()) + '\n' +
                          line.mid(last.textStart())});
    Show(1);
    EXPECT_TRUE(FirstStrip() == longStart) << "the start of the line";
    Show(2);
    EXPECT_TRUE(EndStrip() == longEnd) << "the end of the line";

    // Along the line: the caret is scrolled into view, a click there puts it back and the
    // selection from there holds the characters that follow.
    OpenSample({line});
    Show(1);
    QPlainTextEdit* re = Form->RE;
    re->setFocus();
    const int n = static_cast<int>(line.size());
    for (const int at : {0, n / 3, 2 * n / 3, n - 3}) {
        SCOPED_TRACE(at);
        QTextCursor cursor(re->document());
        cursor.setPosition(at);
        re->setTextCursor(cursor);
        Idle();
        const QRect caret = re->cursorRect();
        ASSERT_TRUE(re->viewport()->rect().contains(caret.center()));
        cursor.setPosition(at + 2);
        re->setTextCursor(cursor);
        Idle();
        ASSERT_EQ(re->cursorRect().top(), caret.top()) << "the view stays";
        QTest::mouseClick(re->viewport(), Qt::LeftButton, {}, caret.center());
        Idle();
        EXPECT_EQ(re->textCursor().position(), at);
        for (int i = 0; i < 3; ++i)
            Key(re, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(re->textCursor().selectedText(), line.mid(at, 3));
    }
    EXPECT_EQ(EditorText(), line);
    EXPECT_FALSE(Notebook().Modified());
}

} // namespace
