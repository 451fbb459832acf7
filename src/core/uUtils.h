// Small free functions several parts of the program share: the program's folder, file time
// stamps as local date-times, file-dialog filters, the message box's flags and rules, and how
// much of a text is shown.
#pragma once

#include "core/DateTime.h"

#include <chrono>
#include <cstddef>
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

// How much of a name, a path or a header value goes into a caption, a menu entry, a status
// panel or a message: X11 drops the connection for a title of megabytes, and a message box
// lays out a megabyte label for seconds. Only what is shown is cut; stored values stay whole.
inline constexpr size_t ShownTextLength = 256;
// A message box's whole text, as a last guard for what no caller cut.
inline constexpr size_t MessageTextLength = 1024;
inline constexpr size_t MessageLineCount = 20;

enum class TCutAt {
    End,   // names: their beginning tells them apart
    Middle // paths: both the folder's start and the file's name matter
};

// UTF-8 text of at most maxChars characters as it is; a longer one keeps its beginning (or its
// beginning and its end) and "..." so that it has maxChars characters. The cut falls between
// characters; an ill-formed byte sequence counts as one character, as a widget shows it.
std::string CutText(std::string_view utf8, size_t maxChars = ShownTextLength,
                    TCutAt at = TCutAt::End);
// The same for text in a single-byte code page, where every byte is a character.
std::string CutCodePageText(std::string_view bytes, size_t maxChars = ShownTextLength,
                            TCutAt at = TCutAt::End);
// A path (file-name bytes, UTF-8 or not) for a message or a menu entry.
inline std::string ShownPath(std::string_view path) {
    return CutText(path, ShownTextLength, TCutAt::Middle);
}
// A message box's text: at most maxLines lines ("..." after the last one kept) and maxChars
// characters.
std::string CutMessage(std::string_view utf8, size_t maxChars = MessageTextLength,
                       size_t maxLines = MessageLineCount);
// The text with a zero-width space after every maxRun characters of a run without a blank or
// a line break, so that a label that wraps only between words can wrap a long name too.
std::string WrappableText(std::string_view utf8, size_t maxRun = 40);
