// Small free functions several parts of the program share: the program's folder, file time
// stamps as local date-times, file-dialog filters, and the message box's flags and rules.
#pragma once

#include "core/DateTime.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folder of the running executable, with a trailing '/'.
std::string ProgramFolder();

// The local date and time of a file system time stamp, at the 2-second resolution of the packed
// FAT form (odd seconds round down). A time the packed form cannot hold (local year 2044 or
// later, or before 1980) gives nullopt, "not available", instead of a range error.
std::optional<TDateTime> FileTimeToDateTime(std::chrono::system_clock::time_point fileTime);

// One file-dialog filter entry, "Notes Info Base (*.nib)|*.nib|"; the extension's case is
// ignored.
std::string FilterEntry(std::string_view extension);
// The entries of all extensions in the order given, joined; ends with '|'.
std::string BuildFilter(const std::vector<std::string>& extensions);
// A "description|pattern|..." filter as QFileDialog wants it: entries joined by ";;", each
// "description (patterns)". "*.*" becomes "*" so that files without a dot are listed too.
std::string FilterToQt(std::string_view filter);

// Message box flags and results (the platform's values).
enum : unsigned {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_ABORTRETRYIGNORE = 2,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_RETRYCANCEL = 5,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_USERICON = 0x80,
    MB_ICONMASK = 0xF0,
    MB_TYPEMASK = 0x0F,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The program's own message box pictures, by their icon numbers.
enum class TMessagePicture { None = 0, Exclamation = 101, Question = 102, Information = 103 };

struct TMessageBoxChoice {
    unsigned Flags;
    TMessagePicture Picture;
};

// The first step of showing a message box: a system icon in the flags is swapped for the
// program's own picture (icon bits cleared, MB_USERICON set); without one the flags stay as
// they are and there is no picture.
TMessageBoxChoice ChooseMessagePicture(unsigned flags);

// The error box's text: a '.' is appended when the last byte sorts after '.'.
std::string ErrorBoxText(std::string message);
