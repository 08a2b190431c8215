#include "platform/posix/local_socket.h"

#include <errno.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace posix {

namespace {

// The address of an abstract name: a zero byte, then the name, its length
// exact (no trailing zeros, which would be part of the name).
bool Address(const std::string& name, sockaddr_un& addr, socklen_t& len) {
  if (name.size() + 1 > sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
}

int Closed(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
  return -1;
}

}  // namespace

int ListenAbstract(const std::string& name, int backlog) {
  sockaddr_un addr;
  socklen_t len;
  if (!Address(name, addr, len)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, backlog) != 0) return Closed(fd);
  return fd;
}

int ConnectAbstract(const std::string& name) {
  sockaddr_un addr;
  socklen_t len;
  if (!Address(name, addr, len)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A local connection is made at once or not at all (EAGAIN: the queue is full).
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) return Closed(fd);
  return fd;
}

std::optional<uid_t> PeerUid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return std::nullopt;
  return cred.uid;
}

std::optional<uid_t> AbstractNameOwner(const std::string& name) {
  // The kernel's socket diagnostics list every local socket of this network
  // namespace with its name and the user who created it (Linux 5.3 and later).
  const int nl = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (nl < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } query{};
  query.header.nlmsg_len = sizeof query;
  query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  query.request.sdiag_family = AF_UNIX;
  // A socket that listens or is only bound: the accepted connections of a
  // listener carry its name too, created on behalf of whoever connected.
  query.request.udiag_states = (1u << TCP_LISTEN) | (1u << TCP_CLOSE);
  query.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(nl, &query, sizeof query, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    close(nl);
    return std::nullopt;
  }
  const std::string wanted = std::string(1, '\0') + name;
  std::optional<uid_t> owner;
  std::vector<char> buf(32768);
  for (bool done = false; !done;) {
    const ssize_t n = recv(nl, buf.data(), buf.size(), 0);
    if (n <= 0) break;
    int left = static_cast<int>(n);
    // The kernel's macros compare its unsigned lengths with these int counts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
        done = true;
        break;
      }
      auto* msg = static_cast<unix_diag_msg*>(NLMSG_DATA(h));
      int attrLeft = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof *msg));
      bool named = false;
      std::optional<uid_t> uid;
      for (auto* a = reinterpret_cast<rtattr*>(msg + 1); RTA_OK(a, attrLeft); a = RTA_NEXT(a, attrLeft)) {
        const size_t len = RTA_PAYLOAD(a);
        if (a->rta_type == UNIX_DIAG_NAME)
          named = len == wanted.size() && std::memcmp(RTA_DATA(a), wanted.data(), len) == 0;
        else if (a->rta_type == UNIX_DIAG_UID && len >= sizeof(uid_t))
          uid = *static_cast<const uid_t*>(RTA_DATA(a));
      }
      if (named && uid) owner = uid;
    }
#pragma GCC diagnostic pop
  }
  close(nl);
  return owner;
}

}  // namespace posix
