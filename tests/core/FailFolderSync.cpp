// Loaded with LD_PRELOAD into a program under test: syncing a folder fails as on a failing disk,
// every other fsync does its work.
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

extern "C" int fsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    using TFsync = int (*)(int);
    static const TFsync real = reinterpret_cast<TFsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}
