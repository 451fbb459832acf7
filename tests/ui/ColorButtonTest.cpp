// The dialogs' button: what each kind sets, the push button's behaviour kept (clicks, Enter,
// Escape, the dialog's result), and what it draws, read back from a grabbed image.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/ColorButton.h"

static QString StandardText(QDialogButtonBox::StandardButton which) {
    QDialogButtonBox box(which);
    return box.button(which)->text();
}

TEST(ColorButtonTest, StartsAsAFlatPlainButton) {
    TColorBtn b;
    EXPECT_EQ(b.size(), QSize(75, 24));
    EXPECT_TRUE(b.FlatAlways());
    EXPECT_TRUE(b.Flat());
    EXPECT_EQ(b.Kind(), cbkNone);
    EXPECT_EQ(b.RectColor(), QColor(Qt::white));
    EXPECT_EQ(b.RectWidth(), 0);
    EXPECT_EQ(b.Margin(), 4);
    EXPECT_EQ(b.TextAlignment(), Qt::AlignHCenter);
    EXPECT_EQ(b.RectAlignment(), Qt::AlignLeft);
    EXPECT_EQ(b.Spacing(), 4);
    EXPECT_FALSE(b.Hot());
    EXPECT_FALSE(b.isDefault());
    EXPECT_FALSE(b.Cancel());
    EXPECT_EQ(b.ModalResult(), mrNone);

    b.SetFlatAlways(false);
    b.SetFlat(false);
    b.SetFlatAlways(true);
    EXPECT_TRUE(b.Flat()) << "FlatAlways makes the button flat";
}

TEST(ColorButtonTest, KindSetsGlyphCaptionAndDialogRole) {
    const struct {
        TClBtnKind Kind;
        QString Caption;
        bool Glyph, Default, Cancel;
        TModalResult Result;
        int RectWidth;
    } cases[] = {
        {cbkOk, StandardText(QDialogButtonBox::Ok), true, true, false, mrOk, 16},
        {cbkCancel, StandardText(QDialogButtonBox::Cancel), true, false, true, mrCancel, 16},
        // Back to none: no caption, no glyph, no role, but the result and width stay.
        {cbkNone, QString(), false, false, false, mrCancel, 16},
    };
    TColorBtn b;
    b.setText(QStringLiteral("Plain"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        b.SetKind(c.Kind);
        EXPECT_EQ(b.Kind(), c.Kind);
        EXPECT_EQ(b.text(), c.Caption);
        EXPECT_EQ(!b.Glyph().isNull(), c.Glyph);
        if (c.Glyph) {
            EXPECT_EQ(b.Glyph().deviceIndependentSize(), QSizeF(16, 16));
        }
        EXPECT_EQ(b.isDefault(), c.Default);
        EXPECT_EQ(b.Cancel(), c.Cancel);
        EXPECT_EQ(b.ModalResult(), c.Result);
        EXPECT_EQ(b.RectWidth(), c.RectWidth);
    }
    EXPECT_FALSE(StandardText(QDialogButtonBox::Ok).isEmpty());

    // A swatch width turns a Cancel button into a plain one that keeps glyph and caption.
    TColorBtn cancel;
    cancel.SetKind(cbkCancel);
    const QImage cross = cancel.Glyph().toImage();
    cancel.SetRectWidth(20);
    EXPECT_EQ(cancel.Kind(), cbkNone);
    EXPECT_EQ(cancel.RectWidth(), 20);
    EXPECT_EQ(cancel.Glyph().toImage(), cross);
    EXPECT_EQ(cancel.text(), StandardText(QDialogButtonBox::Cancel));
}

TEST(ColorButtonTest, ClicksAndDoubleClicksEmitClicked) {
    TColorBtn b;
    b.setText(QStringLiteral("Press"));
    b.show();
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    // Through the window system, as a real double click arrives: press, release, press with
    // the double click, release.
    QTest::mouseDClick(b.windowHandle(), Qt::LeftButton, {}, b.rect().center());
    EXPECT_EQ(clicked.count(), 3) << "two quick clicks are two clicks";
    b.setFocus();
    QTest::keyClick(&b, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 4);
    b.setEnabled(false);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 4);
}

// A dialog with a text box and the two kinds of button, shown and active.
struct TButtonDialog {
    TButtonDialog() {
        auto* layout = new QHBoxLayout(&Dialog);
        layout->addWidget(Edit);
        layout->addWidget(Ok);
        layout->addWidget(Cancel);
        Ok->SetKind(cbkOk);
        Cancel->SetKind(cbkCancel);
        Dialog.show();
        Dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Dialog));
        Edit->setFocus();
    }
    QDialog Dialog;
    QLineEdit* Edit = new QLineEdit(&Dialog);
    TColorBtn* Ok = new TColorBtn(&Dialog);
    TColorBtn* Cancel = new TColorBtn(&Dialog);
};

TEST(ColorButtonTest, EnterAndEscapeEndTheDialogThroughTheButtons) {
    const struct {
        Qt::Key Key;
        int Result;
        bool OkClicked, CancelClicked;
    } cases[] = {
        {Qt::Key_Return, QDialog::Accepted, true, false},
        {Qt::Key_Enter, QDialog::Accepted, true, false},
        {Qt::Key_Escape, QDialog::Rejected, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        TButtonDialog d;
        QSignalSpy ok(d.Ok, &QAbstractButton::clicked);
        QSignalSpy cancel(d.Cancel, &QAbstractButton::clicked);
        d.Dialog.setResult(-1);
        EXPECT_TRUE(d.Ok->Active());
        EXPECT_FALSE(d.Cancel->Active());
        QTest::keyClick(d.Edit, c.Key);
        EXPECT_FALSE(d.Dialog.isVisible());
        EXPECT_EQ(d.Dialog.result(), c.Result);
        EXPECT_EQ(ok.count(), c.OkClicked ? 1 : 0);
        EXPECT_EQ(cancel.count(), c.CancelClicked ? 1 : 0);
    }

    // Enter presses the focused button instead of the default one.
    TButtonDialog d;
    d.Cancel->setFocus();
    EXPECT_TRUE(d.Cancel->Active());
    EXPECT_FALSE(d.Ok->Active());
    QTest::keyClick(d.Cancel, Qt::Key_Return);
    EXPECT_EQ(d.Dialog.result(), QDialog::Rejected);

    // Clicking runs the modal result; a plain button leaves the dialog open.
    TButtonDialog clickedOk;
    QTest::mouseClick(clickedOk.Ok, Qt::LeftButton);
    EXPECT_EQ(clickedOk.Dialog.result(), QDialog::Accepted);
    TButtonDialog plain;
    plain.Ok->SetKind(cbkNone);
    plain.Ok->SetModalResult(mrNone);
    QTest::mouseClick(plain.Ok, Qt::LeftButton);
    EXPECT_TRUE(plain.Dialog.isVisible());
    // A disabled Cancel button does not take Escape; the dialog's own rule rejects.
    plain.Cancel->setEnabled(false);
    QSignalSpy cancel(plain.Cancel, &QAbstractButton::clicked);
    QTest::keyClick(plain.Edit, Qt::Key_Escape);
    EXPECT_EQ(cancel.count(), 0);
    EXPECT_FALSE(plain.Dialog.isVisible());
}

// Rendering: the picture the button draws for a state.
struct TPaintFixture : testing::Test {
    TPaintFixture() {
        Button.setText(QStringLiteral("Colour"));
        Button.resize(75, 24);
    }
    QImage Picture() { return Button.grab().toImage(); }
    // Colours as 8-bit RGB, as the image holds them.
    static QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y); }
    QRgb Role(QPalette::ColorRole role) const { return Button.palette().color(role).rgb(); }
    void Enter() {
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(&Button, &enter);
    }
    // Columns holding any pixel of colour in rows top..bottom.
    static std::pair<int, int> Span(const QImage& image, QRgb colour, int top,
                                    int bottom, int from = 0, int to = -1) {
        if (to < 0)
            to = image.width() - 1;
        int first = -1, last = -1;
        for (int x = from; x <= to; ++x)
            for (int y = top; y <= bottom; ++y)
                if (image.pixel(x, y) == colour) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }
    TColorBtn Button;
};

TEST_F(TPaintFixture, FlatEdgesFollowFlatAlwaysHotAndPressed) {
    const QRgb light = Role(QPalette::Light), dark = Role(QPalette::Dark),
               face = Role(QPalette::Button);
    ASSERT_NE(light, dark);
    // Always framed: raised, light top-left and dark bottom-right, one pixel thick.
    QImage image = Picture();
    EXPECT_EQ(At(image, 0, 0), light);
    EXPECT_EQ(At(image, 74, 23), dark);
    EXPECT_EQ(At(image, 73, 22), face);
    // Under the mouse the bottom-right edge is two pixels thick.
    Enter();
    EXPECT_TRUE(Button.Hot());
    image = Picture();
    EXPECT_EQ(At(image, 74, 23), dark);
    EXPECT_EQ(At(image, 73, 22), dark);
    EXPECT_EQ(At(image, 1, 1), face);
    // Pressed: sunken, dark top-left and light bottom-right.
    Button.setDown(true);
    image = Picture();
    EXPECT_EQ(At(image, 0, 0), dark);
    EXPECT_EQ(At(image, 74, 23), light);
    EXPECT_EQ(At(image, 73, 22), face);
    Button.setDown(false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&Button, &leave);
    EXPECT_FALSE(Button.Hot());

    // Without FlatAlways there is no frame until the mouse comes.
    Button.SetFlatAlways(false);
    image = Picture();
    EXPECT_EQ(At(image, 0, 0), face);
    EXPECT_EQ(At(image, 74, 23), face);
    Enter();
    image = Picture();
    EXPECT_EQ(At(image, 0, 0), light);
    EXPECT_EQ(At(image, 74, 23), dark);
    EXPECT_EQ(At(image, 73, 22), face) << "the thick edge is FlatAlways' alone";

    // A disabled button does not light up.
    QEvent leave2(QEvent::Leave);
    QCoreApplication::sendEvent(&Button, &leave2);
    Button.setEnabled(false);
    Enter();
    EXPECT_FALSE(Button.Hot());
}

TEST_F(TPaintFixture, SwatchShowsItsColourAndShiftsWhenPressed) {
    Button.SetRectWidth(20);
    Button.SetRectColor(QColor(200, 10, 20));
    const QRgb frame = Role(QPalette::WindowText);
    const QRgb red = qRgb(200, 10, 20);
    // The swatch box starts at the frame (1) plus the margin (4) and spans 20 pixels.
    QImage image = Picture();
    EXPECT_EQ(At(image, 15, 12), red);
    EXPECT_EQ(At(image, 5, 12), frame);
    EXPECT_EQ(At(image, 24, 12), frame);
    EXPECT_EQ(At(image, 15, 5), frame);
    EXPECT_EQ(At(image, 15, 18), frame);
    EXPECT_EQ(At(image, 4, 12), Role(QPalette::Button));

    Button.setDown(true);
    image = Picture();
    EXPECT_EQ(At(image, 5, 12), Role(QPalette::Button)) << "content shifted right";
    EXPECT_EQ(At(image, 6, 12), frame);
    EXPECT_EQ(At(image, 25, 12), frame);
    EXPECT_EQ(At(image, 15, 6), frame) << "and down";
    Button.setDown(false);

    // On the right the box ends at the margin.
    Button.SetRectAlignment(Qt::AlignRight);
    image = Picture();
    EXPECT_EQ(At(image, 69, 12), frame);
    EXPECT_EQ(At(image, 60, 12), red);

    // Disabled: only the outline, in the shadow colour; the caption embossed.
    Button.SetRectAlignment(Qt::AlignLeft);
    Button.setEnabled(false);
    image = Picture();
    EXPECT_EQ(At(image, 15, 12), Role(QPalette::Button));
    EXPECT_EQ(At(image, 5, 12), Role(QPalette::Dark));
    // The caption embossed: in the shadow colour over its highlight one pixel right and down.
    // Pure colours for both, so that anti-aliased pixels still tell which is which.
    QPalette pal = Button.palette();
    pal.setColor(QPalette::Disabled, QPalette::Light, QColor(0, 255, 0));
    pal.setColor(QPalette::Disabled, QPalette::Dark, QColor(0, 0, 255));
    Button.setPalette(pal);
    image = Picture();
    double sx[2] = {}, sy[2] = {};
    int n[2] = {};
    for (int x = 26; x < 74; ++x)
        for (int y = 1; y < 23; ++y) {
            const QRgb c = At(image, x, y);
            const int which = qGreen(c) > std::max(qRed(c), qBlue(c)) + 40  ? 0
                              : qBlue(c) > std::max(qRed(c), qGreen(c)) + 40 ? 1
                                                                              : -1;
            if (which >= 0) {
                sx[which] += x;
                sy[which] += y;
                ++n[which];
            }
        }
    ASSERT_GT(n[0], 10) << "highlight";
    ASSERT_GT(n[1], 10) << "shadow";
    const double dx = sx[0] / n[0] - sx[1] / n[1], dy = sy[0] / n[0] - sy[1] / n[1];
    EXPECT_GT(dx, 0.3);
    EXPECT_LT(dx, 3.0); // only the uncovered part of the highlight shows
    EXPECT_GT(dy, 0.3);
    EXPECT_LT(dy, 3.0);
}

TEST_F(TPaintFixture, CaptionFollowsItsAlignment) {
    const QRgb ink = Role(QPalette::ButtonText);
    std::vector<int> starts;
    for (Qt::Alignment a : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
        Button.SetTextAlignment(a);
        starts.push_back(Span(Picture(), ink, 5, 18, 2, 72).first);
    }
    ASSERT_GE(starts[0], 0);
    // Left starts past the empty box and the spacing; centred and right lie further right.
    EXPECT_GE(starts[0], 1 + 4 + 4);
    EXPECT_LT(starts[0], starts[1]);
    EXPECT_LT(starts[1], starts[2]);
}

TEST_F(TPaintFixture, GlyphStandsLeftAndGreysWhenDisabled) {
    Button.SetKind(cbkOk);
    Button.SetRectAlignment(Qt::AlignRight); // the glyph ignores it
    const QRgb face = Role(QPalette::Button);
    auto glyphPixels = [&](const QImage& image) {
        int coloured = 0, grey = 0;
        for (int x = 4; x < 20; ++x)
            for (int y = 4; y < 20; ++y) {
                const QRgb c = At(image, x, y);
                if (c == face)
                    continue;
                if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c))
                    ++grey;
                else
                    ++coloured;
            }
        return std::pair{coloured, grey};
    };
    const auto enabled = glyphPixels(Picture());
    EXPECT_GT(enabled.first, 20) << "a coloured check mark at the left";
    Button.setEnabled(false);
    const auto disabled = glyphPixels(Picture());
    EXPECT_LT(disabled.first, enabled.first / 4);
    EXPECT_GT(disabled.second, 10);

    Button.SetKind(cbkNone);
    Button.setEnabled(true);
    EXPECT_EQ(glyphPixels(Picture()).first, 0) << "no glyph for cbkNone";
}

TEST_F(TPaintFixture, FocusRectangleOnTheActiveButton) {
    QDialog dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* button = new TColorBtn(&dialog);
    auto* ok = new TColorBtn(&dialog);
    ok->SetKind(cbkOk);
    layout->addWidget(edit);
    layout->addWidget(button);
    layout->addWidget(ok);
    button->setText(QStringLiteral("Go"));
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const QRgb ink = button->palette().color(QPalette::ButtonText).rgb();
    // Dotted pixels along the row just inside the frame, in a stretch without the caption.
    auto dots = [&] {
        const QImage image = button->grab().toImage();
        int count = 0;
        for (int x = 1; x < 12; ++x)
            count += image.pixel(x, 1) == ink;
        return count;
    };
    edit->setFocus();
    EXPECT_FALSE(button->Active());
    EXPECT_EQ(dots(), 0);
    button->setFocus();
    EXPECT_TRUE(button->Active());
    EXPECT_GE(dots(), 4);
    EXPECT_LE(dots(), 7) << "dotted, not solid";

    // With a swatch the rectangle goes round the box.
    button->SetRectWidth(20);
    const QImage image = button->grab().toImage();
    EXPECT_EQ(image.pixel(1, 1), button->palette().color(QPalette::Button).rgb());
    int around = 0;
    for (int y = 5; y < 19; ++y)
        around += image.pixel(4, y) == ink;
    EXPECT_GE(around, 4);
}

TEST_F(TPaintFixture, ThreeDFaceComesFromTheStyle) {
    Button.SetRectWidth(20);
    Button.SetRectColor(QColor(200, 10, 20));
    const QImage flat = Picture();
    Button.SetFlatAlways(false);
    Button.SetFlat(false);
    EXPECT_FALSE(Button.Flat());
    const QImage raised = Picture();
    Button.setDown(true);
    const QImage pushed = Picture();
    EXPECT_NE(raised, flat);
    EXPECT_NE(pushed, raised);
    // The swatch still stands inside the face, its colour shown.
    int red = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 24; ++y)
            red += At(raised, x, y) == qRgb(200, 10, 20);
    EXPECT_GT(red, 100);
}
