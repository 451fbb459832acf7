// The window program's start: lumko FILE opens FILE, hands it to the Lumko that runs already
// unless --new-instance is given, and the built program does the same from outside.
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include "FormFixture.h"
#include "OpenRequestSteps.h"
#include "core/CommandLine.h"
#include "core/OpenRequest.h"
#include "shell/LumkoStart.h"
#include "shell/OpenRequestServer.h"

static constexpr int PatienceMs = 10000; // only reached when something is broken

struct TLumkoStartTest : TFormFixture {
    TLumkoStartTest() { WriteSampleNib("a.nib"); }
    // Until the window has opened name.
    bool WaitForOpen(const QString& name) {
        const std::string path = QFile::encodeName(name).toStdString();
        return QTest::qWaitFor([&] { return Notebook().FileName == path; }, PatienceMs);
    }
};

TEST_F(TLumkoStartTest, AFileGoesToTheRunningWindow) {
    ASSERT_TRUE(Form->OpenServer->Listening());
    const TStartPlan plan = WhileServing([&] { return PlanStart({"lumko", Path("a.nib")}); });
    EXPECT_TRUE(plan.Exit);
    EXPECT_EQ(plan.ExitCode, 0);
    EXPECT_TRUE(WaitForOpen(Path("a.nib")));
    EXPECT_EQ(Names(), "A;.A1;B;");

    // A relative name is taken from the folder the command ran in.
    WriteSampleNib("b.nib");
    const QString old = QDir::currentPath();
    QDir::setCurrent(Dir.path());
    const TStartPlan relative = WhileServing([] { return PlanStart({"lumko", "b.nib"}); });
    QDir::setCurrent(old);
    EXPECT_TRUE(relative.Exit);
    EXPECT_TRUE(WaitForOpen(QFileInfo(Path("b.nib")).absoluteFilePath()));
}

TEST_F(TLumkoStartTest, NewInstanceKeepsTheFileForItsOwnWindow) {
    QSignalSpy requests(Form->OpenServer, &TOpenRequestServer::openRequested);
    const TStartPlan plan = PlanStart({"lumko", "--new-instance", Path("a.nib")});
    EXPECT_FALSE(plan.Exit);
    EXPECT_EQ(plan.File, Path("a.nib"));
    // Nothing came before this marker.
    WriteSampleNib("marker.nib");
    ASSERT_TRUE(SendServed(StdPath("marker.nib")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.count() > 0; }, PatienceMs));
    EXPECT_EQ(requests.at(0).at(0).toString(), Path("marker.nib"));
    Idle();

    // Its own window opens it at start, though another one runs.
    TLumkoForm second;
    second.show();
    OpenAtStart(second, plan.File);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return second.Notebook.FileName == StdPath("a.nib"); }, PatienceMs));
    EXPECT_EQ(second.Notebook.Tree().GetFirstNode()->Text(), "A");
}

TEST_F(TLumkoStartTest, WithoutARunningLumkoTheFileOpensHere) {
    QTemporaryDir elsewhere;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(elsewhere.path()));
    const TStartPlan plan = PlanStart({"lumko", Path("a.nib")});
    EXPECT_FALSE(plan.Exit);
    EXPECT_EQ(plan.File, Path("a.nib"));

    // A file that cannot be opened is told, and the window stays as it was.
    Questions.Buttons = {IDOK};
    OpenAtStart(*Form, Path("missing.nib"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Questions.Asked.empty(); }, PatienceMs));
    EXPECT_EQ(Questions.LastText(), "Can not open file \"" + Path("missing.nib") + "\".");
    EXPECT_EQ(Notebook().FileName, "(No Name)");
}

TEST_F(TLumkoStartTest, AFileTheRunningLumkoDoesNotTakeOpensHere) {
    // A window at the socket that reads the request and does not take it.
    QTemporaryDir elsewhere;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(elsewhere.path()));
    QLocalServer refusing;
    ASSERT_TRUE(refusing.listen(QString::fromStdString(OpenRequestSocketPath())));
    int read = 0;
    QObject::connect(&refusing, &QLocalServer::newConnection, [&] {
        QLocalSocket* client = refusing.nextPendingConnection();
        QObject::connect(client, &QLocalSocket::readyRead, client, [&read, client] {
            if (client->canReadLine()) {
                ++read;
                client->disconnectFromServer();
            }
        });
    });
    const TStartPlan plan = WhileServing([&] { return PlanStart({"lumko", Path("a.nib")}); });
    EXPECT_EQ(read, 1);
    EXPECT_FALSE(plan.Exit);
    EXPECT_EQ(plan.File, Path("a.nib"));
}

TEST_F(TLumkoStartTest, OptionsAndMistakes) {
    const struct {
        QStringList Args;
        bool Exit;
        int Code;
    } cases[] = {
        {{"lumko"}, false, 0},
        {{"lumko", "--help"}, true, 0},
        {{"lumko", "--version", "a.nib"}, true, 0},
        {{"lumko", "--bogus"}, true, 2},
        {{"lumko", "a.nib", "b.nib"}, true, 2},
    };
    QSignalSpy requests(Form->OpenServer, &TOpenRequestServer::openRequested);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TStartPlan plan = PlanStart(c.Args);
        EXPECT_EQ(plan.Exit, c.Exit);
        EXPECT_EQ(plan.ExitCode, c.Code);
        EXPECT_TRUE(plan.File.isEmpty());
    }
    Idle();
    EXPECT_EQ(requests.count(), 0);
}

// The built program, started as a file manager would start it.
struct TProgramRun {
    int Code = -1;
    QString Out;
    QString Err;
};

static TProgramRun RunLumko(const QTemporaryDir& dir, const QStringList& args,
                            bool display = true) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("LUMKO_SETTINGS", dir.filePath("second.reg"));
    if (display) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        // As on a text console or over ssh: the platform Qt would use has nothing to show on.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
    }
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(LUMKO_BINARY), args);
    // The window of the test must keep serving its socket meanwhile.
    const bool done = QTest::qWaitFor(
        [&] { return p.state() == QProcess::NotRunning; }, PatienceMs);
    TProgramRun run;
    if (!done) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.Out = QString::fromUtf8(p.readAllStandardOutput());
    run.Err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

TEST_F(TLumkoStartTest, TheProgramHandsItsFileOverAndEnds) {
    const TProgramRun run = RunLumko(Dir, {"a.nib"});
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(WaitForOpen(Path("a.nib")));
    EXPECT_EQ(Names(), "A;.A1;B;");

    const TProgramRun help = RunLumko(Dir, {"--help"});
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(help.Out.startsWith("Usage: lumko [--new-instance] [FILE]")) << help.Out.toStdString();
    const TProgramRun bad = RunLumko(Dir, {"--bogus"});
    EXPECT_EQ(bad.Code, 2);
    EXPECT_TRUE(bad.Err.startsWith("lumko: unknown option --bogus\nUsage:")) << bad.Err.toStdString();
}

TEST_F(TLumkoStartTest, VersionAndUsageNeedNoDisplayAndNoWindow) {
    QSignalSpy requests(Form->OpenServer, &TOpenRequestServer::openRequested);
    const struct {
        QStringList Args;
        const char* Out;
    } cases[] = {
        {{"--version"}, LumkoVersionText},
        {{"-h"}, LumkoUsage},
        {{"--help", Path("a.nib")}, LumkoUsage},
        {{Path("a.nib"), "--version"}, LumkoVersionText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TProgramRun run = RunLumko(Dir, c.Args, false);
        EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
        EXPECT_EQ(run.Out.toStdString(), c.Out);
        EXPECT_EQ(run.Err.toStdString(), "");
    }
    Idle();
    EXPECT_EQ(requests.count(), 0);
}
