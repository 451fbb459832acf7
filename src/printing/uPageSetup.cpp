/*
 * A modal dialog for the four print margins in whole millimetres, beside a small picture of a page
 * on which a blinking bar marks the edge being edited. Each margin box carries its edge number as
 * a property; the event filter reads it when the box gets the focus, hands it to the preview and
 * starts the timer that blinks the bar. OK parses the boxes, compares them with the minimum
 * margins the caller's function returns, and only then writes to the settings and closes.
 */
#include "printing/uPageSetup.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <optional>

#include "core/PrintLayout.h"
#include "core/uUtils.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/MessageBox.h"

// Does two jobs: its presence tells the event filter that a widget is a margin box, and its value
// is the edge number that Marker expects.
static const char* const TagProperty = "Tag";
static const char* const MsgBadMargins =
    "One or more feilds contains unavaliable values. Change them please.";
static const char* const MsgOutOfArea = "Text is out of printable area. Change values?";

// A page over its shadow, the text area dotted inside, a block of tiny text, and the marker.
class TPagePreview : public QWidget {
public:
    explicit TPagePreview(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("PagePreview"));
        // Leaves 4 pixels free on every side of page and shadow: 4 + 89 + 8 + 4 = 105 wide and 4 +
        // 113 + 8 + 4 = 129 high.
        setFixedSize(Page.right() + 1 + Shadow + 4, Page.bottom() + 1 + Shadow + 4);
    }
    static constexpr int Shadow = 8;
    const QRect Page{4, 4, 89, 113};
    // 1 is top, 2 bottom, 3 left, 4 right; 0, before any box has had the focus, means no edge.
    int Edge = 0;
    bool Visible = false;

    // The bar lies inside the page's outline. QRect's bottom() and right() are the last pixel
    // within, hence the + 1: the inner rectangle ends at y = 115, so the bottom bar starts at 115
    // + 1 - 7 = 109 and covers 109 to 115.
    QRect Marker() const {
        const QRect inner = Page.adjusted(1, 1, -1, -1);
        constexpr int Thick = 7;
        switch (Edge) {
        case 1: return {inner.left(), inner.top(), inner.width(), Thick};
        case 2: return {inner.left(), inner.bottom() + 1 - Thick, inner.width(), Thick};
        case 3: return {inner.left(), inner.top(), Thick, inner.height()};
        case 4: return {inner.right() + 1 - Thick, inner.top(), Thick, inner.height()};
        default: return {};
        }
    }

protected:
    // Painted from back to front: the page hides all of the shadow but its right and bottom
    // strips, and the marker comes last, over the text. The dotted text area has a fixed inset and
    // does not follow the margins typed.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(Page.translated(Shadow, Shadow), palette().color(QPalette::Dark));
        p.fillRect(Page, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(Page.adjusted(0, 0, -1, -1));
        const QRect text = Page.adjusted(Shadow, Shadow, -Shadow, -Shadow);
        p.setPen(QPen(Qt::black, 0, Qt::DotLine));
        p.drawRect(text.adjusted(0, 0, -1, -1));
        QFont font(QStringLiteral("Comic Sans MS"));
        font.setPixelSize(5);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(text.adjusted(1, 1, -1, -1), Qt::AlignHCenter | Qt::TextWordWrap,
                   QString::fromUtf8("Приветствую Вас, пользователь, которому явно делать "
                                     "нечего.\r\n\tЕсли вам удасться это прочесть, то считайте "
                                     "себя хакером."));
        if (Visible && Edge)
            p.fillRect(Marker(), QColor(0xC0, 0xC0, 0xC0));
    }
};

// settings may be null: the default margins are shown then, and OK stores nothing. minimumMargins
// is kept and called only on OK, so the dialog opens even if that call would fail.
TPageSetupForm::TPageSetupForm(TLmkRegFile* settings, std::function<TMarginsRect()> minimumMargins,
                               QWidget* parent)
    : QDialog(parent), Settings(settings), MinimumMargins(std::move(minimumMargins)) {
    setObjectName(QStringLiteral("PageSetupForm"));
    setWindowTitle(QStringLiteral("Page Setup"));

    auto* group = new QGroupBox(QStringLiteral(" Margins "), this);
    auto* grid = new QGridLayout(group);
    // Each box takes three grid columns (caption, edit, unit), so the second pair starts at column
    // 3 and its edit is in column 4.
    const auto box = [&](const char* name, const char* label, int tag, int row, int column) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(3);
        // Digits only and at most three of them, so typing gives 0 to 999. An empty box passes
        // here and is caught on OK.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        edit->setProperty(TagProperty, tag);
        edit->installEventFilter(this);
        auto* caption = new QLabel(QString::fromLatin1(label), group);
        caption->setBuddy(edit);
        grid->addWidget(caption, row, column * 3);
        grid->addWidget(edit, row, column * 3 + 1);
        grid->addWidget(new QLabel(QStringLiteral("mm"), group), row, column * 3 + 2);
        return edit;
    };
    EditL = box("EditL", "Left:", 3, 0, 0);
    EditR = box("EditR", "Right:", 4, 0, 1);
    EditU = box("EditU", "Top:", 1, 1, 0);
    EditD = box("EditD", "Bottom:", 2, 1, 1);
    grid->setColumnMinimumWidth(3, 12);

    Preview = new TPagePreview(this);

    OkColorBtn = new TColorBtn(this);
    OkColorBtn->setObjectName(QStringLiteral("OkColorBtn"));
    OkColorBtn->SetKind(cbkOk);
    OkColorBtn->SetModalResult(mrNone); // closes only once the margins pass
    CancelColorBtn = new TColorBtn(this);
    CancelColorBtn->setObjectName(QStringLiteral("CancelColorBtn"));
    CancelColorBtn->SetKind(cbkCancel);
    CancelColorBtn->SetCancel(true);

    auto* left = new QVBoxLayout;
    left->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkColorBtn);
    buttons->addWidget(CancelColorBtn);
    left->addStretch(1);
    left->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addWidget(Preview, 0, Qt::AlignTop);
    main->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(EditL, EditR);
    setTabOrder(EditR, EditU);
    setTabOrder(EditU, EditD);
    setTabOrder(EditD, OkColorBtn);
    setTabOrder(OkColorBtn, CancelColorBtn);

    MarkerTimer = new QTimer(this);
    MarkerTimer->setObjectName(QStringLiteral("MarkerTimer"));
    // The bar changes every half second, so a whole blink takes one second.
    MarkerTimer->setInterval(500);
    connect(MarkerTimer, &QTimer::timeout, this, [this] { MarkerTimerTimer(); });
    connect(OkColorBtn, &QPushButton::clicked, this,
            [this] { Dispatch([this] { OkColorBtnClick(); }); });

    SetMargins(Settings ? Settings->ReadPrintMargins() : DefaultPrintMargins());
}

TPageSetupForm::~TPageSetupForm() = default;

void TPageSetupForm::SetMargins(const TMarginsRect& m) {
    EditL->setText(QString::number(m.Left));
    EditU->setText(QString::number(m.Top));
    EditR->setText(QString::number(m.Right));
    EditD->setText(QString::number(m.Bottom));
}

int TPageSetupForm::MarkerEdge() const {
    return Preview->Edge;
}

bool TPageSetupForm::MarkerVisible() const {
    return Preview->Visible;
}

QRect TPageSetupForm::MarkerRect() const {
    return Preview->Marker();
}

void TPageSetupForm::MarkerTimerTimer() {
    Preview->Visible = !Preview->Visible;
    Preview->update();
}

bool TPageSetupForm::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Other watched objects go straight to the base class.
    if (!edit || !edit->property(TagProperty).isValid())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        Preview->Edge = edit->property(TagProperty).toInt();
        // Shown at once rather than at the first tick, so a change of box is seen immediately.
        Preview->Visible = true;
        MarkerTimer->start();
        Preview->update();
        break;
    case QEvent::FocusOut:
        MarkerTimer->stop();
        Preview->Visible = false;
        Preview->update();
        break;
    case QEvent::Wheel: {
        // Without the focus the box ignores the wheel, so a margin is not changed by merely
        // scrolling over it.
        if (!edit->hasFocus())
            break;
        bool ok = false;
        // An empty box counts as 0, but ok stays false for it, which is why emptiness is tested
        // again below. When WheelMargin returns no value the text stays, and the event is consumed
        // all the same.
        const int current = edit->text().isEmpty() ? 0 : edit->text().toInt(&ok);
        if (edit->text().isEmpty() || ok)
            if (const auto value =
                    WheelMargin(current, static_cast<QWheelEvent*>(event)->angleDelta().y()))
                edit->setText(QString::number(*value));
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TPageSetupForm::OkColorBtnClick() {
    TMarginsRect m;
    bool ok = true;
    for (auto [edit, value] : {std::pair{EditL, &m.Left}, std::pair{EditU, &m.Top},
                               std::pair{EditR, &m.Right}, std::pair{EditD, &m.Bottom}}) {
        bool parsed = false;
        *value = edit->text().toInt(&parsed);
        // One bad box is enough to fail; an empty text does not parse, so it ends in the message
        // and the dialog stays open.
        ok = ok && parsed;
    }
    if (!ok) {
        ShowMessageBox(QStringLiteral("Page Setup"), QString::fromLatin1(MsgBadMargins),
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    TMarginsRect minimum;
    // Finding the minimum may throw, for instance when the printer cannot be used. The dialog is
    // closed first and the error then goes on to the caller.
    try {
        minimum = MinimumMargins();
    } catch (...) {
        reject();
        throw;
    }
    // Raised on a copy, so that answering No still stores what was typed. If 3 is raised to 5, Yes
    // puts 5 in the box and keeps the dialog open until OK is pressed again, while No stores 3.
    TMarginsRect raised = m;
    if (RaiseMargins(raised, minimum)) {
        if (ShowMessageBox(QStringLiteral("Page Setup"), QString::fromLatin1(MsgOutOfArea),
                           MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
            SetMargins(raised);
            return;
        }
    }
    if (Settings)
        Settings->WritePrintMargins(m);
    accept();
}

// Returns true only after OK has gone through; by then the margins are already written, if there
// are settings.
bool ShowPageSetup(TLmkRegFile* settings, std::function<TMarginsRect()> minimumMargins,
                   QWidget* parent) {
    TPageSetupForm form(settings, std::move(minimumMargins), parent);
    return form.exec() == QDialog::Accepted;
}
