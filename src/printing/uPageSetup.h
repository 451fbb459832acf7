// The "Page Setup" dialog: the four page margins in whole millimetres, checked against the
// current printer's smallest margins, with a preview of the page whose marker blinks along
// the edge being edited. Built for one use; the settings must outlive it. It can be driven
// without exec(): the boxes, the wheel and the buttons act as the user's input does.
#pragma once

#include <QDialog>
#include <functional>

#include "settings/LmkRegFile.h" // TMarginsRect

class QLineEdit;
class QTimer;
class TColorBtn;
class TPagePreview;

class TPageSetupForm : public QDialog {
    Q_OBJECT
public:
    // minimumMargins gives the current printer's smallest margins in millimetres and throws
    // when there is no printer.
    TPageSetupForm(TLmkRegFile* settings, std::function<TMarginsRect()> minimumMargins,
                   QWidget* parent);
    ~TPageSetupForm() override;

    QLineEdit* EditL = nullptr;
    QLineEdit* EditR = nullptr;
    QLineEdit* EditU = nullptr;
    QLineEdit* EditD = nullptr;
    TColorBtn* OkColorBtn = nullptr;
    TColorBtn* CancelColorBtn = nullptr;
    TPagePreview* Preview = nullptr;
    QTimer* MarkerTimer = nullptr;

    // The edge the marker stands on (a box's tag: top 1, bottom 2, left 3, right 4; 0 none)
    // and whether it is in its visible phase.
    int MarkerEdge() const;
    bool MarkerVisible() const;
    // The strip the marker fills in the preview's coordinates; empty without an edge.
    QRect MarkerRect() const;
    // A tick of the marker timer: flips the marker's phase.
    void MarkerTimerTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OkColorBtnClick();
    void SetMargins(const TMarginsRect& m);

    TLmkRegFile* Settings;
    std::function<TMarginsRect()> MinimumMargins;
};

// Runs the dialog modally; returns whether it was closed with OK.
bool ShowPageSetup(TLmkRegFile* settings, std::function<TMarginsRect()> minimumMargins,
                   QWidget* parent);
