// Loaded with LD_PRELOAD into a program under test, it makes chosen calls fail as on a failing
// or full disk: LUMKO_FAIL_FOLDER_SYNC=1 fails fsync of a folder with EIO, LUMKO_FAIL_PWRITE=1
// fails pwrite with ENOSPC. Everything else does its work.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

static bool Failing(const char* name) {
    const char* v = std::getenv(name);
    return v && *v == '1';
}

extern "C" int fsync(int fd) {
    struct stat st {};
    if (Failing("LUMKO_FAIL_FOLDER_SYNC") && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    using TFsync = int (*)(int);
    static const TFsync real = reinterpret_cast<TFsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    if (Failing("LUMKO_FAIL_PWRITE")) {
        errno = ENOSPC;
        return -1;
    }
    using TPwrite = ssize_t (*)(int, const void*, size_t, off_t);
    static const TPwrite real = reinterpret_cast<TPwrite>(::dlsym(RTLD_NEXT, "pwrite"));
    return real(fd, data, size, offset);
}
