#include "platform/qt/run_care.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>
#include <QWidget>

namespace qtui {

namespace {

// A bus that does not answer holds the run up no longer than this.
constexpr int kBusTimeoutMs = 2000;

}  // namespace

void QtRunCare::KeepAwake(bool on) {
  if (!on) {
    inhibitor_ = QDBusUnixFileDescriptor();
    return;
  }
  if (inhibitor_.isValid()) return;
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep:idle") << QStringLiteral("Brimvale") << QStringLiteral("エンコード中")
       << QStringLiteral("block");
  const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
  if (reply.isValid()) inhibitor_ = reply.value();
}

void QtRunCare::RunEnded(const std::string& summary) {
  // The user at the window sees the end there.
  if (QApplication::activeWindow()) return;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->parentWidget()) QApplication::alert(w);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  call << QStringLiteral("Brimvale") << 0u << QStringLiteral("brimvale") << QStringLiteral("Brimvale")
       << QString::fromStdString(summary) << QStringList() << QVariantMap() << -1;
  // Nobody waits for the answer: a desktop without notifications has none.
  bus.call(call, QDBus::NoBlock);
}

}  // namespace qtui
