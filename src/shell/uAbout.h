// The about box: a borderless white window with the banner, the program's name and version,
// its people and the two addresses, which open the feedback mail and the web site when
// clicked. Enter, Escape or Space anywhere in it closes it, as does its OK button.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <functional>

class QLabel;
class TColorBtn;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // mailAddress and webAddress are shown; the callbacks run on a click on them, and the box
    // stays open. They must outlive the box.
    TAboutForm(QWidget* parent, const QString& mailAddress, const QString& webAddress,
               std::function<void()> openMail, std::function<void()> openWeb);
    ~TAboutForm() override;

    QLabel* LabelMAIL = nullptr;
    QLabel* LabelHTTP = nullptr;
    TColorBtn* SpeedButtonOk = nullptr;
    const QPixmap& Banner() const { return FBanner; }

    static constexpr int ClientHeight = 290;
    // The light blue of an address under the pointer.
    static QColor HotColor() { return QColor(0, 128, 255); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* AddLabel(int left, int top, const QString& text);
    void SetHot(QLabel* label, bool hot);

    QPixmap FBanner;
    std::function<void()> FOpenMail;
    std::function<void()> FOpenWeb;
};
