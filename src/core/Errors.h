// Errors of the notebook core. A failure is an exception carrying the message the user
// sees; EAbort ends an operation silently (the user cancelled a question).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>

class ELumkoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value outside the range a 32-bit field or a packed form can hold.
class ERangeError : public ELumkoError {
public:
    ERangeError() : ELumkoError("Range check error") {}
};

class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// printf-style formatting for the program's message templates.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline std::string
FormatStr(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
    va_end(ap);
    return out;
}
