// The rules of an open request: where its socket is, the private folder that holds it without
// a runtime folder, what a request line asks for, what the sender refuses, and how it waits
// for the window to take its request.
#include "core/OpenRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "TempFiles.h"

// The real user id as decimal text, because the fallback folder carries it in its name: user 1000
// gets /tmp/lumko-1000.
static const std::string Uid = std::to_string(getuid());

// lstat looks at the path itself, so a symbolic link reports its own mode (0777 on Linux) and not
// that of its target. A path that cannot be read gives 0xFFFF, which no real mode equals, since
// the mask 07777 ends at 0xFFF.
static unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0xFFFFu;
}

TEST(OpenRequestTest, TheSocketIsInTheRuntimeFolderOrAPrivateOne) {
    // A runtime folder counts when it is an absolute path; unset, empty or relative, it gives way
    // to TMPDIR, and an unset or relative TMPDIR gives way to /tmp. The fallbacks get a subfolder
    // per user, because such places are shared. A trailing slash must not turn into two.
    const struct {
        const char* Runtime; // nullptr: unset
        const char* Tmp;
        std::string Socket;
    } cases[] = {
        {"/run/user/77", nullptr, "/run/user/77/lumko-open.sock"},
        {"/run/user/77/", "/var/tmp", "/run/user/77/lumko-open.sock"},
        {nullptr, nullptr, "/tmp/lumko-" + Uid + "/lumko-open.sock"},
        {"", nullptr, "/tmp/lumko-" + Uid + "/lumko-open.sock"},
        {"relative/dir", nullptr, "/tmp/lumko-" + Uid + "/lumko-open.sock"},
        {nullptr, "/var/tmp/", "/var/tmp/lumko-" + Uid + "/lumko-open.sock"},
        {nullptr, "relative", "/tmp/lumko-" + Uid + "/lumko-open.sock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Runtime ? c.Runtime : "(unset)") + " " + (c.Tmp ? c.Tmp : "-"));
        TEnvVar runtime("XDG_RUNTIME_DIR", c.Runtime);
        TEnvVar tmp("TMPDIR", c.Tmp);
        EXPECT_EQ(OpenRequestSocketPath(), c.Socket);
        EXPECT_EQ(OpenRequestFolder() + "/lumko-open.sock", c.Socket);
    }
}

TEST(OpenRequestTest, OnlyAFolderOfTheUsersOwnIsPrivate) {
    TTempDir dir;
    const std::string folder = dir.File("lumko");
    const std::string target = dir.File("target");
    std::filesystem::create_directory(target);
    chmod(target.c_str(), 0700);
    const struct {
        const char* What;
        void (*Make)(const std::string& folder, const std::string& target);
        bool Create;
        bool Usable;
        const char* Error; // part of the message
        unsigned Mode;     // of the folder afterwards; 0: none
    } cases[] = {
        {"missing, created", [](const std::string&, const std::string&) {}, true, true, "", 0700},
        {"missing, not created", [](const std::string&, const std::string&) {}, false, false,
         MsgNotRunning, 0},
        {"private", [](const std::string& f, const std::string&) { mkdir(f.c_str(), 0700); }, false,
         true, "", 0700},
        {"open to all",
         [](const std::string& f, const std::string&) {
             // mkdir passes its mode through the umask and chmod does not: mkdir with 0777 under
             // the umask 022 would leave 0755, so the wide mode needs a second step.
             mkdir(f.c_str(), 0700);
             chmod(f.c_str(), 0777);
         },
         true, false, "other users have access to it (mode 0777)", 0777},
        {"readable by the group",
         [](const std::string& f, const std::string&) {
             mkdir(f.c_str(), 0700);
             chmod(f.c_str(), 0750);
         },
         true, false, "(mode 0750)", 0750},
        {"a link to a private folder",
         [](const std::string& f, const std::string& t) { symlink(t.c_str(), f.c_str()); }, true,
         false, "it is a symbolic link", 0777},
        {"a file", [](const std::string& f, const std::string&) { WriteText(f, "x"); }, true, false,
         "it is not a folder", 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove_all(folder);
        // A fixed umask makes the modes repeatable: a plain file created with 0666 ends as 0666 &
        // ~022 = 0644, which the last row expects.
        const mode_t oldMask = umask(022);
        c.Make(folder, target);
        umask(oldMask);
        std::string error;
        EXPECT_EQ(CheckPrivateFolder(folder, c.Create, &error), c.Usable) << error;
        if (c.Usable)
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        // A refused folder must keep its mode, so the check may not repair it by tightening it.
        // symlink_status does not follow links, so even a dangling link would count as existing.
        if (c.Mode)
            EXPECT_EQ(ModeOf(folder), c.Mode);
        else
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder)));
    }

    // A umask that takes the owner's own bits away still gives a usable folder.
    std::filesystem::remove_all(folder);
    // mkdir with 0700 under this umask gives 0700 & ~0277 = 0500, a folder its owner cannot write
    // to, so the mode has to be set again after creation. The null error pointer must be accepted
    // as well.
    const mode_t oldMask = umask(0277);
    const bool created = CheckPrivateFolder(folder, true, nullptr);
    umask(oldMask);
    EXPECT_TRUE(created);
    EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(OpenRequestTest, AFolderOfAnotherUserIsNotPrivate) {
    TTempDir dir;
    std::string folder = dir.File("lumko");
    mkdir(folder.c_str(), 0700);
    // Only root can give a folder away; anyone else finds one in the root folder.
    if (chown(folder.c_str(), 65534, 65534) != 0)
        folder = "/";
    // Root that failed to give the folder away would go on with "/", which is its own, and the
    // test would not meet a foreign owner.
    ASSERT_TRUE(getuid() == 0 ? folder != "/" : true);
    std::string error;
    EXPECT_FALSE(CheckPrivateFolder(folder, true, &error));
    EXPECT_EQ(error, "The folder \"" + folder + "\" is not private: it belongs to another user");
}

TEST(OpenRequestTest, ARequestLineMayEndTheDosWay) {
    // At most one CR is cut from the end. What remains must start with a slash, hold no zero byte
    // and be valid UTF-8: 0xFF occurs in no UTF-8 text, while D0 97 is one two-byte letter. The
    // length 10 keeps the zero byte, where a plain literal would end.
    const struct {
        std::string Line; // without its "\n"
        std::string Path;
        bool Valid;
    } cases[] = {
        {"/a/b.nib", "/a/b.nib", true},
        {"/a/b.nib\r", "/a/b.nib", true},
        {"/a/b.nib\r\r", "/a/b.nib\r", true}, // only the CR of the line end goes
        {"/a\r/b.nib", "/a\r/b.nib", true},
        {"\r", "", false},
        {"", "", false},
        {"a/b.nib\r", "a/b.nib", false},
        {std::string("/a/b\0c.nib", 10), std::string("/a/b\0c.nib", 10), false},
        {"/a/\xff.nib\r", "/a/\xff.nib", false},
        {"/home/u/\xd0\x97.nib\r", "/home/u/\xd0\x97.nib", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(RequestLinePath(c.Line), c.Path);
        EXPECT_EQ(IsValidRequestPath(RequestLinePath(c.Line)), c.Valid);
    }
}

// A window at path that serves one connection after another from a script, on a thread of
// its own; what each connection sent is kept.
struct TScriptedWindow {
    enum TStep {
        Answer,      // reads the line, answers Reply
        CloseRead,   // reads the line, closes without a word
        CloseUnread, // closes once the line is there, without reading it
        Silent,      // reads the line and answers nothing until the sender goes
    };
    struct TTurn {
        TStep Step;
        std::string Reply;
    };

    // When the constructor returns, the socket already listens, so a sender that connects before
    // the thread reaches accept waits in the queue and is not refused. bind fails if path exists,
    // even as a leftover socket; then Ok is false and no thread starts.
    TScriptedWindow(const std::string& path, std::vector<TTurn> script)
        : Script(std::move(script)) {
        Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        Ok = Fd >= 0 && bind(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
             listen(Fd, 4) == 0;
        if (Ok)
            Thread = std::thread([this] { Serve(); });
    }
    // The thread uses Fd, so it has to end before the descriptor is closed. The socket file stays
    // on disk, and whoever binds the same path again must remove it first.
    ~TScriptedWindow() {
        Join();
        close(Fd);
    }
    // Until the script is played (or nobody came for long); what each connection sent.
    const std::vector<std::string>& Received() {
        // Joining puts the thread's writes to Lines before this read, so no lock is needed. A
        // second call finds nothing to join and returns the same list.
        Join();
        return Lines;
    }
    bool Ok;

private:
    void Join() {
        if (Thread.joinable())
            Thread.join();
    }
    // Bounded waits, so that a sender that never comes cannot hang the test run.
    static bool WaitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 10000) == 1;
    }
    void Serve() {
        for (const TTurn& turn : Script) {
            if (!WaitReadable(Fd))
                return;
            const int client = accept(Fd, nullptr, nullptr);
            if (client < 0)
                return;
            std::string got;
            // CloseUnread also waits for the line to arrive: on Linux, closing a local socket with
            // unread data makes the peer's read fail with a reset, while after a read line the
            // peer sees a plain end of stream.
            if (WaitReadable(client) && turn.Step != CloseUnread) {
                char buf[512];
                // A stream may deliver the line in pieces, so reading goes on to the line break;
                // on end or error what came so far is kept.
                while (got.find('\n') == std::string::npos) {
                    const ssize_t n = read(client, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    got.append(buf, static_cast<size_t>(n));
                }
            }
            Lines.push_back(got);
            // MSG_NOSIGNAL turns a write to a sender already gone into an error; SIGPIPE would end
            // the whole test program.
            if (turn.Step == Answer)
                send(client, turn.Reply.data(), turn.Reply.size(), MSG_NOSIGNAL);
            if (turn.Step == Silent)
                while (WaitReadable(client)) {
                    char byte;
                    if (read(client, &byte, 1) <= 0)
                        break;
                }
            close(client);
        }
    }

    std::vector<TTurn> Script;
    std::vector<std::string> Lines;
    int Fd;
    std::thread Thread;
};

using TTurns = std::vector<TScriptedWindow::TTurn>;
static const TTurns Acknowledges = {{TScriptedWindow::Answer, "ok\n"}};

TEST(OpenRequestTest, OnlyTheAcknowledgementIsATakenRequest) {
    // The first LF decides: before it the answer is incomplete, even when "ok" is there, and what
    // follows it is ignored. The word must match exactly in case and spaces, with one CR before
    // the LF allowed.
    const struct {
        std::string Received;
        TOpenReply Reply;
    } cases[] = {
        {"", TOpenReply::Incomplete},    {"o", TOpenReply::Incomplete},
        {"ok", TOpenReply::Incomplete},  {"ok\n", TOpenReply::Taken},
        {"ok\r\n", TOpenReply::Taken},   {"ok\nmore", TOpenReply::Taken},
        {"\n", TOpenReply::Refused},     {"OK\n", TOpenReply::Refused},
        {"okay\n", TOpenReply::Refused}, {" ok\n", TOpenReply::Refused},
        {"no\n", TOpenReply::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Received);
        EXPECT_EQ(ParseOpenReply(c.Received), c.Reply);
    }
}

TEST(OpenRequestTest, TheSenderWaitsForTheWindowToTakeTheRequest) {
    using W = TScriptedWindow;
    static constexpr int WaitMs = 300;
    // A connection closed with its line unread cannot have been taken, so the sender may try
    // again: two such turns and an answer make 3 tries. Once the line was read, the window may
    // have acted on it, so a missing or odd answer ends in an error after one try.
    const struct {
        const char* What;
        TTurns Script;
        bool Taken;
        const char* Error;
        size_t Tries; // connections the sender made
    } cases[] = {
        {"acknowledged", Acknowledges, true, "", 1},
        {"half an answer, then closed", {{W::Answer, "o"}}, false, MsgNotTaken, 1},
        {"acknowledged with CR LF", {{W::Answer, "ok\r\n"}}, true, "", 1},
        {"another answer", {{W::Answer, "busy\n"}}, false, MsgNotTaken, 1},
        {"read and closed without an answer", {{W::CloseRead, ""}}, false, MsgNotTaken, 1},
        {"no answer in time", {{W::Silent, ""}}, false, MsgNoAnswer, 1},
        {"closed unread, then taken",
         {{W::CloseUnread, ""}, {W::CloseUnread, ""}, {W::Answer, "ok\n"}},
         true,
         "",
         3},
    };
    TTempDir dir;
    TEnvVar runtime("XDG_RUNTIME_DIR", dir.Path.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The window of the round before left its socket file, and bind would fail on it.
        std::filesystem::remove(OpenRequestSocketPath());
        TScriptedWindow window(OpenRequestSocketPath(), c.Script);
        ASSERT_TRUE(window.Ok);
        std::string error;
        EXPECT_EQ(SendOpenRequest("/a/b.nib", &error, WaitMs), c.Taken) << error;
        EXPECT_EQ(error, c.Error);
        const std::vector<std::string>& lines = window.Received();
        ASSERT_EQ(lines.size(), c.Tries);
        EXPECT_EQ(lines.back(), "/a/b.nib\n");
    }
}

TEST(OpenRequestTest, TheSenderUsesOnlyAPrivateFolder) {
    TTempDir dir;
    TEnvVar runtime("XDG_RUNTIME_DIR", nullptr);
    TEnvVar tmp("TMPDIR", dir.Path.c_str());
    const std::string folder = dir.File("lumko-" + Uid);
    ASSERT_EQ(OpenRequestSocketPath(), folder + "/lumko-open.sock");

    // Nobody made the folder: nobody listens, and the sender does not make it.
    std::string error;
    EXPECT_FALSE(SendOpenRequest("/a.nib", &error));
    EXPECT_EQ(error, MsgNotRunning);
    EXPECT_FALSE(std::filesystem::exists(folder));

    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    {
        TScriptedWindow window(OpenRequestSocketPath(), Acknowledges);
        ASSERT_TRUE(window.Ok);
        ASSERT_TRUE(SendOpenRequest("/a/b.nib", &error)) << error;
        EXPECT_EQ(window.Received(), std::vector<std::string>{"/a/b.nib\n"});

        // A folder others may use could hold anyone's socket: the path is not handed over.
        chmod(folder.c_str(), 0777);
        // window lives to the end of the block, so its socket still listens and a connection would
        // succeed: the refusal has to come from checking the folder again for this request.
        EXPECT_FALSE(SendOpenRequest("/a/c.nib", &error));
        EXPECT_EQ(error, "The folder \"" + folder +
                             "\" is not private: other users have access to it (mode 0777)");
    }
}

TEST(OpenRequestTest, ThePathMustSurviveTheLine) {
    TTempDir dir;
    TEnvVar runtime("XDG_RUNTIME_DIR", dir.Path.c_str());
    TScriptedWindow window(OpenRequestSocketPath(), Acknowledges);
    ASSERT_TRUE(window.Ok);
    // The receiver takes a CR before the line end for part of the line end.
    for (const std::string& path :
         {std::string("/a\nb.nib"), std::string("/a/b.nib\r"), std::string("/a\0b", 4)}) {
        SCOPED_TRACE(path);
        std::string error;
        // Sent as they are, "/a\nb.nib" would arrive as "/a" and "/a/b.nib\r" as "/a/b.nib", both
        // of them other files.
        EXPECT_FALSE(SendOpenRequest(path, &error));
        EXPECT_NE(error.find("line break"), std::string::npos) << error;
    }
    std::string error;
    ASSERT_TRUE(SendOpenRequest("/a\r/b.nib", &error)) << error;
    EXPECT_EQ(window.Received(), std::vector<std::string>{"/a\r/b.nib\n"});
}
