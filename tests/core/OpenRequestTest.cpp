// The rules of an open request: where its socket is, the private folder that holds it without
// a runtime folder, what a request line asks for, and what the sender refuses.
#include "core/OpenRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "TempFiles.h"

static const std::string Uid = std::to_string(getuid());

static unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0xFFFFu;
}

TEST(OpenRequestTest, TheSocketIsInTheRuntimeFolderOrAPrivateOne) {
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
        const mode_t oldMask = umask(022);
        c.Make(folder, target);
        umask(oldMask);
        std::string error;
        EXPECT_EQ(CheckPrivateFolder(folder, c.Create, &error), c.Usable) << error;
        if (c.Usable)
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        if (c.Mode)
            EXPECT_EQ(ModeOf(folder), c.Mode);
        else
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder)));
    }

    // A umask that takes the owner's own bits away still gives a usable folder.
    std::filesystem::remove_all(folder);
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
    ASSERT_TRUE(getuid() == 0 ? folder != "/" : true);
    std::string error;
    EXPECT_FALSE(CheckPrivateFolder(folder, true, &error));
    EXPECT_EQ(error, "The folder \"" + folder + "\" is not private: it belongs to another user");
}

TEST(OpenRequestTest, ARequestLineMayEndTheDosWay) {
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

// A socket listening at path, never accepting: a connection waits in its queue with what the
// sender wrote.
struct TQueueListener {
    explicit TQueueListener(const std::string& path) {
        Fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        Ok = Fd >= 0 && bind(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
             listen(Fd, 4) == 0;
    }
    ~TQueueListener() { close(Fd); }
    std::string Received() const {
        const int client = accept(Fd, nullptr, nullptr);
        std::string data(256, '\0');
        const ssize_t n = client >= 0 ? read(client, data.data(), data.size()) : -1;
        close(client);
        data.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return data;
    }
    int Fd;
    bool Ok;
};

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
        TQueueListener listener(OpenRequestSocketPath());
        ASSERT_TRUE(listener.Ok);
        ASSERT_TRUE(SendOpenRequest("/a/b.nib", &error)) << error;
        EXPECT_EQ(listener.Received(), "/a/b.nib\n");

        // A folder others may use could hold anyone's socket: the path is not handed over.
        chmod(folder.c_str(), 0777);
        EXPECT_FALSE(SendOpenRequest("/a/c.nib", &error));
        EXPECT_EQ(error, "The folder \"" + folder +
                             "\" is not private: other users have access to it (mode 0777)");
    }
}

TEST(OpenRequestTest, ThePathMustSurviveTheLine) {
    TTempDir dir;
    TEnvVar runtime("XDG_RUNTIME_DIR", dir.Path.c_str());
    TQueueListener listener(OpenRequestSocketPath());
    ASSERT_TRUE(listener.Ok);
    // The receiver takes a CR before the line end for part of the line end.
    for (const std::string& path :
         {std::string("/a\nb.nib"), std::string("/a/b.nib\r"), std::string("/a\0b", 4)}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(SendOpenRequest(path, &error));
        EXPECT_NE(error.find("line break"), std::string::npos) << error;
    }
    std::string error;
    ASSERT_TRUE(SendOpenRequest("/a\r/b.nib", &error)) << error;
    EXPECT_EQ(listener.Received(), "/a\r/b.nib\n");
}
