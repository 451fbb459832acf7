/*
 * Lays out the status bar as two sibling widgets, a row of panels and a hint label, and switches
 * between them. The setters write straight into the child widgets and the getters read back from
 * them, so there is no second copy of the state to keep in step. Setting a panel while a hint
 * covers it still takes effect and shows once the hint goes. The two figure functions only format
 * text and touch no widget.
 */
#include "shell/LumkoStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include "shell/Icons.h"
#include "shell/ShownText.h"

static constexpr int MarkWidth = 20;
static constexpr int MarkPicture = 16;
static constexpr int FiguresWidth = 70;
static constexpr int FileNameMinWidth = 50;

// The owner-drawn panel of the modified mark.
class TModifiedMark : public QWidget {
public:
    explicit TModifiedMark(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("ModifiedPanel"));
        setFixedWidth(MarkWidth);
        setMinimumHeight(MarkPicture);
    }
    // Writing this does not repaint; whoever changes it must also call update(), as
    // SetModifiedMark does.
    bool Modified = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Filled in both states, so clearing the mark also wipes the old picture.
        painter.fillRect(rect(), palette().color(QPalette::Button));
        if (!Modified)
            return;
        const qreal ratio = devicePixelRatioF();
        // The rendered picture is kept between paints and made again only when the pixel ratio
        // changes, as on a move to a screen with another scale.
        if (Picture.isNull() || Picture.devicePixelRatio() != ratio)
            Picture = SvgPixmap(QStringLiteral(":/icons/modified.svg"), MarkPicture, ratio);
        painter.drawPixmap(rect().topLeft(), Picture);
    }

private:
    QPixmap Picture;
};

static QLabel* AddFigures(QWidget* parent, QHBoxLayout* layout, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // A fixed width keeps the neighbouring panels from shifting as the digits change.
    label->setFixedWidth(FiguresWidth);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    layout->addWidget(label);
    return label;
}

TLumkoStatusBar::TLumkoStatusBar(QWidget* parent) : QStatusBar(parent) {
    // A grip would eat into the file name panel; the window's frame resizes it.
    setSizeGripEnabled(false);

    Panels = new QWidget(this);
    Panels->setObjectName(QStringLiteral("Panels"));
    auto* layout = new QHBoxLayout(Panels);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // Panel 0 has no width and shows nothing; it keeps the panels' numbering.
    auto* spare = new QWidget(Panels);
    spare->setObjectName(QStringLiteral("SparePanel"));
    spare->setFixedWidth(0);
    spare->hide();
    layout->addWidget(spare);

    Mark = new TModifiedMark(Panels);
    layout->addWidget(Mark);
    Position = AddFigures(Panels, layout, "PositionPanel");
    Lines = AddFigures(Panels, layout, "LinesPanel");

    FileName = new QLabel(Panels);
    FileName->setObjectName(QStringLiteral("FileNamePanel"));
    FileName->setMinimumWidth(FileNameMinWidth);
    // Ignored keeps a long name's size hint from widening the window; the panel takes the space
    // left over, down to its minimum width.
    FileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A file name that contains tags must show as typed, not be read as markup.
    FileName->setTextFormat(Qt::PlainText);
    layout->addWidget(FileName, 1);

    Hint = new QLabel(this);
    Hint->setObjectName(QStringLiteral("HintText"));
    Hint->setTextFormat(Qt::PlainText);
    Hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Hint->hide();

    // Both get the stretch, but a hidden widget takes no room, so the one shown fills the bar.
    addWidget(Panels, 1);
    addWidget(Hint, 1);
}

void TLumkoStatusBar::SetModifiedMark(bool modified) {
    if (Mark->Modified == modified)
        return;
    Mark->Modified = modified;
    Mark->update();
}

void TLumkoStatusBar::SetPosition(const QString& text) {
    Position->setText(text);
}
void TLumkoStatusBar::SetLines(const QString& text) {
    Lines->setText(text);
}
void TLumkoStatusBar::SetFileName(const QString& text) {
    FileName->setText(CutShown(text, ShownTextLength, TCutAt::Middle));
}

bool TLumkoStatusBar::ModifiedMark() const {
    return Mark->Modified;
}
QString TLumkoStatusBar::PositionText() const {
    return Position->text();
}
QString TLumkoStatusBar::LinesText() const {
    return Lines->text();
}
QString TLumkoStatusBar::FileNameText() const {
    return FileName->text();
}

void TLumkoStatusBar::ShowHint(const QString& text) {
    Hint->setText(CutShown(text));
    Hint->setVisible(!text.isEmpty());
    Panels->setVisible(text.isEmpty());
}

bool TLumkoStatusBar::HintMode() const {
    // Judged by the text, not by isVisible(), which is also false while the window itself is
    // hidden.
    return !Hint->text().isEmpty();
}
QString TLumkoStatusBar::HintText() const {
    return Hint->text();
}

QString TLumkoStatusBar::PositionFigures(int line0, int column0) {
    return QString::asprintf("%d : %d", line0 + 1, column0 + 1);
}

QString TLumkoStatusBar::LineFigures(int lineCount, int caretLine0) {
    long long percent = 0;
    if (lineCount > 0) {
        // In whole numbers, so a half is exactly a half and rounds up.
        const long long line = static_cast<long long>(caretLine0) + 1;
        percent = (200 * line + lineCount) / (2LL * lineCount);
        if (percent > 100)
            percent = 100;
    }
    return QString::asprintf("%d - %lld%%", lineCount, percent);
}
