#include "platform/qt/instance_channel.h"

#include <QLocalSocket>
#include <QtEndian>

#include <unistd.h>

#include <memory>

namespace qtui {

namespace {

// A message on the socket: its length as 4 bytes, big-endian, then its bytes.
// The answer is one byte: '1' taken, '0' refused (the sender tries again).
constexpr qsizetype kLengthBytes = 4;
// Far more than any list of names; a longer length is no message of ours.
constexpr quint32 kLongestMessage = 256u << 20;
// How long one attempt waits for a connection and for the answer.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 10000;

}  // namespace

QString InstanceName(const std::string& settingsPath) {
  // FNV-1a: a short, stable name for the path.
  quint64 h = 14695981039346656037ull;
  for (unsigned char c : settingsPath) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return QStringLiteral("brimvale-%1-%2").arg(getuid()).arg(h, 16, 16, QLatin1Char('0'));
}

LocalInstanceChannel::LocalInstanceChannel(QString name) : name_(std::move(name)) {
  claim_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
  server_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
}

bool LocalInstanceChannel::Claim() {
  // Binding an abstract name is atomic: of two starts only one gets it.
  return claim_.isListening() || claim_.listen(name_ + QStringLiteral("-claim"));
}

bool LocalInstanceChannel::Send(const std::string& message) {
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kConnectMs)) return false;
  QByteArray data(kLengthBytes, '\0');
  qToBigEndian(static_cast<quint32>(message.size()), data.data());
  data.append(message.data(), static_cast<qsizetype>(message.size()));
  socket.write(data);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(kAnswerMs)) return false;
  while (socket.bytesAvailable() < 1)
    if (!socket.waitForReadyRead(kAnswerMs)) return false;
  char answer = 0;
  return socket.getChar(&answer) && answer == '1';
}

void LocalInstanceChannel::Listen(port::InstanceReceiver& receiver, intptr_t) {
  receiver_ = &receiver;
  QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (buffer->size() < kLengthBytes) return;
        const quint32 length = qFromBigEndian<quint32>(buffer->constData());
        if (length > kLongestMessage) {
          socket->abort();
          return;
        }
        if (buffer->size() < kLengthBytes + static_cast<qsizetype>(length)) return;
        const QByteArray message = buffer->mid(kLengthBytes, length);
        buffer->clear();
        Take(socket, message);
      });
    }
  });
  server_.listen(name_);
}

void LocalInstanceChannel::Take(QLocalSocket* socket, const QByteArray& message) {
  const bool taking = receiver_->Accepting();
  socket->putChar(taking ? '1' : '0');
  socket->flush();
  socket->disconnectFromServer();
  // The sender has its answer before the names are taken in: taking them may
  // show a message box that waits for the user.
  if (taking) receiver_->Receive(message.toStdString());
}

}  // namespace qtui
