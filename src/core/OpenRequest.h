// The sending side of an open request: another process asks the running Lumko window to open
// a file by writing the file's absolute path and "\n" to the window's local socket. The
// window listens on the same path (only for its own user); these functions hold no state.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* MsgNotRunning = "Lumko is not running";

// The folder of the socket: $XDG_RUNTIME_DIR, or else the user's own folder lumko-<uid> in
// $TMPDIR (/tmp when that is not set), since a name in a shared folder can be taken first by
// anyone.
std::string OpenRequestFolder();
// The socket in OpenRequestFolder(): lumko-open.sock.
std::string OpenRequestSocketPath();

// Whether dir is a folder (not a link to one) of the current user that no other user may
// enter or change (no access bits for group or others). A missing folder is created with
// mode 0700 when create is set; otherwise it gives MsgNotRunning. False with a message in
// *error (when error is not nullptr) if the folder cannot be used.
bool CheckPrivateFolder(const std::string& dir, bool create, std::string* error);
// CheckPrivateFolder for OpenRequestFolder() when it is the program's own folder; the runtime
// folder is the session's and is taken as it is.
bool CheckOpenRequestFolder(bool create, std::string* error);

// The path a request line (its bytes before "\n") asks for: the line without a CR before its
// end. Empty for a blank line.
std::string_view RequestLinePath(std::string_view line);
// Whether a requested path is one the window may open: absolute, without NUL bytes, UTF-8.
bool IsValidRequestPath(std::string_view path);

// Sends path (UTF-8, no line break) as one request line. Returns false with a message in
// *error (when error is not nullptr) if the request could not be delivered; a socket that is
// missing, stale or not the current user's reads as "Lumko is not running".
bool SendOpenRequest(const std::string& path, std::string* error);
