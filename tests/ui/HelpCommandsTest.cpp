// The help commands through the real window: the "?" menu, the help page, the web site, the
// feedback mail, "Send mail..." and the about box, with the desktop replaced by a recorder.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <fstream>
#include <iterator>

#include "FormFixture.h"
#include "core/HelpLinks.h"
#include "core/uUtils.h"
#include "shell/ColorButton.h"
#include "shell/Desktop.h"
#include "shell/uAbout.h"

// Records what would go to the desktop; Fail makes the desktop refuse.
struct TRecordingDesktop : TDesktopService {
    // The recorder installs itself for its own lifetime and hands back nullptr at the end, so no
    // pointer to a destroyed recorder stays installed.
    TRecordingDesktop() { SetDesktop(this); }
    ~TRecordingDesktop() override { SetDesktop(nullptr); }
    bool OpenUrl(const QUrl& url) override {
        // The address is recorded before the result is decided, so a refused call leaves an entry
        // in Opened too.
        Opened.push_back(url);
        return !Fail;
    }
    std::vector<QUrl> Opened;
    bool Fail = false;
};

// Desktop is a member of the derived fixture, so it is installed after the base has built the
// window and removed before the base destroys it. Commands run from a test body therefore reach
// the recorder.
struct THelpCommandsTest : TFormFixture {
    void Run(const char* action) {
        Form->Action(QString::fromLatin1(action))->trigger();
        Idle();
    }
    // The recorded mail link's query, each item decoded.
    static QList<std::pair<QString, QString>> Fields(const QUrl& url) {
        // The query is split at "&" and "=" while still encoded and decoded only afterwards. A
        // subject sent as "x%26attach" thus comes back as one value "x&attach", not as two fields.
        return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    }
    TRecordingDesktop Desktop;
};

// The visible entries of a menu, separators as "-".
static QStringList Entries(QMenu* menu) {
    // Overload resolution prefers this function to the fixture's Entries for a non-const QMenu*.
    // Unlike that one it neither collapses runs of separators nor marks submenus, so a doubled
    // separator would appear as two "-" items.
    QStringList out;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST_F(THelpCommandsTest, TheMenusHoldTheCommands) {
    QMenu* help = Form->Menu(QStringLiteral("HelpMenu"));
    EXPECT_TRUE(help->menuAction()->isVisible());
    EXPECT_EQ(help->title(), "&?");
    EXPECT_EQ(Entries(help),
              QStringList({"Help", "-", "Web-site...", "Feedback...", "-", "About..."}));
    const QStringList file = Entries(Form->Menu(QStringLiteral("FileMenu")));
    const auto mail = file.indexOf(QStringLiteral("Send mail..."));
    // indexOf gives -1 for a missing entry and 0 for the first one. Both stop the test here, which
    // keeps the index mail - 1 below within the list.
    ASSERT_GT(mail, 0) << file.join(',').toStdString();
    EXPECT_EQ(file[mail - 1], "-");
    EXPECT_EQ(file.mid(mail + 1).last(), "Exit");

    EXPECT_EQ(Form->Action("HelpContents")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(Form->Action("HelpAbout")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F1));
    TAction* send = Form->Action("FileSendMail");
    EXPECT_EQ(send->toolTip(), "Send Mail");
    EXPECT_EQ(send->statusTip(), "Send e-mail by external program");
    for (const char* name : {"HelpContents", "HelpWeb", "HelpFeedBack", "HelpAbout", "FileSendMail"})
        EXPECT_TRUE(Form->Action(name)->isEnabled()) << name;
}

TEST_F(THelpCommandsTest, F1OpensTheHelpPageNextToTheProgramOrTellsItIsMissing) {
    const QString page = QString::fromStdString(ProgramFolder()) + "Lumko.html";
    QFile::remove(page); // left by a run that crashed
    // The script holds one answer, for the single message box that the missing page raises.
    Questions.Buttons = {IDOK};
    Key(Qt::Key_F1);
    EXPECT_TRUE(Desktop.Opened.empty());
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Questions.Asked[0].Caption, "Lumko");
    EXPECT_EQ(Questions.Asked[0].Flags, MB_OK | MB_ICONHAND);
    EXPECT_EQ(Questions.LastText(),
              "Can not open file \"" + page + "\".\nNo such file or directory.");

    // The page is looked for once, when the window is made.
    struct TRemove {
        // The guard is set up before the page is written, so a failing ASSERT that leaves the test
        // early still deletes the file. A page left behind would make the missing-page half fail
        // in a later run.
        QString Name;
        ~TRemove() { QFile::remove(Name); }
    } remove{page};
    // The temporary stream is flushed and closed at the end of this statement, so the page is
    // complete on disk before the new window looks for it.
    std::ofstream(page.toStdString()) << "<html></html>";
    // The new window is built while the old one still exists; the assignment then destroys the old
    // one. It is not activated as in the fixture, so the key below is sent to its tree explicitly
    // rather than to the focus widget.
    Form = std::make_unique<TLumkoForm>();
    Form->show();
    Idle();
    Key(Form->TV, Qt::Key_F1);
    ASSERT_EQ(Desktop.Opened.size(), 1u);
    EXPECT_EQ(Desktop.Opened[0], QUrl::fromLocalFile(page));
}

TEST_F(THelpCommandsTest, TheWebSiteIsTheSettingOrTheDefault) {
    Run("HelpWeb");
    RegFile->WriteString("Main", "WebSiteAddress", "https://notes.my.org/lumko?x=1");
    Run("HelpWeb");
    // A file: address is not accepted as a web site: the third run opens the default again. Since
    // the window is not rebuilt between the runs, this also shows that the setting is read each
    // time the command runs.
    RegFile->WriteString("Main", "WebSiteAddress", "file:///etc/passwd");
    Run("HelpWeb");
    ASSERT_EQ(Desktop.Opened.size(), 3u);
    EXPECT_EQ(Desktop.Opened[0], QUrl(DefaultWebSiteAddress));
    EXPECT_EQ(Desktop.Opened[1], QUrl("https://notes.my.org/lumko?x=1"));
    EXPECT_EQ(Desktop.Opened[2], QUrl(DefaultWebSiteAddress));
}

TEST_F(THelpCommandsTest, TheFeedbackMailTellsTheProgramAndTheSystem) {
    RegFile->WriteString("Main", "FeedbackAddress", "mailto:me@my.org");
    Run("HelpFeedBack");
    ASSERT_EQ(Desktop.Opened.size(), 1u);
    const QUrl url = Desktop.Opened[0];
    ASSERT_TRUE(url.isValid()) << url.toString().toStdString();
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "me@my.org");
    const auto fields = Fields(url);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0], std::pair(QStringLiteral("subject"), QStringLiteral("Lumko")));
    ASSERT_EQ(fields[1].first, "body");

    // The expected body is built from facts read here rather than from fixed values, so the
    // comparison does not depend on the machine's system or processor.
    const TSystemFacts facts = ReadSystemFacts();
    const QString arch = QSysInfo::currentCpuArchitecture();
    // The arg() call with three values replaces the markers in a single pass, so a "%2" inside a
    // system name would stay as it is. Lines end in \r\n, the line break of mail bodies.
    const QString expected =
        QStringLiteral("Feedback from the user of programm \"Lumko\".\r\nVersion 1.1.\r\n") +
        QStringLiteral("Version OS: %1 %2 (Build %3)\r\n")
            .arg(QString::fromStdString(facts.OsName), QString::fromStdString(facts.OsRelease),
                 QString::fromStdString(facts.OsBuild)) +
        "Version CSD: " + QSysInfo::prettyProductName() + "\r\n" +
        "Processor's number: " + QString::fromStdString(facts.Processors) + "\r\n" +
        "Processor's architecture: " + (arch.isEmpty() ? QString(UnknownFact) : arch) + "\r\n" +
        "Family: " + QString::fromStdString(facts.Family) + "\r\n" +
        "Model: " + QString::fromStdString(facts.Model) + "\r\n" +
        "Stepping: " + QString::fromStdString(facts.Stepping) + "\r\n";
    EXPECT_EQ(fields[1].second, expected);
    // On this machine the processor's identity is read, not left unknown.
    std::ifstream in("/proc/cpuinfo");
    const std::string cpuinfo{std::istreambuf_iterator<char>(in), {}};
    // Processors of other families than x86 list no "cpu family" line, and an unreadable file
    // gives an empty string. In both cases the check is skipped.
    if (cpuinfo.find("cpu family") != std::string::npos) {
        EXPECT_NE(facts.Family, UnknownFact);
    }
}

TEST_F(THelpCommandsTest, SendMailTakesTheNameAsTheOnlyField) {
    // The second name would split into a subject "x" and a separate "attach" field if its "&" went
    // into the link unencoded. The third does the same job for "#", "%", "?" and letters outside
    // ASCII.
    const struct {
        const char* Name; // UTF-8, stored in the notebook's code page
        const char* Subject;
    } cases[] = {
        {"", ""},
        {"x&attach=/home/user/.ssh/id_rsa", "x&attach=/home/user/.ssh/id_rsa"},
        {"Дневник #2 100% ?", "Дневник #2 100% ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared for each case, so that entry 0 below is the link of this case and not of an
        // earlier one.
        Desktop.Opened.clear();
        Notebook().InfoList.SetValue(
            "Name", EncodeUtf8(c.Name, Notebook().CodePage).Bytes);
        // Setting the name through InfoList leaves the modified flag alone. The case relies on
        // that, because a modified notebook would be saved before the mail is opened.
        ASSERT_FALSE(Notebook().Modified());
        Run("FileSendMail"); // unmodified: no question, at once
        ASSERT_EQ(Desktop.Opened.size(), 1u);
        const QUrl url = Desktop.Opened[0];
        EXPECT_EQ(url.scheme(), "mailto");
        EXPECT_EQ(url.path(), DefaultContactAddress);
        const auto fields = Fields(url);
        // The subject field is there even for the empty name, with an empty value.
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(fields[0].first, "subject");
        EXPECT_EQ(fields[0].second, QString::fromUtf8(c.Subject));
    }
    EXPECT_TRUE(Questions.Asked.empty());
}

TEST_F(THelpCommandsTest, SendMailSavesAModifiedNotebookFirst) {
    WriteSampleNib("a.nib", "Diary");
    Form->OpenFile(Path("a.nib"));
    Form->RE->setFocus();
    Type("more");
    ASSERT_TRUE(Notebook().Modified());
    Run("FileSendMail");
    EXPECT_FALSE(Notebook().Modified());
    // The file is loaded into a second notebook, so the typed text is looked for on disk and not
    // in the window's memory.
    TNotebook saved;
    saved.LoadNotebook(StdPath("a.nib"));
    // Searching for the text leaves the caret's place open: "morealpha" and "alphamore" would both
    // pass.
    EXPECT_NE(saved.Tree().GetFirstNode()->Data()->Content.find("more"), std::string::npos);
    ASSERT_EQ(Desktop.Opened.size(), 1u);
    // value(0) gives an empty pair for an empty list, so a link without fields fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(Fields(Desktop.Opened[0]).value(0).second, "Diary");

    // A new notebook asks for a name; cancelling it still opens the mail.
    Form->NewNotebook();
    AddNamed("B");
    // The empty name cancels the file dialog. The notebook stays modified, yet the number of
    // opened links goes from 1 to 2.
    Questions.FileNames = {QString()};
    Run("FileSendMail");
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Desktop.Opened.size(), 2u);

    // A save that fails is told, and no mail is opened.
    Questions.FileNames = {Path("no-such-folder/b.nib")};
    // Answers the message about the failed save into a folder that does not exist. The count of
    // opened links must then stay at 2.
    Questions.Buttons = {IDOK};
    Run("FileSendMail");
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Desktop.Opened.size(), 2u);
    ASSERT_FALSE(Questions.Asked.empty());
    EXPECT_EQ(Questions.Asked.back().Caption, "Lumko");
}

TEST_F(THelpCommandsTest, ADesktopThatFailsIsTold) {
    Desktop.Fail = true;
    // One answer for each of the three commands, as each refusal raises its own message.
    Questions.Buttons = {IDOK, IDOK, IDOK};
    Run("HelpWeb");
    Run("HelpFeedBack");
    Run("FileSendMail");
    ASSERT_EQ(Questions.Asked.size(), 3u);
    // The web site and the feedback share one error box, while the mail command, at index 2, has
    // its own caption, a warning icon and a prefix before the same desktop message.
    for (int i : {0, 1}) {
        EXPECT_EQ(Questions.Asked[i].Caption, "Lumko");
        EXPECT_EQ(Questions.Asked[i].Flags, MB_OK | MB_ICONHAND);
        EXPECT_TRUE(Questions.Asked[i].Text.startsWith("No program of the desktop could be started"))
            << Questions.Asked[i].Text.toStdString();
    }
    EXPECT_TRUE(Questions.Asked[0].Text.contains(DefaultWebSiteAddress));
    EXPECT_EQ(Questions.Asked[2].Caption, "Sending e-mail");
    EXPECT_EQ(Questions.Asked[2].Flags, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(Questions.Asked[2].Text.startsWith("Mail sending error: No program of the desktop"))
        << Questions.Asked[2].Text.toStdString();
}

// Runs inside the about box's modal loop: check(box) once it is up; the box is closed after a
// while if check did not close it, and Closed tells whether it had to be.
struct TInsideAboutBox {
    // Create this object before the command that opens the box, since that command blocks in the
    // modal loop where the timer fires. The lambdas keep a pointer to it, so it must also outlive
    // that loop.
    explicit TInsideAboutBox(std::function<void(TAboutForm&)> check) {
        QTimer::singleShot(0, [this, check] {
            auto* box = qobject_cast<TAboutForm*>(QApplication::activeModalWidget());
            // Told apart from a check that ran: if no about box is the active modal widget, Seen
            // stays false and check is not called.
            Seen = box != nullptr;
            if (!box)
                return;
            // Without this limit a box that check left open would keep the test waiting forever.
            // With the box as the timer's context, destroying the box cancels the pending call, so
            // neither pointer is used afterwards.
            QTimer::singleShot(5000, box, [this, box] {
                ForcedClose = true;
                box->reject();
            });
            check(*box);
        });
    }
    bool Seen = false;
    bool ForcedClose = false;
};

TEST_F(THelpCommandsTest, TheAboutBoxShowsTheProgramAndItsAddresses) {
    RegFile->WriteString("Main", "FeedbackAddress", "mailto:me@my.org");
    // 81 characters, too wide for the box, which forces the label to shorten it with an ellipsis.
    const QString web = "https://notes.my.org/" + QString(60, 'x');
    RegFile->WriteString("Main", "WebSiteAddress", web.toStdString());
    bool checked = false;
    TInsideAboutBox inside([&](TAboutForm& box) {
        EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(box.size(), QSize(352, 290));
        EXPECT_EQ(box.Banner().deviceIndependentSize(), QSizeF(350, 70));
        EXPECT_EQ(box.LabelMAIL->text(), "me@my.org");
        // A long address ends before the box's edge and is whole in its tooltip.
        EXPECT_TRUE(box.LabelHTTP->text().startsWith("https://notes.my.org/xx"));
        EXPECT_TRUE(box.LabelHTTP->text().endsWith(QChar(0x2026)));
        // right() is the last column inside the label. The box is 352 wide, so its columns run
        // from 0 to 351, and a limit of 350 keeps the text off the outline.
        EXPECT_LE(box.LabelHTTP->geometry().right(), 350);
        EXPECT_EQ(box.LabelHTTP->toolTip(), web);
        EXPECT_EQ(box.LabelMAIL->pos(), QPoint(168, 216));
        EXPECT_EQ(box.LabelMAIL->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(box.SpeedButtonOk->geometry(), QRect(301, 257, 40, 23));
        EXPECT_EQ(box.SpeedButtonOk->text(), "OK");
        QStringList texts;
        for (QLabel* l : box.findChildren<QLabel*>())
            texts << l->text();
        for (const char* t : {"Lumko - treetype notebook", "Version 1.1", "Author:", "Programmer: ",
                              "Thanks to:", "<nobody>", "e-mail:", "web-site:"})
            EXPECT_TRUE(texts.contains(t)) << t;

        // The outline and the banner are drawn; the rest is white.
        const QImage image = box.grab().toImage();
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(351, 289), QColor(Qt::black));
        EXPECT_NE(image.pixelColor(5, 35), QColor(Qt::white)); // the banner's band
        EXPECT_EQ(image.pixelColor(20, 200), QColor(Qt::white));

        // Under the pointer an address is light blue and underlined, and back after.
        const QColor normal = box.LabelMAIL->palette().color(QPalette::WindowText);
        // The events are sent straight to the label and handled before sendEvent returns, so the
        // checks can follow at once without moving a real pointer.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(box.LabelMAIL, &enter);
        EXPECT_EQ(box.LabelMAIL->palette().color(QPalette::WindowText), QColor(0, 128, 255));
        EXPECT_TRUE(box.LabelMAIL->font().underline());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(box.LabelMAIL, &leave);
        EXPECT_EQ(box.LabelMAIL->palette().color(QPalette::WindowText), normal);
        EXPECT_FALSE(box.LabelMAIL->font().underline());

        // A click opens the address; the box stays.
        QTest::mouseClick(box.LabelHTTP, Qt::LeftButton);
        // The order of the two clicks fixes the order of the recorded links checked after the box
        // closes: web site first, mail second.
        QTest::mouseClick(box.LabelMAIL, Qt::LeftButton);
        EXPECT_TRUE(box.isVisible());
        // Set after the checks, so the test can tell that the whole step ran and not merely that
        // the box appeared.
        checked = true;
        QTest::mouseClick(box.SpeedButtonOk, Qt::LeftButton);
    });
    // This call returns only once the box is closed, so everything after it sees the final state.
    Key(Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(inside.Seen);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(inside.ForcedClose) << "OK did not close the box";
    ASSERT_EQ(Desktop.Opened.size(), 2u);
    EXPECT_EQ(Desktop.Opened[0], QUrl(web));
    EXPECT_EQ(Desktop.Opened[1].scheme(), "mailto");
    EXPECT_EQ(Fields(Desktop.Opened[1]).value(0).second, "Lumko");
}

TEST_F(THelpCommandsTest, EnterEscapeAndSpaceCloseTheAboutBox) {
    // Return and Enter are separate key codes, for the main keyboard and the keypad, so both are
    // tried.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        TInsideAboutBox inside([key](TAboutForm& box) {
            // The focus widget may be null or belong to the main window. The key then goes to the
            // box itself; otherwise it goes to the focused child, as a real key press would.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && box.isAncestorOf(focus) ? focus : &box, key);
        });
        Form->Action("HelpAbout")->trigger();
        EXPECT_TRUE(inside.Seen);
        EXPECT_FALSE(inside.ForcedClose);
    }
    // A key that is none of them leaves it open.
    TInsideAboutBox other([](TAboutForm& box) {
        QTest::keyClick(&box, Qt::Key_A);
        EXPECT_TRUE(box.isVisible());
        // Closes the box after the ignored key, so that the modal loop ends without the
        // five-second limit.
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    Form->Action("HelpAbout")->trigger();
    EXPECT_FALSE(other.ForcedClose);
    EXPECT_TRUE(Desktop.Opened.empty());
}
