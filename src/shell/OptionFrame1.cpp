/*
 * Builds a column of headed groups of controls, then copies option values into those controls and
 * back out of them. The constructor creates every control, so the other methods can use the
 * pointers without null checks. SetOptions fills the controls from a value, the user changes them,
 * and Options builds a fresh value from their state. Between those two calls the widgets are the
 * only place the choices are held. Browse is the side path: it puts a picked file name into the
 * edit and selects the button that goes with it.
 */
#include "shell/OptionFrame1.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/FileLists.h"
#include "core/uUtils.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"

// A heading with a line to its right.
static QWidget* Heading(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    auto* label = new QLabel(text, row);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    auto* line = new QFrame(row);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The stretch of 1 gives the line all the width that the label leaves free.
    layout->addWidget(line, 1);
    return row;
}

// Gives the widget a row of its own, set 8 pixels in from the heading above it. The row layout
// passes to the outer layout, while the widget keeps the parent it was created with.
static void Indented(QVBoxLayout* layout, QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 0, 0);
    row->addWidget(widget);
    layout->addLayout(row);
}

TFrame1::TFrame1(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Frame1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(2);
    // Rows appear in the order of these calls, since each one appends to the same column.
    auto check = [this, layout](const char* name, const char* text) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        box->setObjectName(QString::fromLatin1(name));
        Indented(layout, box);
        return box;
    };
    layout->addWidget(Heading(QStringLiteral("Interface"), this));
    AlwaysOnTopCheckBox = check("AlwaysOnTopCheckBox", "Always on top");
    ToTrayCheck = check("ToTrayCheck", "Minimize to System Tray");
    FlatButtonCheck = check("FlatButtonCheck", "Flat toolbar");
    // Shown but greyed out; neither SetOptions nor Options touches this box or WideMenuCheck.
    FlatButtonCheck->setEnabled(false);
    MinimizeOnEscCheck = check("MinimizeOnEscCheck", "Minimize by \"Esc\" button");
    WideMenuCheck = check("WideMenuCheck", "High menu");
    WideMenuCheck->setEnabled(false);

    layout->addWidget(Heading(QStringLiteral("On run"), this));
    // These buttons all have the frame as parent, and Qt makes radio buttons with the same parent
    // exclusive. That is what ties the three together without a button group.
    auto radio = [this, layout](const char* name, const char* text) {
        auto* button = new QRadioButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::fromLatin1(name));
        Indented(layout, button);
        return button;
    };
    LoadNewFileRadioButton = radio("LoadNewFileRadioButton", "Create new file");
    LoadLastFileRadioButton = radio("LoadLastFileRadioButton", "Load last recent");
    LoadDirectFileRadioButton = radio("LoadDirectFileRadioButton", "Load file:");
    // One button is checked from the start, so the group has a choice even before SetOptions is
    // called.
    LoadNewFileRadioButton->setChecked(true);
    auto* fileRow = new QHBoxLayout;
    fileRow->setContentsMargins(24, 0, 0, 0);
    fileRow->setSpacing(0);
    LoadFirstFileEdit = new QLineEdit(this);
    LoadFirstFileEdit->setObjectName(QStringLiteral("LoadFirstFileEdit"));
    fileRow->addWidget(LoadFirstFileEdit, 1);
    LoadFirstFileBrowse = new QToolButton(this);
    LoadFirstFileBrowse->setObjectName(QStringLiteral("LoadFirstFileBrowse"));
    LoadFirstFileBrowse->setText(QStringLiteral("..."));
    LoadFirstFileBrowse->setToolTip(QStringLiteral("Обзор"));
    LoadFirstFileBrowse->setStatusTip(QString());
    connect(LoadFirstFileBrowse, &QToolButton::clicked, this, [this] { Dispatch([this] { Browse(); }); });
    fileRow->addWidget(LoadFirstFileBrowse);
    layout->addLayout(fileRow);
    // Typing a name chooses to load it.
    connect(LoadFirstFileEdit, &QLineEdit::textEdited, this,
            [this] { LoadDirectFileRadioButton->setChecked(true); });

    layout->addWidget(Heading(QStringLiteral("Notebooks"), this));
    NewUtf8Check = check("NewUtf8Check", "New notebooks use UTF-8");
    NewUtf8Check->setToolTip(QStringLiteral(
        "A new notebook keeps every character; programs that know only code pages cannot read it"));

    layout->addWidget(Heading(QStringLiteral("Lists' capacity"), this));
    auto* lists = new QHBoxLayout;
    lists->setContentsMargins(8, 0, 0, 0);
    auto* spins = new QGridLayout;
    auto spin = [this, spins](const char* name, const char* label, int row) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        // The spin box also clamps values set from code, so a stored capacity outside this range
        // is shown, and later returned, as the nearest limit.
        s->setRange(MinListCapacity, MaxListCapacity);
        auto* l = new QLabel(QString::fromUtf8(label), this);
        l->setBuddy(s);
        spins->addWidget(l, row, 0);
        spins->addWidget(s, row, 1);
        return s;
    };
    HistMaxSpinEdit = spin("HistMaxSpinEdit", "Recent", 0);
    FavMaxSpinEdit = spin("FavMaxSpinEdit", "Favorites", 1);
    lists->addLayout(spins);
    lists->addSpacing(40);
    // The Tab key buttons get this box as their parent, which makes them a separate exclusive
    // group. With the frame as parent, choosing one would uncheck the "On run" choice.
    TabKeyRadioGroup = new QGroupBox(QStringLiteral("Tab key "), this);
    TabKeyRadioGroup->setObjectName(QStringLiteral("TabKeyRadioGroup"));
    auto* tabs = new QHBoxLayout(TabKeyRadioGroup);
    TabKeyCtrlTab = new QRadioButton(QStringLiteral("Ctrl+Tab"), TabKeyRadioGroup);
    TabKeyCtrlTab->setObjectName(QStringLiteral("TabKeyCtrlTab"));
    TabKeyTab = new QRadioButton(QStringLiteral("Tab"), TabKeyRadioGroup);
    TabKeyTab->setObjectName(QStringLiteral("TabKeyTab"));
    TabKeyCtrlTab->setChecked(true);
    tabs->addWidget(TabKeyCtrlTab);
    tabs->addWidget(TabKeyTab);
    lists->addWidget(TabKeyRadioGroup, 1);
    layout->addLayout(lists);
    // Takes up the spare height, so the rows stay together at the top when the page is taller than
    // they need.
    layout->addStretch(1);
}

void TFrame1::Browse() {
    const QString filter = QString::fromStdString(
        FilterToQt("Notes Info Base (*.nib)|*.nib|Все файлы (*.*)|*.*"));
    const QString current = LoadFirstFileEdit->text();
    // The dialog starts in the folder of the name already typed: "/home/u/a.nib" gives "/home/u".
    // A relative name is resolved against the working directory, and an empty edit passes an empty
    // folder.
    const QString dir = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QString name = Questions().OpenFileName(this, QStringLiteral("Open"), dir, filter);
    // After a cancel both the edit and the chosen button stay as they were.
    if (name.isEmpty())
        return;
    LoadFirstFileEdit->setText(name);
    // setText does not emit textEdited, so the connection that reacts to typing does not run here
    // and the button has to be checked explicitly.
    LoadDirectFileRadioButton->setChecked(true);
}

void TFrame1::SetOptions(const TLmkOptions& o) {
    AlwaysOnTopCheckBox->setChecked(o.AlwaysOnTop);
    ToTrayCheck->setChecked(o.ToTray);
    MinimizeOnEscCheck->setChecked(o.MinimizeOnEsc);
    // Qt ignores unchecking the checked button of an exclusive group; checking another one is what
    // clears it. Going from NewFile to DirectFile, the first call changes nothing and the third
    // moves the mark.
    LoadNewFileRadioButton->setChecked(o.OnRun == TOnRun::NewFile);
    LoadLastFileRadioButton->setChecked(o.OnRun == TOnRun::LastRecent);
    LoadDirectFileRadioButton->setChecked(o.OnRun == TOnRun::DirectFile);
    // RunFile holds the name as bytes in the file system's encoding, so it is decoded here and
    // encoded again in Options. Filling the edit from code leaves the button chosen above alone.
    LoadFirstFileEdit->setText(QFile::decodeName(QByteArray::fromStdString(o.RunFile)));
    HistMaxSpinEdit->setValue(o.MaxRecentCount);
    FavMaxSpinEdit->setValue(o.MaxFavoriteCount);
    TabKeyCtrlTab->setChecked(o.TabKey == TTabKey::CtrlTab);
    TabKeyTab->setChecked(o.TabKey == TTabKey::Tab);
    NewUtf8Check->setChecked(o.NewUtf8);
}

TLmkOptions TFrame1::Options() const {
    // Starts from a default value, not from the one given to SetOptions, so a field not assigned
    // below comes back with its default.
    TLmkOptions o;
    o.AlwaysOnTop = AlwaysOnTopCheckBox->isChecked();
    o.ToTray = ToTrayCheck->isChecked();
    o.MinimizeOnEsc = MinimizeOnEscCheck->isChecked();
    // NewFile is the fallback when neither of the other two buttons is checked.
    o.OnRun = LoadLastFileRadioButton->isChecked()     ? TOnRun::LastRecent
              : LoadDirectFileRadioButton->isChecked() ? TOnRun::DirectFile
                                                       : TOnRun::NewFile;
    // The name is returned whichever button is chosen, so it is not lost while another start
    // action is selected. Spaces at either end are dropped, those inside are kept: " /a b.nib "
    // becomes "/a b.nib".
    o.RunFile = QFile::encodeName(LoadFirstFileEdit->text().trimmed()).toStdString();
    o.MaxRecentCount = HistMaxSpinEdit->value();
    o.MaxFavoriteCount = FavMaxSpinEdit->value();
    o.TabKey = TabKeyTab->isChecked() ? TTabKey::Tab : TTabKey::CtrlTab;
    o.NewUtf8 = NewUtf8Check->isChecked();
    return o;
}
