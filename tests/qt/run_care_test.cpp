// The Linux desktop's part of a long run, on a session bus of the test's own
// (dbus-run-session), which also stands for the system bus: logind's inhibitor
// is taken with "sleep:idle" and released, the end of a run in the background
// becomes a notification, and a bus without those services costs nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QThread>
#include <atomic>
#include <mutex>

#include "platform/qt/run_care.h"

namespace {

// A stand-in for logind and the notification service: records the calls and
// answers Inhibit with the write end of a pipe whose read end shows when
// every copy of it has been closed.
class FakeServices : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
    std::lock_guard<std::mutex> lock(m_);
    QStringList args;
    for (const QVariant& v : m.arguments()) args << v.toString();
    calls << m.member() + "(" + args.join(",") + ")";
    if (m.member() == "Inhibit") {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      readEnd = fds[0];
      const QDBusUnixFileDescriptor inhibitor(fds[1]);  // a copy of it
      close(fds[1]);
      c.send(m.createReply(QVariant::fromValue(inhibitor)));
    } else {
      c.send(m.createReply(QVariant::fromValue(1u)));
    }
    return true;
  }
  QStringList Calls() {
    std::lock_guard<std::mutex> lock(m_);
    return calls;
  }
  std::atomic<int> readEnd{-1};

 private:
  std::mutex m_;
  QStringList calls;
};

// Whether every copy of the pipe's write end is closed, within a few seconds.
bool ClosedSoon(int readEnd) {
  pollfd p{readEnd, POLLIN, 0};
  if (poll(&p, 1, 5000) != 1) return false;
  char c;
  return read(readEnd, &c, 1) == 0;
}

TEST(QtRunCare, NoServiceIsNoErrorAndNothingIsHeld) {
  qtui::QtRunCare care;
  care.KeepAwake(true);
  EXPECT_FALSE(care.Inhibiting());
  care.RunEnded("1 個のファイルをエンコードしました。");
  care.KeepAwake(false);
}

TEST(QtRunCare, AnInhibitorForTheRunAndANotificationAtItsEnd) {
  // The stand-ins answer on a connection and a thread of their own.
  QThread thread;
  thread.start();
  FakeServices fake;
  fake.moveToThread(&thread);
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-services");
  ASSERT_TRUE(bus.isConnected());
  ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/login1", &fake));
  ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/Notifications", &fake));
  ASSERT_TRUE(bus.registerService("org.freedesktop.login1"));
  ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));

  qtui::QtRunCare care;
  care.KeepAwake(true);
  EXPECT_TRUE(care.Inhibiting());
  ASSERT_FALSE(fake.Calls().isEmpty());
  EXPECT_EQ(fake.Calls()[0].toStdString(), "Inhibit(sleep:idle,Brimvale,エンコード中,block)");
  const int readEnd = fake.readEnd;
  ASSERT_GE(readEnd, 0);
  care.KeepAwake(false);
  EXPECT_FALSE(care.Inhibiting());
  EXPECT_TRUE(ClosedSoon(readEnd)) << "the inhibitor is still held";
  close(readEnd);

  // No window of the program is active: the end is told.
  care.RunEnded("3 個のファイルをエンコードしました。");
  for (int i = 0; i < 200 && fake.Calls().size() < 2; ++i) QThread::msleep(10);
  ASSERT_EQ(fake.Calls().size(), 2);
  EXPECT_EQ(fake.Calls()[1].toStdString(),
            "Notify(Brimvale,0,brimvale,Brimvale,3 個のファイルをエンコードしました。,,,-1)");

  bus.unregisterService("org.freedesktop.login1");
  bus.unregisterService("org.freedesktop.Notifications");
  bus.unregisterObject("/org/freedesktop/login1");
  bus.unregisterObject("/org/freedesktop/Notifications");
  QDBusConnection::disconnectFromBus("fake-services");
  thread.quit();
  thread.wait();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // The session bus of dbus-run-session stands for the system bus as well.
  if (const char* session = getenv("DBUS_SESSION_BUS_ADDRESS")) setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
