// Permission checks in tests that may run as root, who passes them all: such a test acts as
// the user "nobody" for a while, in a folder and with files that belong to nobody.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

constexpr uid_t NobodyId = 65534;
// Yet another user, the owner of a file in nobody's folder.
constexpr uid_t StrangerId = 65533;

inline bool RunsAsRoot() {
    return ::geteuid() == 0;
}

// While it lives, a root process acts as nobody; an ordinary user stays who they are.
// Only the effective ids change, so they come back.
class TAsOrdinaryUser {
public:
    TAsOrdinaryUser() : Switched(RunsAsRoot()) {
        if (Switched && (::setegid(NobodyId) != 0 || ::seteuid(NobodyId) != 0))
            std::abort();
    }
    ~TAsOrdinaryUser() {
        if (Switched && (::seteuid(0) != 0 || ::setegid(0) != 0))
            std::abort();
    }
    TAsOrdinaryUser(const TAsOrdinaryUser&) = delete;
    TAsOrdinaryUser& operator=(const TAsOrdinaryUser&) = delete;

private:
    bool Switched;
};

// Under root, gives path to owner (nobody unless told); otherwise it stays the user's.
inline void GiveToUser(const std::string& path, uid_t owner = NobodyId) {
    if (RunsAsRoot() && ::lchown(path.c_str(), owner, owner) != 0)
        std::abort();
}

// A folder "home" in parent that belongs to the user the test acts as; parent is opened for
// everyone to pass through.
inline std::string UserFolder(const std::string& parent) {
    const std::string home = parent + "/home";
    if (::chmod(parent.c_str(), 0755) != 0 || ::mkdir(home.c_str(), 0755) != 0)
        std::abort();
    GiveToUser(home);
    return home;
}
