// The channel between starts on Linux: local sockets in the abstract
// namespace, which vanish with their owner, so a crashed instance leaves
// nothing behind that could block a start. Any user can bind or reach an
// abstract name, so both ends check that the other runs as their own user.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <list>
#include <memory>
#include <string>

#include "port/instance_channel.h"

class QSocketNotifier;

namespace qtui {

// What the listening side bears, and how long a sender waits.
struct ChannelLimits {
  // Connections read at once; more are closed at once (their senders try again).
  size_t connections = 8;
  // How long a connection may take to deliver its whole message, and again
  // to confirm the answer, before it is closed.
  std::chrono::milliseconds connectionTime{3000};
  // A message announcing more is closed unread.
  size_t longestMessage = port::kLongestInstanceMessage;
  // How long a sender waits for the window's answer.
  std::chrono::milliseconds answerWait{10000};
  // The pause before listening again after a failed listen or accept.
  std::chrono::milliseconds relisten{500};
};

class LocalInstanceChannel : public QObject, public port::InstanceChannel {
 public:
  // name: the user's instance name, e.g. InstanceName(); the claim is held
  // under name + "-claim" from the start, the names are taken under name
  // once the window listens.
  explicit LocalInstanceChannel(QString name, ChannelLimits limits = {});
  ~LocalInstanceChannel() override;
  LocalInstanceChannel(const LocalInstanceChannel&) = delete;
  LocalInstanceChannel& operator=(const LocalInstanceChannel&) = delete;

  port::ClaimResult Claim() override;
  port::SendResult Send(const std::string& message) override;
  void Listen(port::InstanceReceiver& receiver, intptr_t window) override;
  void Settle() override;

  // Whether connections are taken now, and how many are open.
  bool Listening() const;
  size_t Connections() const { return connections_.size(); }

 private:
  struct Connection;
  using Link = std::list<std::unique_ptr<Connection>>::iterator;

  void StartListening();
  void Pause();
  void AcceptAll();
  void Read(Link c);
  void Expired(Link c);
  void Take(Link c);
  void Close(Link c);

  std::string name_;
  ChannelLimits limits_;
  int claimFd_ = -1, listenFd_ = -1;
  std::unique_ptr<QSocketNotifier> claimNotifier_, listenNotifier_;
  QTimer relisten_;
  std::list<std::unique_ptr<Connection>> connections_;
  quint64 lastId_ = 0;
  port::InstanceReceiver* receiver_ = nullptr;
};

// "brimvale2-<uid>-<hash of the settings file's path>": one instance per user
// and settings file (a portable copy with its own settings is another
// program); "2": the hand-over with a confirmed answer.
QString InstanceName(const std::string& settingsPath);

}  // namespace qtui
