#include "platform/qt/instance_channel.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cstring>
#include <iterator>

#include "platform/posix/local_socket.h"

namespace qtui {

namespace {

// A message on the socket: its length as 4 bytes, big-endian, then its bytes.
// The window answers one byte: '0' refused (the sender tries again), or '1'
// taken once confirmed; the sender confirms with 'y' if it still waits. So a
// sender that gave up before the answer has handed over nothing: the window
// sees it close instead of confirming.
constexpr size_t kLengthBytes = 4;
constexpr char kRefused = '0', kAccepted = '1', kConfirmed = 'y';
// Pending connections the kernel keeps for each listener.
constexpr int kBacklog = 64;
constexpr int kClaimBacklog = 16;
// Connections taken in one turn of the event loop, so that a flood of them
// cannot hold up the window; the rest follow in the next turns.
constexpr int kAcceptsPerTurn = 64;
// Bytes read from a connection in one turn.
constexpr size_t kReadPerTurn = 64 * 1024;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for the socket to be ready for events until the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, MillisecondsLeft(deadline));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

bool WriteAll(int fd, const char* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool OwnedByAnotherUser(const std::string& name) {
  const std::optional<uid_t> owner = posix::AbstractNameOwner(name);
  return owner && *owner != geteuid();
}

// Whoever holds the name (the listener, or a socket only bound to it) when it
// is another user; never asked to take anything.
bool HeldByAnotherUser(const std::string& name) {
  const int fd = posix::ConnectAbstract(name);
  if (fd < 0) return OwnedByAnotherUser(name);
  const std::optional<uid_t> uid = posix::PeerUid(fd);
  close(fd);
  return !uid || *uid != geteuid();
}

}  // namespace

struct LocalInstanceChannel::Connection {
  quint64 id = 0;
  int fd = -1;
  // Deleted later: a connection may close from the notifier's or timer's own signal.
  QSocketNotifier* notifier = nullptr;
  QTimer* timer = nullptr;
  std::string data;  // what arrived: the length, then the message
  size_t length = 0;
  bool answered = false;  // '1' was sent: the message waits for the confirmation
};

QString InstanceName(const std::string& settingsPath) {
  // FNV-1a: a short, stable name for the path.
  quint64 h = 14695981039346656037ull;
  for (unsigned char c : settingsPath) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return QStringLiteral("brimvale2-%1-%2").arg(getuid()).arg(h, 16, 16, QLatin1Char('0'));
}

LocalInstanceChannel::LocalInstanceChannel(QString name, ChannelLimits limits)
    : name_(name.toStdString()), limits_(limits) {
  relisten_.setSingleShot(true);
  QObject::connect(&relisten_, &QTimer::timeout, this, [this] {
    if (listenNotifier_)
      listenNotifier_->setEnabled(true);
    else if (receiver_)
      StartListening();
    if (claimNotifier_) claimNotifier_->setEnabled(true);
  });
}

LocalInstanceChannel::~LocalInstanceChannel() {
  while (!connections_.empty()) Close(connections_.begin());
  claimNotifier_.reset();
  listenNotifier_.reset();
  if (claimFd_ >= 0) close(claimFd_);
  if (listenFd_ >= 0) close(listenFd_);
}

port::ClaimResult LocalInstanceChannel::Claim() {
  if (claimFd_ >= 0) return port::ClaimResult::Held;
  // Binding an abstract name is atomic: of two starts only one gets it.
  const std::string claim = name_ + "-claim";
  claimFd_ = posix::ListenAbstract(claim, kClaimBacklog);
  if (claimFd_ < 0) return HeldByAnotherUser(claim) ? port::ClaimResult::OtherUser : port::ClaimResult::HeldElsewhere;
  // Starts connect only to see who holds the claim: each is closed at once.
  claimNotifier_ = std::make_unique<QSocketNotifier>(static_cast<qintptr>(claimFd_), QSocketNotifier::Read);
  QObject::connect(claimNotifier_.get(), &QSocketNotifier::activated, this, [this] {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
      const int fd = accept4(claimFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        close(fd);
      } else if (errno != EINTR && errno != ECONNABORTED) {
        // EAGAIN: none left. Out of descriptors: try again in a while.
        if (errno != EAGAIN) Pause();
        return;
      }
    }
  });
  return port::ClaimResult::Held;
}

port::SendResult LocalInstanceChannel::Send(const std::string& message) {
  if (message.size() > limits_.longestMessage) return port::SendResult::NotDelivered;
  const int fd = posix::ConnectAbstract(name_);
  if (fd < 0) return OwnedByAnotherUser(name_) ? port::SendResult::OtherUser : port::SendResult::NotDelivered;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  // Nothing is written before the listener is known to be this user's.
  const std::optional<uid_t> uid = posix::PeerUid(fd);
  if (!uid || *uid != geteuid()) return port::SendResult::OtherUser;

  const auto deadline = Clock::now() + limits_.answerWait;
  std::string frame(kLengthBytes, '\0');
  const auto size = static_cast<uint32_t>(message.size());
  for (size_t i = 0; i < kLengthBytes; ++i) frame[i] = static_cast<char>(size >> (8 * (kLengthBytes - 1 - i)));
  frame += message;
  if (!WriteAll(fd, frame.data(), frame.size(), deadline)) return port::SendResult::NotDelivered;
  char answer = 0;
  for (;;) {
    const ssize_t n = recv(fd, &answer, 1, 0);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLIN, deadline)) continue;
    // Closed, or no answer in time: the window takes nothing without the confirmation.
    return port::SendResult::NotDelivered;
  }
  if (answer != kAccepted) return port::SendResult::NotDelivered;
  // The window takes the names once this arrives; a window that stopped
  // waiting for it has shut its reading side, and then this fails.
  return send(fd, &kConfirmed, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1 ? port::SendResult::Delivered
                                                                    : port::SendResult::NotDelivered;
}

void LocalInstanceChannel::Listen(port::InstanceReceiver& receiver, intptr_t) {
  receiver_ = &receiver;
  StartListening();
}

bool LocalInstanceChannel::Listening() const { return listenNotifier_ && listenNotifier_->isEnabled(); }

void LocalInstanceChannel::StartListening() {
  listenFd_ = posix::ListenAbstract(name_, kBacklog);
  // Out of descriptors, or the name still held (by an instance that is
  // ending, or by another user): try again in a while.
  if (listenFd_ < 0) {
    relisten_.start(limits_.relisten);
    return;
  }
  listenNotifier_ = std::make_unique<QSocketNotifier>(static_cast<qintptr>(listenFd_), QSocketNotifier::Read);
  QObject::connect(listenNotifier_.get(), &QSocketNotifier::activated, this, [this] { AcceptAll(); });
}

void LocalInstanceChannel::Pause() {
  // The pending connections stay queued in the kernel; a level-triggered
  // notifier would otherwise fire again at once, for as long as the
  // descriptors are used up.
  if (listenNotifier_) listenNotifier_->setEnabled(false);
  if (claimNotifier_) claimNotifier_->setEnabled(false);
  relisten_.start(limits_.relisten);
}

void LocalInstanceChannel::AcceptAll() {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // EMFILE, ENFILE, ENOBUFS: the listener stays, and listens again soon.
      if (errno != EAGAIN) Pause();
      return;
    }
    // Another user's connection is closed before a byte of it is read, and
    // without an answer; so is one beyond the limit (its sender tries again).
    const std::optional<uid_t> uid = posix::PeerUid(fd);
    if (!uid || *uid != geteuid() || connections_.size() >= limits_.connections) {
      close(fd);
      continue;
    }
    connections_.push_front(std::make_unique<Connection>());
    const Link c = connections_.begin();
    Connection& conn = **c;
    conn.fd = fd;
    conn.notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    conn.timer = new QTimer(this);
    conn.timer->setSingleShot(true);
    // The connection is found again by its number: once closed, a late
    // signal of its notifier or timer finds nothing.
    conn.id = ++lastId_;
    const auto find = [this, id = conn.id](auto then) {
      for (Link it = connections_.begin(); it != connections_.end(); ++it)
        if ((*it)->id == id) return then(it);
    };
    QObject::connect(conn.notifier, &QSocketNotifier::activated, this,
                     [this, find] { find([this](Link it) { Read(it); }); });
    QObject::connect(conn.timer, &QTimer::timeout, this, [this, find] { find([this](Link it) { Expired(it); }); });
    conn.timer->start(limits_.connectionTime);
  }
}

void LocalInstanceChannel::Read(Link c) {
  Connection& conn = **c;
  if (conn.answered) {
    // Only the confirmation may follow the answer.
    char byte = 0;
    const ssize_t n = recv(conn.fd, &byte, 1, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n == 1 && byte == kConfirmed)
      Take(c);
    else
      Close(c);
    return;
  }
  const size_t want = conn.length ? kLengthBytes + conn.length - conn.data.size() : kLengthBytes - conn.data.size();
  const size_t chunk = want < kReadPerTurn ? want : kReadPerTurn;
  const size_t had = conn.data.size();
  conn.data.resize(had + chunk);
  const ssize_t n = recv(conn.fd, &conn.data[had], chunk, 0);
  conn.data.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  // Closed before the whole message: nothing to take.
  if (n <= 0) return Close(c);
  if (!conn.length) {
    if (conn.data.size() < kLengthBytes) return;
    size_t length = 0;
    for (size_t i = 0; i < kLengthBytes; ++i) length = (length << 8) | static_cast<unsigned char>(conn.data[i]);
    // A length beyond the cap is no message of ours; an empty one neither.
    if (length == 0 || length > limits_.longestMessage) return Close(c);
    conn.length = length;
    conn.data.reserve(kLengthBytes + length);
  }
  if (conn.data.size() < kLengthBytes + conn.length) return;
  const bool taking = receiver_ && receiver_->Accepting();
  const char answer = taking ? kAccepted : kRefused;
  if (send(conn.fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1 || !taking) return Close(c);
  conn.answered = true;
  conn.timer->start(limits_.connectionTime);
}

void LocalInstanceChannel::Expired(Link c) {
  Connection& conn = **c;
  if (!conn.answered) return Close(c);
  // The sender's time is up too, or the window closes. Shutting the reading
  // side first decides it:
  // a confirmation sent before is read now, one sent after fails at the
  // sender, which then reports that it handed nothing over.
  shutdown(conn.fd, SHUT_RD);
  char byte = 0;
  if (recv(conn.fd, &byte, 1, 0) == 1 && byte == kConfirmed)
    Take(c);
  else
    Close(c);
}

void LocalInstanceChannel::Settle() {
  for (Link c = connections_.begin(); c != connections_.end();) {
    const Link next = std::next(c);
    if ((*c)->answered) Expired(c);
    c = next;
  }
}

void LocalInstanceChannel::Take(Link c) {
  std::string message = std::move((*c)->data);
  Close(c);
  message.erase(0, kLengthBytes);
  if (receiver_ && receiver_->Accepting()) receiver_->Receive(message);
}

void LocalInstanceChannel::Close(Link c) {
  Connection& conn = **c;
  conn.notifier->setEnabled(false);
  conn.notifier->deleteLater();
  conn.timer->stop();
  conn.timer->deleteLater();
  close(conn.fd);
  connections_.erase(c);
}

}  // namespace qtui
