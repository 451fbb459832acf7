#include "shell/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include "core/uUtils.h"
#include "shell/Icons.h"
#include "shell/ShownText.h"

#include <iterator>

// A box whose button set has no way out (Abort, Retry, Ignore) must not be closed by Escape or
// the title bar: QMessageBox would otherwise pick Abort for both.
class TLumkoMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool CanEscape = true;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!CanEscape && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (!CanEscape) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

struct TButtonSet {
    QMessageBox::StandardButtons Buttons;
    QMessageBox::StandardButton Escape;
    // In the order the flags' default-button numbers count them.
    QMessageBox::StandardButton Order[3];
};

// Indexed by the flags' button set (MB_OK ... MB_RETRYCANCEL).
static const TButtonSet ButtonSets[] = {
    {QMessageBox::Ok, QMessageBox::Ok, {QMessageBox::Ok}},
    {QMessageBox::Ok | QMessageBox::Cancel,
     QMessageBox::Cancel,
     {QMessageBox::Ok, QMessageBox::Cancel}},
    {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
     QMessageBox::NoButton,
     {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}},
    {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
     QMessageBox::Cancel,
     {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}},
    {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, {QMessageBox::Yes, QMessageBox::No}},
    {QMessageBox::Retry | QMessageBox::Cancel,
     QMessageBox::Cancel,
     {QMessageBox::Retry, QMessageBox::Cancel}},
};

// The flags' default button, the first one when they name none of the set.
static QMessageBox::StandardButton DefaultButtonOf(const TButtonSet& set, unsigned flags) {
    const unsigned n = (flags & MB_DEFMASK) >> 8;
    if (n < 3 && set.Order[n] != QMessageBox::NoButton)
        return set.Order[n];
    return set.Order[0];
}

static const TButtonSet& ButtonSetOf(unsigned flags) {
    const unsigned set = flags & MB_TYPEMASK;
    // Button sets the box does not know get a plain OK, so the user can always answer.
    return set < std::size(ButtonSets) ? ButtonSets[set] : ButtonSets[MB_OK];
}

static int ButtonId(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

static QString PictureResource(TMessagePicture picture) {
    switch (picture) {
    case TMessagePicture::Exclamation:
        return QStringLiteral(":/icons/msg-exclamation.svg");
    case TMessagePicture::Question:
        return QStringLiteral(":/icons/msg-question.svg");
    case TMessagePicture::Information:
        return QStringLiteral(":/icons/msg-information.svg");
    case TMessagePicture::None:
        break;
    }
    return {};
}

std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* parent, const QString& caption,
                                              const QString& text, unsigned flags,
                                              const QStringList& buttonTexts) {
    auto box = std::make_unique<TLumkoMessageBox>(parent);
    box->setWindowTitle(CutShown(caption));
    // Messages quote file and section names, which must not be read as markup.
    box->setTextFormat(Qt::PlainText);
    // A text of megabytes would take the box seconds to lay out, and leave it without room for
    // its buttons; a long name without blanks would run past its edge.
    box->setText(QString::fromStdString(WrappableText(CutShownMessage(text).toStdString())));

    const TButtonSet& set = ButtonSetOf(flags);
    box->setStandardButtons(set.Buttons);
    box->setDefaultButton(DefaultButtonOf(set, flags));
    if (set.Escape != QMessageBox::NoButton)
        box->setEscapeButton(set.Escape);
    box->CanEscape = set.Escape != QMessageBox::NoButton;
    // The named sets are captions like any others, in the set's order.
    QStringList texts = buttonTexts;
    if ((flags & MB_TYPEMASK) == MB_YESNOCANCEL) {
        if (flags & MB_RESCUEBUTTONS)
            texts = {QStringLiteral("Restore"), QStringLiteral("Discard"), QStringLiteral("Later")};
        else if (flags & MB_OVERWRITESAVEAS)
            texts = {QStringLiteral("Overwrite"), QStringLiteral("Save As...")};
    }
    for (qsizetype i = 0; i < texts.size() && i < 3; ++i)
        if (QAbstractButton* b = box->button(set.Order[i]))
            b->setText(texts[i]);

    const TMessageBoxChoice choice = ChooseMessagePicture(flags);
    if (choice.Picture == TMessagePicture::None)
        box->setIcon(QMessageBox::NoIcon);
    else
        box->setIconPixmap(
            SvgPixmap(PictureResource(choice.Picture), 32, box->devicePixelRatioF()));
    return box;
}

int MessageBoxResult(const QMessageBox& box) {
    if (QAbstractButton* clicked = box.clickedButton())
        return ButtonId(box.standardButton(clicked));
    if (QAbstractButton* escape = box.escapeButton())
        return ButtonId(box.standardButton(escape));
    return IDCANCEL;
}

std::unique_ptr<QFileDialog> CreateFileDialog(QWidget* parent, const QString& caption,
                                              const QString& dir, const QString& qtFilter,
                                              bool save, const QString& defaultSuffix) {
    auto dialog = std::make_unique<QFileDialog>(parent, caption, dir, qtFilter);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog->setDefaultSuffix(defaultSuffix);
    dialog->setSizeGripEnabled(true);
    const QStringList filters = dialog->nameFilters();
    if (!filters.isEmpty())
        dialog->selectNameFilter(filters.first());
    return dialog;
}

static QWidget* Owner(QWidget* parent) {
    if (parent)
        return parent;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Asked while another program is active (a dropped file, an open request): the box still
    // belongs over the main window, not loose somewhere on the desktop.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

// Runs a dialog modally; false if it was destroyed meanwhile (its owner went away), in which
// case the pointer has let go of it.
template <class TDialog> static bool RunDialog(std::unique_ptr<TDialog>& dialog, int& result) {
    QPointer<TDialog> guard = dialog.get();
    result = dialog->exec();
    if (!guard) {
        (void)dialog.release();
        return false;
    }
    return true;
}

// The real service: modal Qt dialogs over the active window.
class TDialogQuestions : public TQuestionService {
public:
    int MessageBox(QWidget* parent, const QString& caption, const QString& text,
                   unsigned flags) override {
        return MessageBoxAs(parent, caption, text, flags, {});
    }
    int MessageBoxAs(QWidget* parent, const QString& caption, const QString& text,
                     unsigned flags, const QStringList& buttonTexts) override {
        auto box = CreateMessageBox(Owner(parent), caption, text, flags, buttonTexts);
        int result = 0;
        if (!RunDialog(box, result))
            return IDCANCEL;
        return MessageBoxResult(*box);
    }
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& qtFilter) override {
        return RunFileDialog(CreateFileDialog(Owner(parent), caption, dir, qtFilter, false));
    }
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& qtFilter, const QString& defaultSuffix) override {
        return RunFileDialog(
            CreateFileDialog(Owner(parent), caption, dir, qtFilter, true, defaultSuffix));
    }

private:
    static QString RunFileDialog(std::unique_ptr<QFileDialog> dialog) {
        int result = 0;
        if (!RunDialog(dialog, result) || result != QDialog::Accepted)
            return {};
        const QStringList files = dialog->selectedFiles();
        return files.isEmpty() ? QString() : files.first();
    }
};

static TDialogQuestions RealQuestions;
static TQuestionService* InstalledQuestions = nullptr;

TQuestionService& Questions() {
    return InstalledQuestions ? *InstalledQuestions : RealQuestions;
}

void SetQuestions(TQuestionService* service) {
    InstalledQuestions = service;
}

int ShowMessageBox(const QString& caption, const QString& text, unsigned flags,
                   const QStringList& buttonTexts) {
    if (!buttonTexts.isEmpty())
        return Questions().MessageBoxAs(nullptr, CutShown(caption), CutShownMessage(text), flags,
                                        buttonTexts);
    return Questions().MessageBox(nullptr, CutShown(caption), CutShownMessage(text), flags);
}

void ShowErrorBox(const QString& message) {
    const std::string text = ErrorBoxText(message.toStdString());
    ShowMessageBox(QStringLiteral("Lumko"), QString::fromStdString(text), MB_OK | MB_ICONHAND);
}

QString TQuestionService::OpenFolderName(QWidget* parent, const QString& caption,
                                         const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}
