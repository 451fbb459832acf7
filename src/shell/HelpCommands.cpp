// The help commands.
#include "shell/HelpCommands.h"

#include <QFileInfo>
#include <QMenu>
#include <QSysInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/HelpLinks.h"
#include "core/Lifecycle.h"
#include "core/Notebook.h"
#include "core/uUtils.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/Desktop.h"
#include "shell/MessageBox.h"
#include "shell/ShownText.h"
#include "shell/uAbout.h"

// Without a store (a process that made none) the built-in addresses hold.
static QString FeedbackAddress(TLmkRegFile* reg) {
    return QString::fromStdString(reg ? reg->ReadFeedbackAddress() : DefaultFeedbackAddress);
}
static QString WebSiteAddress(TLmkRegFile* reg) {
    return QString::fromStdString(reg ? reg->ReadWebSiteAddress() : DefaultWebSiteAddress);
}
static QString ContactAddress(TLmkRegFile* reg) {
    return QString::fromStdString(reg ? reg->ReadContactAddress() : DefaultContactAddress);
}

// The link as it was built: already percent-encoded, so Qt must not encode it again.
static QUrl EncodedUrl(const QString& link) {
    return QUrl::fromEncoded(link.toUtf8());
}

// The help page is looked for once, here. Actions come before entries, because CreateEntries
// fetches them by the names under which CreateActions registers them.
THelpCommands::THelpCommands(TWorkbench& workbench)
    : W(workbench), FHelpFile(QFile::decodeName(QByteArray::fromStdString(
                        FindHelpFile(ProgramFolder())))) {
    CreateActions();
    CreateEntries();
}

// The lambdas hold this object, so it must live as long as the actions can be triggered. The
// commands that raise ELumkoError do not catch it; that is left to whoever runs the action.
void THelpCommands::CreateActions() {
    W.AddAction(QStringLiteral("HelpContents"), QStringLiteral("Help"), QKeySequence(Qt::Key_F1),
                QStringLiteral("Help|Show the help page"), [this] { OpenHelp(); });
    W.AddAction(QStringLiteral("HelpWeb"), QStringLiteral("Web-site..."), {},
                QStringLiteral("Web-site|Open the web site of the program"),
                [this] { OpenWebSite(); });
    W.AddAction(QStringLiteral("HelpFeedBack"), QStringLiteral("Feedback..."), {},
                QStringLiteral("Feedback|Write to the authors by external program"),
                [this] { OpenFeedbackMail(); });
    W.AddAction(QStringLiteral("HelpAbout"), QStringLiteral("About..."),
                QKeySequence(Qt::CTRL | Qt::Key_F1),
                QStringLiteral("About|About the program"), [this] { ShowAboutBox(); });
    W.AddAction(QStringLiteral("FileSendMail"), QStringLiteral("Send mail..."), {},
                QStringLiteral("Send Mail|Send e-mail by external program"),
                [this] { SendMail(); });
}

void THelpCommands::CreateEntries() {
    const QString help = QStringLiteral("HelpMenu");
    const QString main = QStringLiteral("Main");
    // A new action for each call, since one action can stand only once in a menu. The window owns
    // them.
    auto separator = [this] {
        auto* s = new QAction(W.Window());
        s->setSeparator(true);
        return s;
    };
    W.AddEntry(help, main, W.Action(QStringLiteral("HelpContents")));
    W.AddEntry(help, main, separator());
    W.AddEntry(help, main, W.Action(QStringLiteral("HelpWeb")));
    W.AddEntry(help, main, W.Action(QStringLiteral("HelpFeedBack")));
    W.AddEntry(help, main, separator());
    W.AddEntry(help, main, W.Action(QStringLiteral("HelpAbout")));
    W.AddEntry(QStringLiteral("FileMenu"), QStringLiteral("Mail"),
               W.Action(QStringLiteral("FileSendMail")));
}

// A folder or an empty path counts as missing too. QFileInfo gives no reason for the failure, so
// the system's text for ENOENT is added to the message by hand.
void THelpCommands::OpenHelp() {
    // The desktop starts a viewer whatever the path; only we can tell that the page is gone.
    if (!QFileInfo(FHelpFile).isFile())
        throw ELumkoError(FormatStr(MsgCannotOpen, ShownPath(FHelpFile.toStdString()).c_str()) +
                          "\n" + std::strerror(ENOENT));
    // fromLocalFile encodes what a path may hold but a link may not: a "#" in a folder name would
    // otherwise start a fragment and cut the path short.
    OpenThroughDesktop(QUrl::fromLocalFile(FHelpFile), FHelpFile);
}

void THelpCommands::OpenWebSite() {
    const QString address = WebSiteAddress(W.Settings());
    // In strict mode a malformed address gives an invalid QUrl rather than a repaired guess. The
    // address is passed as text as well, because an invalid QUrl has none to show in the message.
    OpenThroughDesktop(QUrl(address, QUrl::StrictMode), address);
}

QString THelpCommands::BuildFeedbackMail() const {
    // Qt's values replace two of the facts: the architecture only when Qt names one, Csd in every
    // case. The link is built anew on each call, so a changed feedback address takes effect at
    // once.
    TSystemFacts facts = ReadSystemFacts();
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (!arch.isEmpty())
        facts.Architecture = arch.toStdString();
    facts.Csd = QSysInfo::prettyProductName().toStdString();
    return QString::fromStdString(
        BuildFeedbackLink(FeedbackAddress(W.Settings()).toStdString(), facts));
}

void THelpCommands::OpenFeedbackMail() {
    // A failure names the address alone, not the whole link built from the system facts.
    OpenThroughDesktop(EncodedUrl(BuildFeedbackMail()), FeedbackAddress(W.Settings()));
}

void THelpCommands::ShowAboutBox() {
    // The feedback address is kept with its "mailto:" prefix, whose seven characters are cut for
    // display. The contact address is kept without it, which is why SendMail puts the prefix in
    // front for its message.
    QString mail = FeedbackAddress(W.Settings());
    mail.remove(0, 7); // "mailto:"
    // The box gets the same two commands as the menu, so its links open and fail in the same way.
    TAboutForm box(W.Window(), mail, WebSiteAddress(W.Settings()), [this] { OpenFeedbackMail(); },
                   [this] { OpenWebSite(); });
    box.exec();
}

// Offers to save a changed notebook, then opens a mail link built from the contact address and the
// notebook's name. Cancelling the file name question does not stop the mail; any other exception
// from the save leaves this method before a link is built.
void THelpCommands::SendMail() {
    TNotebook& nb = W.Notebook();
    if (nb.Modified()) {
        // A save error ends the command; a cancelled file name question only the save.
        try {
            W.Action(QStringLiteral("FileSave"))->Execute();
        } catch (const EAbort&) {
        }
    }
    // The name is stored in the notebook's own code page, while the link is built from UTF-8.
    const std::string name = DecodeToUtf8(nb.InfoList.Value("Name"), nb.CodePage);
    const QString link = QString::fromStdString(
        BuildSendMailLink(ContactAddress(W.Settings()).toStdString(), name));
    // Asks the service directly instead of through OpenThroughDesktop, so that a failure appears
    // as a warning under this command's own title and is not raised as an error.
    if (!Desktop().OpenUrl(EncodedUrl(link)))
        ShowMessageBox(QStringLiteral("Sending e-mail"),
                       QStringLiteral("Mail sending error: ") +
                           DesktopFailure(QStringLiteral("mailto:") + ContactAddress(W.Settings())),
                       MB_OK | MB_ICONWARNING);
}
