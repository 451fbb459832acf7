// A line wider than Qt's text coordinates reach, with Word wrap off: what the view shows of it
// at its start and its end is its own text, drawn as a short text is drawn, and the caret,
// clicks and the selection reach every part of it.
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <vector>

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
    void ShowsWideLine(const QString& line, bool biggest, const std::vector<double>& along);
    QImage FirstStrip() {
        Form->TV->setFocus();
        Idle();
        const QImage shot = Form->RE->viewport()->grab().toImage();
        return shot.copy(0, 0, shot.width(), Form->RE->fontMetrics().height());
    }
};

TEST_F(TLongLineTest, AWideLineShowsItsOwnTextAndTheCaretReachesAllOfIt) {
    // Each past 2^25 pixels: tabs at the usual font (a tab is much wider than any letter), and
    // letters at the biggest font. Where along the line the caret goes, in parts of its
    // length: a screen of tabs is slow to draw.
    struct TCase {
        QString Unit;
        int Length;
        bool Biggest;
        std::vector<double> Along;
    };
    for (const TCase& c :
         {TCase{QStringLiteral("\t"), 450'000, false, {1.}},
          TCase{QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"), 2'000'000, true,
                {0., 1. / 3, 2. / 3, 1.}}}) {
        SCOPED_TRACE(c.Unit.toStdString());
        ShowsWideLine(c.Unit.repeated(c.Length / c.Unit.size()), c.Biggest, c.Along);
    }
}

void TLongLineTest::ShowsWideLine(const QString& line, bool biggest,
                                  const std::vector<double>& along) {
    OpenSample({line});
    Form->resize(800, 600);
    for (TAction* bigger = Form->Action(QStringLiteral("ViewFontBigger"));
         biggest && bigger->isEnabled(); Idle())
        bigger->trigger();
    ASSERT_EQ(Form->RE->lineWrapMode(), QPlainTextEdit::NoWrap);
    Show(1);
    ASSERT_EQ(EditorText(), line);
    const QImage longStart = FirstStrip();
    const QImage longEnd = EndStrip();
    // Every line on screen stays within Qt's reach.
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
    const QString wideRow = line.mid(widest.textStart(), widest.textLength());
    const QString lastRow = line.mid(last.textStart());

    // Along the line: the caret is scrolled into view, a click there puts it back and the
    // selection from there holds the characters that follow.
    QPlainTextEdit* re = Form->RE;
    re->setFocus();
    const int n = static_cast<int>(line.size());
    for (const double part : along) {
        const int at = std::min(n - 3, static_cast<int>(part * n));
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

    // What the view showed at the start and at the end, against the same characters as short
    // texts with a line long enough to be shown as the long one is (without shaping): the
    // line's start; its widest and its last line on screen, so that the view is as wide and
    // ends the same.
    OpenSample({line.left(20'000), wideRow + '\n' + lastRow});
    Show(1);
    EXPECT_TRUE(FirstStrip() == longStart) << "the start of the line";
    Show(2);
    EXPECT_TRUE(EndStrip() == longEnd) << "the end of the line";
}

} // namespace
