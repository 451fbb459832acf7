// The about box.
#include "shell/uAbout.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>

#include "core/HelpLinks.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/Icons.h"

// Builds a fixed-size about box whose text is placed at hard-coded coordinates and whose banner
// and border are painted by hand. The constructor renders the banner once, sizes the window, then
// creates the labels, which depend on that width. The mail and web labels become links through an
// event filter, which recolours them under the pointer and runs the matching callback on a left
// click. Keys are handled by the dialog itself.
static constexpr int BannerWidth = 350;
static constexpr int BannerHeight = 70;

// The pixmap is sized in device pixels but drawn in logical ones: at ratio 2 it holds 700 x 140
// pixels and still covers 350 x 70.
static QPixmap RenderBanner(qreal ratio) {
    InitLumkoResources();
    QSvgRenderer svg(QStringLiteral(":/pictures/about-banner.svg"));
    QPixmap pixmap(QSize(BannerWidth, BannerHeight) * ratio);
    // Set before the painter opens, so that the render rectangle below is taken in logical units.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents; the fill also leaves a plain white banner when the SVG
    // cannot be loaded.
    pixmap.fill(Qt::white);
    if (svg.isValid()) {
        QPainter p(&pixmap);
        svg.render(&p, QRectF(0, 0, BannerWidth, BannerHeight));
    }
    return pixmap;
}

// Borrows the caption Qt gives its own OK button, so it follows Qt's translation and the
// platform's style. The temporary box owns the button; only the text outlives it.
static QString StandardOkText() {
    QDialogButtonBox box(QDialogButtonBox::Ok);
    return box.button(QDialogButtonBox::Ok)->text();
}

TAboutForm::TAboutForm(QWidget* parent, const QString& mailAddress, const QString& webAddress,
                       std::function<void()> openMail, std::function<void()> openWeb)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), FOpenMail(std::move(openMail)),
      FOpenWeb(std::move(openWeb)) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    FBanner = RenderBanner(devicePixelRatioF());
    // One pixel is left on each side of the banner for the border. This must come before the first
    // AddLabel, which reads width().
    setFixedSize(BannerWidth + 2, ClientHeight);

    AddLabel(80, 88, QStringLiteral("Lumko - treetype notebook"));
    AddLabel(80, 104, QStringLiteral("Version %1.%2").arg(ProgramVersionMajor).arg(ProgramVersionMinor));
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Bevel"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(80, 120, 257, 2);
    AddLabel(80, 136, QStringLiteral("Author:"));
    AddLabel(168, 136, QStringLiteral("The Lumko authors"));
    AddLabel(80, 152, QStringLiteral("Programmer: "));
    AddLabel(168, 152, QStringLiteral("The Lumko authors"));
    AddLabel(80, 176, QStringLiteral("Thanks to:"));
    AddLabel(168, 176, QStringLiteral("<nobody>"));
    AddLabel(80, 216, QStringLiteral("e-mail:"));
    LabelMAIL = AddLabel(168, 216, mailAddress);
    LabelMAIL->setObjectName(QStringLiteral("LabelMAIL"));
    AddLabel(80, 232, QStringLiteral("web-site:"));
    LabelHTTP = AddLabel(168, 232, webAddress);
    LabelHTTP->setObjectName(QStringLiteral("LabelHTTP"));
    for (QLabel* link : {LabelMAIL, LabelHTTP}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setAttribute(Qt::WA_Hover);
        // The labels are plain QLabels, so their pointer events are caught here instead of in a
        // subclass.
        link->installEventFilter(this);
        SetHot(link, false);
    }

    SpeedButtonOk = new TColorBtn(this);
    SpeedButtonOk->setObjectName(QStringLiteral("SpeedButtonOk"));
    SpeedButtonOk->setText(StandardOkText());
    SpeedButtonOk->SetModalResult(mrOk);
    SpeedButtonOk->setGeometry(301, 257, 40, 23);
    // A speed button: never the focus, so the keys of the box always reach the box.
    SpeedButtonOk->setFocusPolicy(Qt::NoFocus);

    // Centres on the area free of panels: with 1920 x 1040 available at the origin, the centre
    // (959, 519) less (175, 144) puts the corner at (784, 375). Without a screen the box is not
    // moved.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TAboutForm::~TAboutForm() = default;

QLabel* TAboutForm::AddLabel(int left, int top, const QString& text) {
    auto* label = new QLabel(this);
    // Keeps markup in an address, or the angle brackets of "<nobody>", from being read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    // The addresses are settings and may be long: they end before the box's edge, whole in
    // their tooltip.
    const int room = width() - left - 6;
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
    label->setText(shown);
    if (shown != text)
        label->setToolTip(text);
    // No layout manages the labels, so each is fitted to its shown text; for the links this is
    // also the clickable area.
    label->adjustSize();
    return label;
}

void TAboutForm::SetHot(QLabel* label, bool hot) {
    QPalette pal = label->palette();
    // The normal colour comes from the dialog, because the label's own palette has been
    // overwritten by earlier calls.
    pal.setColor(QPalette::WindowText,
                 hot ? HotColor() : palette().color(QPalette::Active, QPalette::WindowText));
    label->setPalette(pal);
    QFont font = label->font();
    font.setUnderline(hot);
    label->setFont(font);
}

void TAboutForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.drawPixmap(1, 1, FBanner);
    p.setPen(Qt::black);
    // drawRect covers one pixel more than the width and height it is given; without the adjustment
    // the right and bottom edges would fall outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label && (label == LabelMAIL || label == LabelHTTP)) {
        switch (event->type()) {
        case QEvent::Enter:
            SetHot(label, true);
            break;
        case QEvent::Leave:
            SetHot(label, false);
            break;
        case QEvent::MouseButtonRelease:
            // The label pressed receives the release even when the pointer has left it, so
            // dragging off before letting go cancels the click.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                const std::function<void()>& open = label == LabelMAIL ? FOpenMail : FOpenWeb;
                if (open)
                    Dispatch(open);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
        // Escape accepts as well, where QDialog by itself would reject, so the result is the same
        // for all four keys.
        accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
