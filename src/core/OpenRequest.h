// The sending side of an open request: another process asks the running Lumko window to open
// a file by writing the file's absolute path and "\n" to the window's local socket. The
// window listens on the same path (only for its own user); these functions hold no state.
#pragma once

#include <string>

inline constexpr const char* MsgNotRunning = "Lumko is not running";

// $XDG_RUNTIME_DIR/lumko-open.sock, or /tmp/lumko-open-<uid>.sock without that variable.
std::string OpenRequestSocketPath();

// Sends path (UTF-8, no line break) as one request line. Returns false with a message in
// *error (when error is not nullptr) if the request could not be delivered; a socket that is
// missing, stale or not the current user's reads as "Lumko is not running".
bool SendOpenRequest(const std::string& path, std::string* error);
