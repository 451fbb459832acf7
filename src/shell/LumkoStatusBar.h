// The main window's status bar: five panels (an invisible one, the modified mark, the caret
// position, the line figures, the file name) or, while a command's hint is shown, one text.
// All widgets are children of the bar.
#pragma once

#include <QStatusBar>

class QLabel;
class QWidget;
class TModifiedMark;

class TLumkoStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TLumkoStatusBar(QWidget* parent = nullptr);

    void SetModifiedMark(bool modified);
    void SetPosition(const QString& text);
    void SetLines(const QString& text);
    void SetFileName(const QString& text);

    bool ModifiedMark() const;
    QString PositionText() const;
    QString LinesText() const;
    QString FileNameText() const;

    // A non-empty text replaces the panels by that one text; an empty one brings the panels
    // back as they were. The window routes its status tips here (QMainWindow would otherwise
    // hand them to showMessage, which HintMode does not see).
    void ShowHint(const QString& text);
    bool HintMode() const;
    QString HintText() const;

    // The position panel's text for a 0-based caret line and column: "line : column", from 1.
    static QString PositionFigures(int line0, int column0);
    // The line panel's text: the line count and the caret's line as a whole percentage of it
    // (halves rounded up, at most 100; 0 when there are no lines).
    static QString LineFigures(int lineCount, int caretLine0);

private:
    QWidget* Panels;
    TModifiedMark* Mark;
    QLabel* Position;
    QLabel* Lines;
    QLabel* FileName;
    QLabel* Hint;
};
