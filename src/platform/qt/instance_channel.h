// The channel between starts on Linux: local sockets in the abstract
// namespace, which vanish with their owner, so a crashed instance leaves
// nothing behind that could block a start.
#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <string>

#include "port/instance_channel.h"

namespace qtui {

class LocalInstanceChannel : public QObject, public port::InstanceChannel {
 public:
  // name: the user's instance name, e.g. InstanceName(); the claim is held
  // under name + "-claim" from the start, the names are taken under name
  // once the window listens.
  explicit LocalInstanceChannel(QString name);

  bool Claim() override;
  bool Send(const std::string& message) override;
  void Listen(port::InstanceReceiver& receiver, intptr_t window) override;

 private:
  void Take(QLocalSocket* socket, const QByteArray& message);

  QString name_;
  QLocalServer claim_;
  QLocalServer server_;
  port::InstanceReceiver* receiver_ = nullptr;
};

// "brimvale-<uid>-<hash of the settings file's path>": one instance per user
// and settings file (a portable copy with its own settings is another program).
QString InstanceName(const std::string& settingsPath);

}  // namespace qtui
