// The sending side of an open request: another process asks the running Lumko window to open
// a file by writing the file's absolute path and "\n" to the window's local socket; the
// window answers "ok\n" once it has taken the request. The window listens on the same path
// (only for its own user); these functions hold no state.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* MsgNotRunning = "Lumko is not running";
inline constexpr const char* MsgNoAnswer = "Lumko does not answer";
inline constexpr const char* MsgNotTaken = "Lumko did not take the request";

// The line the window answers with once it has taken a request (without its "\n").
inline constexpr const char* OpenRequestAck = "ok";
// How long a sender waits for that answer, from its first try to connect.
inline constexpr int OpenRequestAckMilliseconds = 5000;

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

enum class TOpenReply {
    Incomplete, // no whole line yet
    Taken,      // the acknowledgement
    Refused,    // any other line
};
// What the bytes a sender has received so far say.
TOpenReply ParseOpenReply(std::string_view received);

// Sends path (UTF-8, no line break) as one request line and waits up to ackMilliseconds for
// the window to take it. A connection the window closed without reading anything (it had no
// place for it) is tried again within that time. Returns false with a message in *error
// (when error is not nullptr) if the request was not taken; a socket that is missing, stale
// or not the current user's reads as "Lumko is not running".
bool SendOpenRequest(const std::string& path, std::string* error,
                     int ackMilliseconds = OpenRequestAckMilliseconds);
