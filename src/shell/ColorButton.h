// The dialogs' own push button: drawn flat, lit under the mouse, with an OK or Cancel glyph
// or a colour swatch beside its caption. It keeps all of QPushButton's behaviour (clicked,
// default, focus) and adds the Cancel flag (Escape presses it) and a modal result that ends
// the dialog it stands in. Only the drawing is its own.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

class QHBoxLayout;
class QShortcut;

enum TClBtnKind { cbkNone, cbkOk, cbkCancel };
// How a click ends the dialog the button stands in: mrOk accepts it, mrCancel rejects it,
// mrNone leaves it open.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TColorBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TColorBtn(QWidget* parent = nullptr);
    ~TColorBtn() override;

    bool FlatAlways() const { return FFlatAlways; }
    // true also makes the button flat.
    void SetFlatAlways(bool value);
    bool Flat() const { return isFlat(); }
    void SetFlat(bool value);
    TClBtnKind Kind() const { return FKind; }
    // Glyph, caption, default and cancel flags and modal result of the kind (cbkNone clears
    // the caption and keeps the modal result).
    void SetKind(TClBtnKind kind);
    QColor RectColor() const { return FRectColor; }
    void SetRectColor(const QColor& color);
    int RectWidth() const { return FRectWidth; }
    // Above 0 turns the button into a swatch button: the kind goes back to cbkNone, the glyph
    // and caption stay.
    void SetRectWidth(int width);
    int Margin() const { return FMargin; }
    void SetMargin(int margin);
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment TextAlignment() const { return FTextAlignment; }
    void SetTextAlignment(Qt::Alignment alignment);
    // Qt::AlignLeft or Qt::AlignRight.
    Qt::Alignment RectAlignment() const { return FRectAlignment; }
    void SetRectAlignment(Qt::Alignment alignment);
    quint16 Spacing() const { return FSpacing; }
    void SetSpacing(quint16 spacing);

    // Escape anywhere in the button's window presses it, while it is visible and enabled.
    bool Cancel() const { return FCancelKey != nullptr; }
    void SetCancel(bool value);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult result) { FModalResult = result; }

    // The mouse is over the button.
    bool Hot() const { return FHot; }
    // The button Enter would press: focused, or the dialog's default button.
    bool Active() const;
    // The glyph the kind set (empty for cbkNone); a later swatch keeps it undrawn.
    const QPixmap& Glyph() const { return FGlyph; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Changed();
    void ClickDone();

    bool FFlatAlways = true;
    TClBtnKind FKind = cbkNone;
    QColor FRectColor = Qt::white;
    int FRectWidth = 0;
    int FMargin = 4;
    Qt::Alignment FTextAlignment = Qt::AlignHCenter;
    Qt::Alignment FRectAlignment = Qt::AlignLeft;
    quint16 FSpacing = 4;
    TModalResult FModalResult = mrNone;
    bool FHot = false;
    QPixmap FGlyph;
    QShortcut* FCancelKey = nullptr; // owned as a child
};

// The row most dialogs end with: an OK and a Cancel button of those kinds, centred, named
// "OkButton" and "CancelButton"; both are children of dialog.
QHBoxLayout* OkCancelRow(QWidget* dialog, TColorBtn*& ok, TColorBtn*& cancel);
