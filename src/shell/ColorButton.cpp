/*
 * Paints and drives a push button that shows a glyph or a colour swatch beside its caption. The
 * setters store a value and ask for a repaint, or go through Changed where the size may differ
 * too. SetKind is the widest of them, setting picture, caption, default flag, Escape key and modal
 * result together. A press by mouse, Enter or Escape arrives as the clicked signal, and ClickDone
 * turns it into the end of the surrounding QDialog. paintEvent combines the stored values with the
 * hover flag that enterEvent and leaveEvent keep, and sizeHint has to reserve the same margin, box
 * and spacing that paintEvent uses.
 */
#include "shell/ColorButton.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>

#include <array>

#include "shell/Icons.h"

static constexpr int GlyphSide = 16;

// Entry k belongs to kind k; made once, on first use, since pictures need the application.
static const QPixmap& GlyphFor(TClBtnKind kind) {
    // Indexed by the enum value, so the order here must stay that of TClBtnKind: 0 is the empty
    // picture of cbkNone. The device pixel ratio is read once and holds for the rest of the run.
    static const std::array<QPixmap, 3> table = [] {
        const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
        return std::array<QPixmap, 3>{
            QPixmap(), SvgPixmap(QStringLiteral(":/icons/btn-ok.svg"), GlyphSide, ratio),
            SvgPixmap(QStringLiteral(":/icons/btn-cancel.svg"), GlyphSide, ratio)};
    }();
    return table[static_cast<size_t>(kind)];
}

// The platform's own captions for OK and Cancel, translated as its dialogs are.
static QString CaptionFor(TClBtnKind kind) {
    static const std::array<QString, 3> table = [] {
        // The box is never shown. It exists only to have the style supply the two texts, which are
        // copied before it is destroyed.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        return std::array<QString, 3>{QString(), box.button(QDialogButtonBox::Ok)->text(),
                                      box.button(QDialogButtonBox::Cancel)->text()};
    }();
    return table[static_cast<size_t>(kind)];
}

TColorBtn::TColorBtn(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    resize(75, 24);
    // Connected before any outside code can reach the button, so on a click ClickDone runs ahead
    // of handlers connected later: the dialog already has its result when they are called.
    connect(this, &QAbstractButton::clicked, this, &TColorBtn::ClickDone);
}

TColorBtn::~TColorBtn() = default;

// For changes that can alter sizeHint: updateGeometry tells the layout to ask for it again.
// Setters that only affect the drawing call update alone.
void TColorBtn::Changed() {
    update();
    updateGeometry();
}

void TColorBtn::SetFlatAlways(bool value) {
    // Done before the comparison, because SetFlat(false) leaves FFlatAlways true; setting true
    // again must still bring the flat look back. Setting false does not take the flat look away.
    if (value)
        setFlat(true);
    if (value == FFlatAlways)
        return;
    FFlatAlways = value;
    update();
}

void TColorBtn::SetFlat(bool value) {
    setFlat(value); // repaints when it changes
}

void TColorBtn::SetKind(TClBtnKind kind) {
    if (kind == FKind)
        return;
    FKind = kind;
    // The fields are written directly here. Going through SetRectWidth would put the kind back to
    // cbkNone, since a width above 0 means a swatch there.
    FGlyph = GlyphFor(kind);
    setText(CaptionFor(kind));
    // The glyph takes the place of the swatch box in the layout. The width counts in logical
    // pixels: a 32-pixel picture at ratio 2 reserves 16.
    if (kind != cbkNone)
        FRectWidth = qRound(FGlyph.deviceIndependentSize().width());
    setDefault(kind == cbkOk);
    SetCancel(kind == cbkCancel);
    if (kind == cbkOk)
        FModalResult = mrOk;
    else if (kind == cbkCancel)
        FModalResult = mrCancel;
    Changed();
}

void TColorBtn::SetRectColor(const QColor& color) {
    if (color == FRectColor)
        return;
    FRectColor = color;
    update();
}

// Dropping the kind only switches the drawing from glyph to swatch. The default flag, Escape key
// and modal result that the kind brought stay in force.
void TColorBtn::SetRectWidth(int width) {
    if (width > 0)
        FKind = cbkNone;
    if (width == FRectWidth)
        return;
    FRectWidth = width;
    Changed();
}

void TColorBtn::SetMargin(int margin) {
    if (margin == FMargin)
        return;
    FMargin = margin;
    Changed();
}

void TColorBtn::SetTextAlignment(Qt::Alignment alignment) {
    if (alignment == FTextAlignment)
        return;
    FTextAlignment = alignment;
    update();
}

void TColorBtn::SetRectAlignment(Qt::Alignment alignment) {
    if (alignment == FRectAlignment)
        return;
    FRectAlignment = alignment;
    update();
}

void TColorBtn::SetSpacing(quint16 spacing) {
    if (spacing == FSpacing)
        return;
    FSpacing = spacing;
    Changed();
}

void TColorBtn::SetCancel(bool value) {
    if (value == Cancel())
        return;
    if (!value) {
        // The pointer doubles as the flag that Cancel() reports, so it must be cleared with the
        // deletion; otherwise a later SetCancel(true) would return early and leave no key.
        delete FCancelKey;
        FCancelKey = nullptr;
        return;
    }
    // A shortcut rather than QDialog's own Escape handling, so that the button's click
    // handlers run as for any press of it; Qt matches it only while the button is visible
    // and enabled.
    FCancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    FCancelKey->setContext(Qt::WindowShortcut);
    connect(FCancelKey, &QShortcut::activated, this, &QAbstractButton::click);
}

bool TColorBtn::Active() const {
    // Inside a dialog Qt keeps the default flag on the button Enter presses: the focused
    // push button, or the dialog's default one while the focus is elsewhere.
    return hasFocus() || isDefault();
}

void TColorBtn::ClickDone() {
    if (FModalResult == mrNone)
        return;
    // window() is the top-level widget, however deeply the button is nested. In a window that is
    // not a QDialog the modal result has no effect.
    auto* dialog = qobject_cast<QDialog*>(window());
    if (!dialog)
        return;
    // mrCancel is 2 while QDialog::Rejected is 0, so passing it to done() would give exec()
    // another result than a rejection. accept() and reject() are also virtual, so a dialog's own
    // overrides get their say.
    if (FModalResult == mrOk)
        dialog->accept();
    else if (FModalResult == mrCancel)
        dialog->reject();
    else
        dialog->done(FModalResult);
}

QSize TColorBtn::sizeHint() const {
    const int box = FRectWidth > 0 ? FRectWidth : 0;
    const QString caption = QString(text()).remove(QLatin1Char('&'));
    // With margin 4, spacing 4, a 16-pixel box and a 60-pixel caption this is 10 + 16 + 4 + 60 + 8
    // = 98. The 1 beside the margin is the edge line that paintEvent takes off each side. Mnemonic
    // marks are removed first, as they take no room on screen.
    const int needed = 2 * (1 + FMargin) + box + FSpacing + fontMetrics().horizontalAdvance(caption) + 8;
    const int height = std::max(24, fontMetrics().height() + 2 * (1 + FMargin));
    return {std::max(75, needed), height};
}

// Keeps a layout from squeezing the button until its caption is cut.
QSize TColorBtn::minimumSizeHint() const {
    return sizeHint();
}

// The two edges of the flat look, drawn as 1-pixel lines on the border of r.
enum class TEdge { RaisedInner, SunkenOuter };

static void DrawEdge(QPainter& p, const QRect& r, TEdge edge, const QPalette& pal,
                     bool bottomRightOnly) {
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor topLeft = edge == TEdge::RaisedInner ? light : shadow;
    const QColor bottomRight = edge == TEdge::RaisedInner ? shadow : light;
    if (!bottomRightOnly) {
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
    }
    // Drawn last, so the two corners shared with the top and left lines take this colour.
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Works inwards: background and edge first, then r shrinks to the contents, which are split
// between picture and caption. A flat 75 x 24 button with margin 4 ends up with r spanning 5 to 69
// across and 5 to 18 down.
void TColorBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const bool pressed = isDown();
    const bool focused = hasFocus();
    const bool enabled = isEnabled();
    QRect r = rect();

    if (Flat()) {
        p.fillRect(r, pal.color(QPalette::Button));
        if (pressed)
            DrawEdge(p, r, TEdge::SunkenOuter, pal, false);
        else if (FHot || FFlatAlways)
            DrawEdge(p, r, TEdge::RaisedInner, pal, false);
        // Under the mouse the bottom-right edge thickens.
        if (FFlatAlways && FHot && !pressed)
            DrawEdge(p, r.adjusted(1, 1, -1, -1), TEdge::RaisedInner, pal, true);
        r.adjust(1, 1, -1, -1);
        // Shifts everything drawn from r by one pixel, so picture and caption move with the press.
        if (pressed)
            r.translate(1, 1);
    } else {
        // Filled by hand without text or icon, since only the bevel is wanted from the style; the
        // contents are drawn below for both looks.
        QStyleOptionButton option;
        option.initFrom(this);
        option.features = QStyleOptionButton::None;
        if (Active())
            option.features |= QStyleOptionButton::DefaultButton;
        option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
        r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    }

    r.adjust(FMargin, FMargin, -FMargin, -FMargin);
    p.setFont(font());

    if (FKind != cbkNone && !FGlyph.isNull()) {
        QPixmap glyph = FGlyph;
        if (!enabled) {
            QStyleOption option;
            option.initFrom(this);
            glyph = style()->generatedIconPixmap(QIcon::Disabled, FGlyph, &option);
        }
        // One pixel up and left of r centres a 16-pixel glyph in a flat 24-pixel button with
        // margin 4: it covers rows 4 to 19, with four free above and below.
        p.drawPixmap(r.left() - 1, r.top() - 1, glyph);
    }

    const int box = FRectWidth;
    QRect b, caption = r;
    if (FRectAlignment & Qt::AlignRight) {
        // QRect's right edge is inclusive, hence the + 1. With r ending at 69 and a box of 16, b
        // covers 54 to 69 and the caption ends at 49, four pixels of spacing before it.
        b = QRect(QPoint(r.right() + 1 - box, r.top()), QPoint(r.right(), r.bottom()));
        caption.setRight(b.left() - 1 - FSpacing);
    } else {
        b = QRect(r.left(), r.top(), box, r.height());
        caption.setLeft(r.left() + box + FSpacing);
    }
    const bool swatch = FKind == cbkNone && FRectWidth > 0;
    if (swatch) {
        if (enabled) {
            p.setPen(pal.color(QPalette::WindowText));
            p.setBrush(FRectColor);
        } else {
            p.setPen(pal.color(QPalette::Dark));
            p.setBrush(Qt::NoBrush);
        }
        // A one-pixel pen makes drawRect cover one pixel more to the right and below than the
        // rectangle's size, so it is reduced to stay inside b.
        p.drawRect(b.adjusted(0, 0, -1, -1));
    }

    const int flags = int(FTextAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter |
                      Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (enabled) {
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(caption, flags, text());
    } else {
        // The light copy lies one pixel down and right and must come first; the dark text over it
        // gives the embossed look of a disabled caption.
        p.setPen(pal.color(QPalette::Light));
        p.drawText(caption.translated(1, 1), flags, text());
        p.setPen(pal.color(QPalette::Dark));
        p.drawText(caption, flags, text());
    }

    if (Active() && focused) {
        // The dotted frame hugs the swatch from one pixel outside if there is one; otherwise it
        // runs just inside the flat edge, or inset by the margin on a bevelled button.
        const QRect focus = swatch   ? b.adjusted(-1, -1, 1, 1)
                            : Flat() ? rect().adjusted(1, 1, -1, -1)
                                     : rect().adjusted(FMargin, FMargin, -FMargin, -FMargin);
        QPen pen(pal.color(QPalette::ButtonText), 1);
        pen.setDashPattern({1, 1});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(focus.adjusted(0, 0, -1, -1));
    }
}

void TColorBtn::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    // While some widget holds the mouse, as during a drag, passing over this button must not light
    // it.
    if (FHot || !isEnabled() || QWidget::mouseGrabber())
        return;
    FHot = true;
    if (Flat())
        repaint();
}

void TColorBtn::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    // Cleared also while disabled, so that a button enabled later does not light up with the
    // mouse elsewhere.
    if (!FHot)
        return;
    FHot = false;
    if (Flat())
        update();
}

void TColorBtn::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // A new font changes the caption's width and with it sizeHint.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange)
        Changed();
}

// The row is returned without a parent, so the caller has to put it into the dialog's layout. OK
// is created first and so comes first in the tab order too.
QHBoxLayout* OkCancelRow(QWidget* dialog, TColorBtn*& ok, TColorBtn*& cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ok = new TColorBtn(dialog);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->SetKind(cbkOk);
    cancel = new TColorBtn(dialog);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->SetKind(cbkCancel);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch(1);
    return row;
}
