// Local stream sockets under abstract names, and who holds such a name.
// Abstract names have no permissions: any user may bind or connect to any
// name, so the user on the other end is always asked.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace posix {

// A non-blocking, close-on-exec socket bound to the abstract name and
// listening; -1 with errno set (EADDRINUSE: someone holds the name).
int ListenAbstract(const std::string& name, int backlog);

// A non-blocking, close-on-exec socket connected to the abstract name; -1
// with errno set (ECONNREFUSED: nobody listens, EAGAIN: its queue is full).
int ConnectAbstract(const std::string& name);

// The user of the process on the other end of a connected local socket (for
// the connecting side: the one that listened), from the kernel.
std::optional<uid_t> PeerUid(int fd);

// The user who created the socket bound to the abstract name, in any state
// (listening, only bound, its queue full); none when no socket holds the name
// or the kernel cannot tell (its socket diagnostics are missing).
std::optional<uid_t> AbstractNameOwner(const std::string& name);

}  // namespace posix
