/*
 * Tests the notebook tool in two ways. RunTool calls RunNibTool in the test's own process and
 * captures both streams, while RunBinary and the last test start the built program through the
 * shell, where a real exit status, another user's rights or a preloaded library matter. Input
 * images are Example or are put together by Nib, and the fixture writes them into a fresh folder
 * that lives for one test. The open tests point XDG_RUNTIME_DIR at that folder before they ask for
 * the socket path, and TTestListener then plays the window on its own thread, which is joined
 * before its data is read.
 */
#include "core/NibTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OrdinaryUser.h"
#include "TempFiles.h"
#include "core/OpenRequest.h"
#include "core/Version.h"

// Header "Name=T", root "A" with text "x", its child "B" without text.
static const std::string Example("NIB\x01"
                                 "\x08\x00\x00\x00"
                                 "Name=T\r\n"
                                 "\x07\x00\x00\x00"
                                 "A\r\n\tB\r\n"
                                 "\x01\x00\x00\x00"
                                 "x"
                                 "\x00\x00\x00\x00",
                                 36);

// Gives the four bytes of v with the lowest first, whatever the byte order of the host: 258 is
// 0x102 and becomes 02 01 00 00.
static std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Builds an image as signature, header, outline and texts, each part after the signature led by
// its 32-bit length. The number of texts is not compared with the outline, so a test can pass too
// few on purpose and append broken bytes itself.
static std::string Nib(const std::string& header, const std::string& outline,
                       const std::vector<std::string>& texts) {
    std::string image = "NIB\x01" + Le32(static_cast<uint32_t>(header.size())) + header +
                        Le32(static_cast<uint32_t>(outline.size())) + outline;
    for (const std::string& t : texts)
        image += Le32(static_cast<uint32_t>(t.size())) + t;
    return image;
}

// "Привет" and "Дневник" in Windows-1251.
static const std::string CyrName = "\xCF\xF0\xE8\xE2\xE5\xF2";
static const std::string CyrTitle = "\xC4\xED\xE5\xE2\xED\xE8\xEA";
// CyrName and CyrTitle must stay defined above this line, as statics in one source file are
// initialised in order. The first text mixes CR LF, a lone CR and a lone LF, which lets the cat
// cases tell raw output from converted output.
static const std::string Cyrillic = Nib("Name=" + CyrTitle + "\r\nAuthor=me\r\n",
                                        CyrName + "\r\n\tb\r\n", {"\xCF\r\n\xF0\r\xE8\ny", "\xCF"});

struct TRun {
    int Code;
    std::string Out;
    std::string Err;
};

// Both streams are kept apart, so a test can also demand that one of them stayed empty.
static TRun RunTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunNibTool(args, out, err);
    return {code, out.str(), err.str()};
}

class NibToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "nibtool-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // writable buffer. A failure here is fatal and keeps the test body from running.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        // With symbolic links resolved, the paths built from Dir are already in the form that the
        // open test expects to be sent.
        Dir = std::filesystem::canonical(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    // Binary mode keeps CR LF pairs as given. The stream is a temporary that closes at the end of
    // its statement, so the bytes are in the file before the path is returned. An existing file is
    // replaced; a missing folder is not created.
    std::string Write(const std::string& name, const std::string& bytes) {
        const auto path = Dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path Dir;
};

TEST_F(NibToolTest, CommandsPrintTheNotebook) {
    const std::string ex = Write("ex.nib", Example);
    const std::string cyr = Write("cyr.nib", Cyrillic);
    // Tree rows hold index, level, text size in bytes and name. The Cyrillic root's text is CF 0D
    // 0A F0 0D E8 0A 79, eight bytes, hence 0, 0, 8. With --utf8 each of its three kinds of line
    // break comes out as a single LF, and without it the bytes pass through unchanged. Options are
    // tried before, between and after the other arguments.
    const struct {
        std::vector<std::string> Args;
        std::string Out;
    } cases[] = {
        {{"check", ex}, "ok: 2 sections\n"},
        {{"tree", ex}, "0\t0\t1\tA\n1\t1\t0\tB\n"},
        {{"header", ex}, "Name=T\n"},
        {{"cat", ex, "0"}, "x"},
        {{"cat", ex, "1"}, ""},
        {{"check", cyr}, "ok: 2 sections\n"},
        {{"tree", cyr}, "0\t0\t8\tПривет\n1\t1\t1\tb\n"},
        {{"tree", cyr, "--codepage", "1252"}, "0\t0\t8\tÏðèâåò\n1\t1\t1\tb\n"},
        {{"--codepage=1252", "tree", cyr}, "0\t0\t8\tÏðèâåò\n1\t1\t1\tb\n"},
        {{"--codepage", "1251", "header", cyr}, "Name=Дневник\nAuthor=me\n"},
        {{"cat", cyr, "0"}, "\xCF\r\n\xF0\r\xE8\ny"},
        {{"cat", "--utf8", cyr, "0"}, "П\nр\nи\ny"},
        {{"cat", cyr, "1", "--utf8", "--codepage", "1252"}, "Ï"},
        {{"--", "check", ex}, "ok: 2 sections\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[0] + " " + c.Args.back());
        const TRun r = RunTool(c.Args);
        EXPECT_EQ(r.Code, NibExitOk) << r.Err;
        EXPECT_EQ(r.Out, c.Out);
        EXPECT_EQ(r.Err, "");
    }
}

TEST_F(NibToolTest, BadFilesFailWithTheProgramsMessage) {
    const std::string ex = Write("ex.nib", Example);
    const struct {
        std::string Bytes; // empty: the file does not exist
        std::vector<std::string> Args;
        // Looked for as a part of the error output, so a row may give just the start of a message,
        // as "Invalid level (2)" does.
        std::string Message;
    } cases[] = {
        {"nib" + Example.substr(3), {"check"}, "Invalid file structure in \"FILE\""},
        {"NIB\x02" + Example.substr(4), {"tree"}, "Invalid file structure in \"FILE\""},
        {"NIB", {"header"}, "Invalid file structure in \"FILE\""},
        {Example.substr(0, 35), {"check"}, "Invalid file structure in \"FILE\""},
        {Nib("", "A\r\n", {}) + "\xFF\xFF\xFF\xFF", {"check"}, "Invalid file structure in \"FILE\""},
        {Nib("", "A\r\n\t\tB\r\n", {"", ""}), {"check"}, "Invalid level (2) for item \"B\""},
        {Nib("", "A\r\n\t\tB\r\n", {"", ""}), {"cat", "0"}, "Invalid level (2)"},
        {Nib("", "A\r\n\t\t" + CyrName + "\r\n", {"", ""}),
         {"check"},
         "Invalid level (2) for item \"Привет\""},
        {"", {"check"}, "Cannot open file"},
        {Example, {"cat", "2"}, "Section index 2 is out of range: the notebook has 2 sections"},
        {Example, {"cat", "-1"}, "Section index -1 is out of range"},
        {Example, {"cat", "99999999999"}, "out of range"},
    };
    // Numbering gives each row its own file name, so the row without bytes names a file that no
    // earlier row has written.
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "bad" + std::to_string(n++) + ".nib";
        const std::string path = c.Bytes.empty() ? (Dir / name).string() : Write(name, c.Bytes);
        std::vector<std::string> args = c.Args;
        // The path goes in directly after the command: cat, 2 becomes cat, path, 2. Each row
        // therefore needs at least the command.
        args.insert(args.begin() + 1, path);
        // FILE stands for the file's path.
        std::string message = c.Message;
        // Only messages that quote the path contain the placeholder; the others are compared as
        // they stand.
        if (const size_t at = message.find("FILE"); at != std::string::npos)
            message.replace(at, 4, path);
        SCOPED_TRACE(name + ": " + message);
        const TRun r = RunTool(args);
        EXPECT_EQ(r.Code, NibExitFailed);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find(message), std::string::npos) << r.Err;
        // The usage text belongs to exit code 2. A well-formed command on a bad file must not
        // print it.
        EXPECT_EQ(r.Err.find("usage:"), std::string::npos) << r.Err;
    }
}

TEST_F(NibToolTest, UsageErrorsExitWithTwo) {
    const std::string ex = Write("ex.nib", Example);
    // The notebook itself is valid, so each failure comes from the arguments alone. "first" and
    // "1x" are not whole numbers and count as usage errors, whereas -1 and 99999999999 in the test
    // above are numbers out of range and give NibExitFailed.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", ex},
        {"check"},
        {"check", ex, ex},
        {"cat", ex},
        {"cat", ex, "first"},
        {"cat", ex, "1x"},
        {"rewrite", ex},
        {"open"},
        {"--codepage", "1250", "check", ex},
        {"--codepage", "cp1251", "check", ex},
        {"check", ex, "--codepage"},
        {"--utf8", "tree", ex},
        {"--verbose", "check", ex},
    };
    for (const auto& args : cases) {
        // Joined only to label a failure; the row without arguments gives an empty label.
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const TRun r = RunTool(args);
        EXPECT_EQ(r.Code, NibExitUsage);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("usage: lumko-nib"), std::string::npos) << r.Err;
    }
}

TEST_F(NibToolTest, HelpAndVersionGoToStdoutAndSucceed) {
    const std::string ex = Write("ex.nib", Example);
    const std::string version = std::string("lumko-nib ") + LUMKO_VERSION + "\n";
    // Help and version win over what surrounds them: an unknown command after --version or a
    // complete check before --help changes nothing.
    const struct {
        std::vector<std::string> Args;
        bool Usage; // else the version
    } cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"check", ex, "--help"}, true},
        {{"--version"}, false},
        {{"--version", "frobnicate"}, false},
        {{"--codepage", "866", "--version"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const TRun r = RunTool(c.Args);
        EXPECT_EQ(r.Code, NibExitOk);
        EXPECT_EQ(r.Err, "");
        if (c.Usage) {
            // rfind with position 0 can match only at the very start, so this tests for a prefix.
            EXPECT_EQ(r.Out.rfind("usage: lumko-nib", 0), 0u) << r.Out;
            for (const char* word : {"--help", "--version", "--codepage", "check FILE", "cat [--utf8]"})
                EXPECT_NE(r.Out.find(word), std::string::npos) << word;
        } else {
            EXPECT_EQ(r.Out, version);
        }
    }
    // After "--" it is a file name like any other.
    const TRun named = RunTool({"check", "--", "--version"});
    // Failure instead of the version text shows that the argument was taken as a file. This counts
    // on the working folder holding no notebook called --version.
    EXPECT_EQ(named.Code, NibExitFailed);
    EXPECT_EQ(named.Out, "");
}

TEST_F(NibToolTest, RewriteKeepsTheBytesAndNeverHalfWrites) {
    // All three images go to the same target. The last one is the empty notebook, 12 bytes of
    // signature and two zero lengths, and it replaces the 66 bytes of Cyrillic, so a tail left
    // from the older file would show.
    for (const std::string& image : {Example, Cyrillic, Nib("", "", {})}) {
        const std::string in = Write("in.nib", image);
        const std::string out = (Dir / "out.nib").string();
        const TRun r = RunTool({"rewrite", in, out});
        ASSERT_EQ(r.Code, NibExitOk) << r.Err;
        EXPECT_EQ(ReadText(std::filesystem::path(out).string()), image);
    }

    const std::string out = Write("keep.nib", Example);
    // The first 30 bytes end inside the length of the first text, which takes bytes 27 to 30
    // counted from zero.
    const std::string bad = Write("bad.nib", Example.substr(0, 30));
    const TRun r = RunTool({"rewrite", bad, out});
    EXPECT_EQ(r.Code, NibExitFailed);
    EXPECT_NE(r.Err.find("Invalid file structure"), std::string::npos);
    // The target held a good notebook before the failed run and must still hold the same bytes.
    EXPECT_EQ(ReadText(std::filesystem::path(out).string()), Example);

    const TRun noDir = RunTool({"rewrite", out, (Dir / "no" / "such" / "dir.nib").string()});
    EXPECT_EQ(noDir.Code, NibExitFailed);
    EXPECT_NE(noDir.Err.find("Cannot create file"), std::string::npos) << noDir.Err;
}

// Runs the lumko-nib binary with args (already quoted) behind prefix; returns its exit code
// and its error output in err.
static int RunBinary(const std::string& prefix, const std::string& args, const std::string& err) {
    // The prefix stays unquoted so that it can be a command with options or a list of variable
    // assignments. Paths are put in single quotes, so they must not contain one themselves.
    const std::string command =
        prefix + " '" + LUMKO_NIB_TOOL + "' " + args + " >/dev/null 2>'" + err + "'";
    const int status = std::system(command.c_str());
    // A status without a normal exit gives -1, which differs from each exit code that the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(NibToolTest, RewriteLeavesAFileTheUserMayNotWrite) {
    // As root every file is writable: the tool runs as nobody then, in nobody's folder.
    std::string prefix;
    if (RunsAsRoot()) {
        // Without setpriv there is no way here to drop root's rights, and root would write the
        // read-only file regardless of its mode.
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "running as root without setpriv";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    const std::string home = UserFolder(Dir.string());
    // Write makes no folders, so the home folder has to exist by this point.
    const std::string in = Write("home/in.nib", Cyrillic);
    const std::string ro = Write("home/ro.nib", Example);
    GiveToUser(ro);
    // Mode 0444 has no write bit for anyone, so owning the file does not help the user to write
    // it.
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    const std::string err = (Dir / "err").string();
    EXPECT_EQ(RunBinary(prefix, "rewrite '" + in + "' '" + ro + "'", err), NibExitFailed);
    // Compared whole, so an extra warning or a different system error would fail the test too.
    EXPECT_EQ(ReadText(err), "lumko-nib: Cannot create file \"" + ro + "\". Permission denied\n");
    EXPECT_EQ(ReadText(ro), Example);
    // The same user can still write a file of their own.
    const std::string fresh = home + "/fresh.nib";
    EXPECT_EQ(RunBinary(prefix, "rewrite '" + in + "' '" + fresh + "'", err), NibExitOk);
    EXPECT_EQ(ReadText(fresh), Cyrillic);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    // The new file must belong to whoever ran the tool: NobodyId when the test dropped root's
    // rights, otherwise the current user.
    EXPECT_EQ(st.st_uid, RunsAsRoot() ? NobodyId : ::getuid());
}

TEST_F(NibToolTest, FailuresAfterTheWriteAreReported) {
    const std::string in = Write("in.nib", Cyrillic);
    const std::string out = (Dir / "out.nib").string();
    const std::string twin = (Dir / "twin.nib").string();
    const std::string err = (Dir / "err").string();
    const struct {
        const char* Case;
        const char* Fail;
        // Gives the target a second name, twin.nib, before the run, which the second failure
        // needs.
        bool Linked;
        std::string Error;
    } cases[] = {
        {"the folder sync fails", "LUMKO_FAIL_FOLDER_SYNC", false, "Input/output error"},
        // The copy into a file with another link fails half way: the file is whole all the same.
        {"the disk is full", "LUMKO_FAIL_PWRITE", true,
         "No space left on device. It was saved as a new file; its other hard links keep the "
         "old contents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // The twin goes first: Write overwrites the target in place, so a name still linked to it
        // would change as well, and create_hard_link fails if its new name already exists.
        std::filesystem::remove(twin);
        Write("out.nib", Example);
        if (c.Linked)
            std::filesystem::create_hard_link(out, twin);
        // These are shell assignments in front of the program, so they hold for that one run. The
        // double quotes let the shell insert the current ASAN_OPTIONS, and
        // verify_asan_link_order=0 stops AddressSanitizer from refusing to start when another
        // library is loaded ahead of it.
        const std::string prefix = std::string("LD_PRELOAD='") + LUMKO_FAILING_IO + "' " +
                                   c.Fail + "=1 ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"";
        EXPECT_EQ(RunBinary(prefix, "rewrite '" + in + "' '" + out + "'", err), NibExitFailed);
        EXPECT_EQ(ReadText(err), "lumko-nib: Cannot create file \"" + out + "\". " + c.Error + "\n");
        // The exit code reports a failure although the new contents are complete in the target.
        // Both must hold at once.
        EXPECT_EQ(ReadText(out), Cyrillic);
        if (c.Linked) {
            EXPECT_EQ(ReadText(twin), Example);
        }
        // The same command without the forced failure must succeed on the state that the failed
        // run left behind.
        EXPECT_EQ(RunBinary("", "rewrite '" + in + "' '" + out + "'", err), NibExitOk);
        EXPECT_EQ(ReadText(err), "");
    }
    // No dot file may remain in the folder, neither from the failed runs nor from the good ones.
    for (const auto& e : std::filesystem::directory_iterator(Dir))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// A listening socket at the open-request path that remembers what one client sent, and
// takes the request as the window does unless told not to: then it closes without a word.
class TTestListener {
public:
    explicit TTestListener(const std::string& path, bool acknowledge = true)
        : Acknowledge(acknowledge) {
        Fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // One byte less than the field is copied, and addr was zeroed, so the path stays
        // terminated.
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        Ok = Fd >= 0 && bind(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
             listen(Fd, 1) == 0;
        // Listening has begun before the thread starts, so a client can connect as soon as the
        // constructor returns and will wait in the queue until accept. All members are initialised
        // by now, including Data, which is declared after Thread.
        if (Ok)
            Thread = std::thread([this] { Serve(); });
    }
    ~TTestListener() {
        // The thread still uses Fd, so the join has to come before close. Destroying a std::thread
        // that is still joinable would end the whole process.
        if (Thread.joinable())
            Thread.join();
        close(Fd);
    }
    // Waits for the client to finish and returns what it sent.
    std::string Received() {
        // The join also makes Data readable without a lock, as the thread that filled it has
        // ended. A second call finds nothing to join and returns the same text.
        if (Thread.joinable())
            Thread.join();
        return Data;
    }
    // Tells whether the socket is listening. If false, no thread runs and Received returns an
    // empty string, so tests check it first.
    bool Ok;

private:
    void Serve() {
        // Bounded waits, so a client that never comes cannot hang the test run.
        pollfd p{Fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1)
            return;
        const int client = accept(Fd, nullptr, nullptr);
        if (client < 0)
            return;
        char buf[256];
        for (;;) {
            pollfd c{client, POLLIN, 0};
            // The ten seconds apply to each wait, not to the whole exchange.
            if (poll(&c, 1, 10000) != 1)
                break;
            // Zero means that the client closed its end, which is the normal way out after an
            // acknowledged request.
            const ssize_t n = read(client, buf, sizeof buf);
            if (n <= 0)
                break;
            Data.append(buf, static_cast<size_t>(n));
            // A line break ends the request. It is searched for in everything received so far,
            // because one request may arrive in several reads.
            if (Data.find('\n') != std::string::npos) {
                if (!Acknowledge)
                    break;
                // MSG_NOSIGNAL turns a client that has already gone into a failed send; otherwise
                // SIGPIPE could kill the test process.
                send(client, "ok\n", 3, MSG_NOSIGNAL);
            }
        }
        close(client);
    }
    bool Acknowledge;
    int Fd;
    std::thread Thread;
    std::string Data;
};

TEST_F(NibToolTest, OpenSendsTheAbsolutePathToTheListener) {
    // Must come before OpenRequestSocketPath is called, so that listener and tool both use a
    // socket inside the test's folder and not the one of a real session.
    TEnvVar env("XDG_RUNTIME_DIR", Dir.c_str());
    const std::string file = Write("Notes Дневник.nib", Example);
    TTestListener listener(OpenRequestSocketPath());
    ASSERT_TRUE(listener.Ok);
    const std::string relative =
        std::filesystem::relative(file, std::filesystem::current_path()).string();
    // Guards the test itself: with an absolute argument the next check would pass without any
    // conversion.
    ASSERT_NE(relative.front(), '/');
    const TRun r = RunTool({"open", relative});
    EXPECT_EQ(r.Code, NibExitOk) << r.Err;
    EXPECT_EQ(listener.Received(), file + "\n");

    std::string error;
    // Since a line break ends a request, this path would arrive as "/a" with stray text after it.
    EXPECT_FALSE(SendOpenRequest("/a\nb.nib", &error)) << "a line break must not be sent";
    EXPECT_NE(error.find("line break"), std::string::npos) << error;
}

TEST_F(NibToolTest, OpenFailsWhenTheWindowDoesNotTakeTheRequest) {
    TEnvVar env("XDG_RUNTIME_DIR", Dir.c_str());
    const std::string file = Write("a.nib", Example);
    // With false the listener reads the full request and closes without an answer. The tool must
    // report that as a failure, even though the last check shows that the path did arrive.
    TTestListener listener(OpenRequestSocketPath(), false);
    ASSERT_TRUE(listener.Ok);
    const TRun r = RunTool({"open", file});
    EXPECT_EQ(r.Code, NibExitFailed);
    EXPECT_EQ(r.Err, std::string("lumko-nib: ") + MsgNotTaken + "\n");
    EXPECT_EQ(listener.Received(), file + "\n");
}

TEST_F(NibToolTest, OpenWithNobodyListeningSaysLumkoIsNotRunning) {
    TEnvVar env("XDG_RUNTIME_DIR", Dir.c_str());
    const std::string file = Write("a.nib", Example);
    const std::string socketPath = OpenRequestSocketPath();
    // Nothing there; a socket left behind by a crashed window; something that is no socket.
    const std::vector<std::string> leftovers = {"none", "stale", "file"};
    for (const std::string& leftover : leftovers) {
        SCOPED_TRACE(leftover);
        // Each round starts with the path free, as bind fails on a name that exists.
        std::filesystem::remove(socketPath);
        if (leftover == "stale") {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
            // bind creates the socket file and close does not remove it, so the name remains with
            // nobody behind it.
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            close(fd);
        } else if (leftover == "file") {
            // This has to be the file name that OpenRequestSocketPath uses, or the round would
            // merely repeat "none".
            Write("lumko-open.sock", "not a socket");
        }
        const TRun r = RunTool({"open", file});
        EXPECT_EQ(r.Code, NibExitFailed);
        EXPECT_NE(r.Err.find("Lumko is not running"), std::string::npos) << r.Err;
    }

    // Nobody is listening here either, so this message shows that the missing file is reported
    // ahead of the missing window.
    const TRun missing = RunTool({"open", (Dir / "gone.nib").string()});
    EXPECT_EQ(missing.Code, NibExitFailed);
    EXPECT_NE(missing.Err.find("Can not open file"), std::string::npos) << missing.Err;
}

TEST_F(NibToolTest, TheBinaryExitsWithTheRightCodes) {
    const std::string ex = Write("ex.nib", Example);
    const std::string bad = Write("bad.nib", "NIB\x02");
    const std::string out = (Dir / "stdout").string();
    // The codes are plain numbers here, so a changed value behind the NibExit constants would be
    // noticed.
    const struct {
        std::string Args;
        int Code;
        std::string Out;
    } cases[] = {
        {"--version", 0, std::string("lumko-nib ") + LUMKO_VERSION + "\n"},
        {"--bogus", 2, ""},
        {"check '" + ex + "'", 0, "ok: 2 sections\n"},
        {"cat '" + ex + "' 0", 0, "x"},
        {"check '" + bad + "'", 1, ""},
        {"", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        // The shell empties the output file on each run, so nothing carries over from the row
        // before. Error output is dropped, and only the exit code and standard output are
        // compared.
        const std::string command =
            std::string("'") + LUMKO_NIB_TOOL + "' " + c.Args + " >'" + out + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.Code);
        EXPECT_EQ(ReadText(std::filesystem::path(out).string()), c.Out);
    }
}
