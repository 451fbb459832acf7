// "Chars' table": the 224 printable codes 32 to 255 of the notebook's code page in a grid of
// 16 by 14, with the selected cell's code in decimal and hexadecimal. A UTF-8 notebook holds
// every character: the grid shows Latin-1 (U+0020 to U+00FF), and a field takes any code point
// typed in hexadecimal. Modeless and on top;
// closing only hides it. It inserts through the function it was given, which must outlive it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <functional>

#include "core/CodePage.h"

class QLineEdit;
class QTableWidget;
class TColorBtn;

// A label that copies its buddy box's text when clicked.
class TCopyLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class TCharsForm : public QDialog {
    Q_OBJECT
public:
    TCharsForm(QWidget* parent, TCodePage cp, std::function<void(const QString&)> insert);

    // The character of the code point typed (UTF-8 only), else of the current cell;
    // ELumkoError for a code point that is no character.
    QString CurrentChar() const;
    // The code of a cell.
    static int CodeAt(int row, int column) { return 32 + 16 * row + column; }

    void ChGridDblClick();
    void CopyButtonClick();
    void InsButtonClick();

    // Children, owned by the dialog.
    QTableWidget* ChGrid = nullptr;
    TColorBtn* CopyButton = nullptr;
    TColorBtn* InsButton = nullptr;
    TColorBtn* CButton = nullptr;
    TCopyLabel* DecLabel = nullptr;
    QLineEdit* DecEdit = nullptr;
    TCopyLabel* HexLabel = nullptr;
    QLineEdit* HexEdit = nullptr;
    QLineEdit* CodePointEdit = nullptr; // UTF-8 only, else nullptr

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowCode();
    void InsertCurrent();

    std::function<void(const QString&)> FInsert;
    bool FSelected = false;
};
