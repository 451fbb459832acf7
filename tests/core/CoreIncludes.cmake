# The core stands on the standard library alone: every file of CORE_DIR may include other
# core headers ("core/Name.h", existing there) and the headers of the C++ standard library and
# of the system's C library (POSIX) and the compiler's SSE2 intrinsics, nothing else: no Qt, no header of another folder of the
# program. The compiler would find a wrong include all the same, so this check reads them.
# Run by ctest as: cmake -DCORE_DIR=... -P CoreIncludes.cmake
cmake_minimum_required(VERSION 3.25)
set(std_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
  chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
  coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype deque exception execution filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
  memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
  regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version)
set(system_headers
  aio.h arpa/inet.h assert.h complex.h ctype.h dirent.h dlfcn.h errno.h fcntl.h fenv.h float.h
  fnmatch.h ftw.h glob.h grp.h iconv.h inttypes.h langinfo.h libgen.h limits.h locale.h
  malloc.h math.h netdb.h netinet/in.h poll.h pthread.h pwd.h regex.h sched.h semaphore.h
  setjmp.h signal.h spawn.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h
  strings.h sys/file.h sys/ioctl.h sys/mman.h sys/resource.h sys/select.h sys/socket.h
  sys/stat.h sys/statvfs.h sys/time.h sys/times.h sys/types.h sys/uio.h sys/un.h
  sys/utsname.h sys/wait.h syslog.h termios.h time.h unistd.h utime.h wchar.h wctype.h
  emmintrin.h)

file(GLOB files RELATIVE "${CORE_DIR}" "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp")
if(NOT files)
  message(FATAL_ERROR "no core sources in \"${CORE_DIR}\"")
endif()
set(failures "")
foreach(f ${files})
  file(STRINGS "${CORE_DIR}/${f}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(name "${CMAKE_MATCH_1}")
      # A header the build makes from a template (NAME.in) counts as a core header.
      if(NOT name MATCHES "^core/[^/]+$" OR
         (NOT EXISTS "${CORE_DIR}/../${name}" AND NOT EXISTS "${CORE_DIR}/../${name}.in"))
        string(APPEND failures "  ${f}: \"${name}\" is no core header\n")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name IN_LIST std_headers AND NOT name IN_LIST system_headers)
        string(APPEND failures "  ${f}: <${name}> is not of the standard or the C library\n")
      endif()
    else()
      string(APPEND failures "  ${f}: an include this check cannot read: ${line}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "The core includes what it must not:\n${failures}")
endif()
