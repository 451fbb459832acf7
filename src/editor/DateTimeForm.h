// "Insert Date/Time": the moment the dialog opened in the fourteen formats; OK or a
// double-click picks one. Created, run modally and destroyed by each use.
#pragma once

#include <QDialog>

#include "core/DateTime.h"

class QListWidget;
class TColorBtn;

class TDateTimeForm : public QDialog {
    Q_OBJECT
public:
    TDateTimeForm(QWidget* parent, TDateTime moment, const TFormatSettings& fs);

    // The text of the selected entry.
    QString SelectedText() const;

    // Children, owned by the dialog.
    QListWidget* ListBox = nullptr;
    TColorBtn* InsButton = nullptr;
    TColorBtn* CButton = nullptr;
};
