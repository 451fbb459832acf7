// The status bar's panels, its figures and its hint mode.
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>

#include <gtest/gtest.h>

#include "shell/LumkoStatusBar.h"

// Checks how a status bar turns zero-based caret positions into text, lays out its four panels and
// swaps them for a hint. The figures come from static functions that need no widget, while the
// other tests show a bar and find its child widgets by object name. Those names and the getters
// are two views of one state, so the tests compare both. Setters store panel texts at any time;
// showing a hint only hides the panels, and an empty hint brings them back.
TEST(LumkoStatusBarTest, FiguresOfCaretAndLines) {
    const struct {
        const char* What;
        int Line0, Column0, LineCount;
        const char* Position;
        const char* Lines;
    } cases[] = {
        {"empty editor", 0, 0, 0, "1 : 1", "0 - 0%"},
        {"abc, caret at the end", 0, 3, 1, "1 : 4", "1 - 100%"},
        {"a CR LF b CR LF, caret after the last break", 2, 0, 2, "3 : 1", "2 - 100%"},
        {"three lines, caret on the second", 1, 0, 3, "2 : 1", "3 - 67%"},
        {"three lines, caret on the first", 0, 5, 3, "1 : 6", "3 - 33%"},
        {"an exact half rounds up", 0, 0, 8, "1 : 1", "8 - 13%"},
        {"a half of one percent rounds up", 0, 0, 200, "1 : 1", "200 - 1%"},
        {"just under a half rounds down", 0, 0, 201, "1 : 1", "201 - 0%"},
        {"large figures", 99999, 1234, 100000, "100000 : 1235", "100000 - 100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(TLumkoStatusBar::PositionFigures(c.Line0, c.Column0), c.Position);
        EXPECT_EQ(TLumkoStatusBar::LineFigures(c.LineCount, c.Line0), c.Lines);
    }
}

TEST(LumkoStatusBarTest, PanelsHaveTheirWidthsAndTexts) {
    QMainWindow window;
    auto* bar = new TLumkoStatusBar(&window);
    window.setStatusBar(bar);
    window.resize(600, 300);
    // Widths, positions and visibility are settled only once the window is shown, so this comes
    // before the geometry checks.
    window.show();

    bar->SetPosition("3 : 1");
    bar->SetLines("2 - 100%");
    bar->SetFileName("/HOME/U/NOTES.NIB");
    EXPECT_EQ(bar->PositionText(), "3 : 1");
    EXPECT_EQ(bar->LinesText(), "2 - 100%");
    EXPECT_EQ(bar->FileNameText(), "/HOME/U/NOTES.NIB");

    auto* position = bar->findChild<QLabel*>("PositionPanel");
    auto* lines = bar->findChild<QLabel*>("LinesPanel");
    auto* fileName = bar->findChild<QLabel*>("FileNamePanel");
    auto* mark = bar->findChild<QWidget*>("ModifiedPanel");
    ASSERT_TRUE(position && lines && fileName && mark);
    EXPECT_EQ(position->text(), "3 : 1");
    EXPECT_EQ(mark->width(), 20);
    EXPECT_EQ(position->width(), 70);
    EXPECT_EQ(lines->width(), 70);
    EXPECT_TRUE(position->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(lines->alignment() & Qt::AlignHCenter);
    // The file name takes the rest of the bar.
    EXPECT_GE(fileName->width(), 600 - 2 * 70 - 20 - 40);
    // From here the left-to-right order is fixed: modified mark, position, lines, file name.
    EXPECT_TRUE(mark->isVisible() && position->isVisible() && fileName->isVisible());
    EXPECT_LT(mark->x(), position->x());
    EXPECT_LT(position->x(), lines->x());
    EXPECT_LT(lines->x(), fileName->x());
}

TEST(LumkoStatusBarTest, ModifiedMarkIsDrawnOnlyWhileModified) {
    TLumkoStatusBar bar;
    bar.resize(400, 24);
    bar.show();
    auto* mark = bar.findChild<QWidget*>("ModifiedPanel");
    ASSERT_NE(mark, nullptr);
    // An empty mark panel is filled with this colour, so it serves as the reference for telling
    // drawn pixels from background.
    const QColor face = mark->palette().color(QPalette::Button);

    // Renders the panel anew at each call and counts the pixels that differ from the face, so it
    // follows the current state of the mark.
    auto distinctPixels = [&] {
        const QImage image = mark->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) != face;
        return count;
    };

    EXPECT_FALSE(bar.ModifiedMark());
    EXPECT_EQ(distinctPixels(), 0);
    bar.SetModifiedMark(true);
    EXPECT_TRUE(bar.ModifiedMark());
    // Grabbed while the mark is set, because the corner check needs the picture and not the empty
    // panel.
    const QImage marked = mark->grab().toImage();
    EXPECT_GT(distinctPixels(), 20);
    // The picture sits at the top-left corner: the far corner stays the button face.
    EXPECT_EQ(marked.pixelColor(marked.width() - 1, marked.height() - 1), face);
    bar.SetModifiedMark(false);
    EXPECT_EQ(distinctPixels(), 0);
}

TEST(LumkoStatusBarTest, HintReplacesThePanelsAndLeavesThemUnchanged) {
    QMainWindow window;
    auto* bar = new TLumkoStatusBar(&window);
    window.setStatusBar(bar);
    window.show();
    bar->SetModifiedMark(true);
    bar->SetPosition("1 : 4");
    bar->SetLines("1 - 100%");
    bar->SetFileName("(NO NAME)");
    auto* fileName = bar->findChild<QLabel*>("FileNamePanel");
    auto* hint = bar->findChild<QLabel*>("HintText");
    ASSERT_TRUE(fileName && hint);
    EXPECT_FALSE(bar->HintMode());
    EXPECT_FALSE(hint->isVisible());

    // The mark, a widget without text, must vanish along with the labels, so both kinds are
    // checked.
    bar->ShowHint("Save current file");
    EXPECT_TRUE(bar->HintMode());
    EXPECT_EQ(bar->HintText(), "Save current file");
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Save current file");
    EXPECT_FALSE(fileName->isVisible());
    EXPECT_FALSE(bar->findChild<QWidget*>("ModifiedPanel")->isVisible());

    bar->ShowHint("Create new file"); // moving to another command
    EXPECT_EQ(bar->HintText(), "Create new file");
    EXPECT_TRUE(hint->isVisible());

    // The empty string is the signal to leave hint mode; all texts and the mark must come back as
    // they were set before the first hint, though two hints followed each other.
    bar->ShowHint("");
    EXPECT_FALSE(bar->HintMode());
    EXPECT_TRUE(bar->HintText().isEmpty());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(fileName->isVisible());
    EXPECT_TRUE(bar->ModifiedMark());
    EXPECT_EQ(bar->PositionText(), "1 : 4");
    EXPECT_EQ(bar->LinesText(), "1 - 100%");
    EXPECT_EQ(bar->FileNameText(), "(NO NAME)");

    // Panels written during a hint show their new texts once the hint goes.
    bar->ShowHint("Quit the application");
    // Writing a panel must neither end the hint nor get lost.
    bar->SetPosition("2 : 1");
    bar->ShowHint("");
    EXPECT_EQ(bar->PositionText(), "2 : 1");
    EXPECT_TRUE(bar->findChild<QLabel*>("PositionPanel")->isVisible());
}
