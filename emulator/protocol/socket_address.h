// Where the screen server of a device root listens: the filesystem socket
// <root>/.emulator/screen.sock, inside the emulator's private folder (0700, owned by the
// user), so that no other user can bind or reach it. A root too deep for a socket path
// (108 bytes) is reached through the folder's descriptor (/proc/self/fd/N/screen.sock).
//
// Only one server per root: it holds <root>/.emulator/screen.lock locked while it serves,
// so a socket left by a killed phone is replaced while a running phone is never taken over.
#pragma once

#include <sys/types.h>

#include <string>

namespace emu {

class ScreenSocket {
public:
    // A listening, non-blocking socket for the server of deviceRoot; the lock stays held
    // until Close. -1 with *error set when another server holds the root or the folder
    // is not private to this user.
    int Listen(const std::string& deviceRoot, std::string* error);
    // Removes the socket and releases the lock (also on destruction).
    void Close();
    ~ScreenSocket() { Close(); }

    // A connected, blocking socket to the server of deviceRoot, after checking the folder
    // is this user's own and the peer runs as this user. -1 with *error set otherwise;
    // *refused (when given) tells a server that answered but is not to be trusted from
    // one that is not there. *serverPid (when given) gets the server's process, from the
    // socket's peer credentials.
    static int Connect(const std::string& deviceRoot, std::string* error, bool* refused = nullptr,
                       pid_t* serverPid = nullptr);

    static constexpr const char* kFolder = ".emulator";
    static constexpr const char* kSocket = "screen.sock";
    static constexpr const char* kLock = "screen.lock";

private:
    int m_dir = -1;
    int m_lock = -1;
    int m_listen = -1;
};

}  // namespace emu
