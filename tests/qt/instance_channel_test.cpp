// The hand-over between starts on Linux over real sockets: only the user's
// own starts hand names over, a name held by another user is never handed
// anything, floods leave the window answering, and a start that gave up has
// handed nothing over. The other ends are Python processes
// (handover_client.py), as this user or, through setpriv, as another.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "app/instances.h"
#include "harness.h"
#include "platform/posix/local_socket.h"
#include "platform/qt/instance_channel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uid_t kOtherUid = 65534;

// Processes of another user: setpriv as root.
bool CanRunAsAnotherUser() {
  return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0 && access("/usr/bin/python3", X_OK) == 0;
}
#define NEEDS_ANOTHER_USER()  \
  if (!CanRunAsAnotherUser()) \
  GTEST_SKIP() << "a process of another user needs root and setpriv; this runs as uid " << geteuid()

// A name of its own for each use, so that nothing else running takes part.
std::string FreshName() {
  static int n = 0;
  return "brimvale-test-" + std::to_string(getpid()) + "-" + std::to_string(++n);
}

QProcess* StartClient(const QStringList& args, bool otherUser) {
  auto* p = new QProcess;
  if (!otherUser) {
    p->start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(HANDOVER_CLIENT)} + args);
    return p;
  }
  // The other user may not reach the source tree: the script comes on standard input.
  p->setWorkingDirectory(QStringLiteral("/"));
  p->start(QStringLiteral("/usr/bin/setpriv"),
           QStringList{QStringLiteral("--reuid=%1").arg(kOtherUid), QStringLiteral("--regid=%1").arg(kOtherUid),
                       QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"), QStringLiteral("-")} +
               args);
  p->write(QByteArray::fromStdString(testsupport::ReadFile(HANDOVER_CLIENT)));
  p->closeWriteChannel();
  return p;
}

// Handles the window's events until done() or the time is up.
bool SpinUntil(const std::function<bool()>& done, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() >= end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

void Spin(int ms) {
  SpinUntil([] { return false; }, ms);
}

// Runs the client to its end while the window handles its events; its output.
std::string RunClient(const QStringList& args, bool otherUser = false) {
  std::unique_ptr<QProcess> p(StartClient(args, otherUser));
  if (!SpinUntil([&] { return p->state() == QProcess::NotRunning; }, 180000)) {
    ADD_FAILURE() << "the client did not end: " << args.join(' ').toStdString();
    p->kill();
    p->waitForFinished();
  }
  EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  return p->readAllStandardOutput().toStdString();
}

// The rest of the line "key rest" in the client's output; "" when there is none.
std::string Said(const std::string& out, const std::string& key) {
  size_t at = 0;
  while ((at = out.find(key, at)) != std::string::npos) {
    if ((at == 0 || out[at - 1] == '\n') &&
        (at + key.size() == out.size() || out[at + key.size()] == ' ' || out[at + key.size()] == '\n')) {
      const size_t from = std::min(out.size(), at + key.size() + 1);
      return out.substr(from, out.find('\n', from) - from);
    }
    ++at;
  }
  return "";
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Starts VmHWM again from the present size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Input posted to the window's thread from outside every 10 ms, as the
// window system posts it; notes the longest wait of any until it was handled,
// and the most connections the channel held when one was.
class LatencyProbe {
 public:
  explicit LatencyProbe(const qtui::LocalInstanceChannel& channel) : receiver_(channel) {
    thread_ = std::thread([this] {
      while (!stop_) {
        QCoreApplication::postEvent(&receiver_, new Input(Clock::now()));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~LatencyProbe() {
    stop_ = true;
    thread_.join();
    QCoreApplication::removePostedEvents(&receiver_);
  }
  double WorstMs() const { return receiver_.worstMs; }
  size_t MostConnections() const { return receiver_.mostConnections; }
  int Handled() const { return receiver_.handled; }

 private:
  static constexpr QEvent::Type kInput = static_cast<QEvent::Type>(QEvent::User + 77);
  struct Input : QEvent {
    explicit Input(Clock::time_point at) : QEvent(kInput), posted(at) {}
    Clock::time_point posted;
  };
  struct Receiver : QObject {
    explicit Receiver(const qtui::LocalInstanceChannel& c) : channel(c) {}
    bool event(QEvent* e) override {
      if (e->type() != kInput) return QObject::event(e);
      const auto waited = std::chrono::duration<double, std::milli>(Clock::now() - static_cast<Input*>(e)->posted);
      worstMs = std::max(worstMs, waited.count());
      mostConnections = std::max(mostConnections, channel.Connections());
      ++handled;
      return true;
    }
    const qtui::LocalInstanceChannel& channel;
    double worstMs = 0;
    size_t mostConnections = 0;
    int handled = 0;
  };
  Receiver receiver_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The first start's window: it holds the claim and takes names under a name
// of its own, with the channel's usual limits.
class InstanceHandOver : public ::testing::Test {
 protected:
  InstanceHandOver() {
    EXPECT_EQ(channel.Claim(), port::ClaimResult::Held);
    h.main->TakeNamesFrom(channel);
    h.Show();
    EXPECT_TRUE(channel.Listening());
  }
  // A start of this user in another process hands the file over.
  bool HandsOver(const std::string& file) {
    const std::string out = RunClient({QStringLiteral("send"), Q(name), Q(file)});
    return Said(out, "answer") == "1" && out.find("confirmed\n") != std::string::npos;
  }
  bool Listed(const std::string& file) {
    const auto e = h.Entries();
    return std::find(e.begin(), e.end(), file) != e.end();
  }
  // A sender's confirmation is taken at the window's next turn.
  bool Arrives(const std::string& file) {
    return SpinUntil([&] { return Listed(file); }, 5000);
  }
  static QString Q(const std::string& s) { return QString::fromStdString(s); }

  const std::string name = FreshName();
  // Outlives the window, which settles it when it closes.
  qtui::LocalInstanceChannel channel{QString::fromStdString(name)};
  qttest::Harness h;
};

TEST_F(InstanceHandOver, AnotherUsersConnectionIsClosedWithoutAnAnswerAndNothingEntersTheList) {
  NEEDS_ANOTHER_USER();
  const std::string out = RunClient({QStringLiteral("send"), Q(name), QStringLiteral("/foreign.wav")}, true);
  EXPECT_EQ(Said(out, "answer"), "none") << out;
  Spin(200);
  EXPECT_FALSE(Listed("/foreign.wav"));
  // This user's starts are heard as before.
  EXPECT_TRUE(HandsOver("/mine.wav"));
  EXPECT_TRUE(Arrives("/mine.wav"));
}

TEST_F(InstanceHandOver, FloodsLeaveTheWindowAnsweringWithinItsMemoryAndListening) {
  struct Case {
    const char* what;
    QStringList client;
    rlim_t fileLimit;  // the window's, during the flood (0: as it is)
  };
  const std::vector<Case> cases = {
      // Descriptors run out at 1,024 unless connections are bounded.
      {"2,000 connections that never send",
       {QStringLiteral("idle"), Q(name), QStringLiteral("2000"), QStringLiteral("4")},
       1024},
      {"a 250 MB announced length", {QStringLiteral("announce"), Q(name), QStringLiteral("262144000")}, 0},
      {"5,000 refused names", {QStringLiteral("refused"), Q(name), QStringLiteral("5000")}, 0},
  };
  // A user who lets each box stand a while: its loop goes on taking messages.
  int depth = 0, deepest = 0;
  std::vector<std::string> boxes;
  h.app.modalHook = [&](QDialog& d) -> int {
    auto* box = qobject_cast<QMessageBox*>(&d);
    if (!box) return 0;
    boxes.push_back(box->text().toStdString());
    deepest = std::max(deepest, ++depth);
    // A box within a box is the fault itself: it is noted and not nested further.
    if (depth == 1) Spin(300);
    --depth;
    return QMessageBox::Ok;
  };
  const size_t before = h.Entries().size();
  int after = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    deepest = 0;
    Spin(100);
    const long idleKb = StatusKb("VmRSS");
    ResetPeak();
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    if (c.fileLimit) {
      rlimit lower = saved;
      lower.rlim_cur = std::min(saved.rlim_cur, c.fileLimit);
      setrlimit(RLIMIT_NOFILE, &lower);
    }
    std::string out;
    double worstMs = 0;
    size_t mostConnections = 0;
    {
      LatencyProbe probe(channel);
      out = RunClient(c.client);
      // Until the connections it left have been closed (the idle ones time out).
      SpinUntil([&] { return channel.Connections() == 0; }, 10000);
      Spin(300);
      worstMs = probe.WorstMs();
      mostConnections = probe.MostConnections();
      EXPECT_GT(probe.Handled(), 10);
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    const long peakKb = StatusKb("VmHWM");
    std::printf("[ %s ] idle %ld kB, peak %ld kB, worst wait for input %.1f ms, most connections %zu; client: %s",
                c.what, idleKb, peakKb, worstMs, mostConnections, out.c_str());
    // The window answered throughout: generous for two shared cores, the figure itself is printed.
    EXPECT_LT(worstMs, 1000.0);
    EXPECT_LE(mostConnections, qtui::ChannelLimits().connections);
    EXPECT_LT(peakKb, 2 * idleKb + static_cast<long>(port::kLongestInstanceMessage / 1024));
    EXPECT_LE(deepest, 1) << "a message box opened inside another";
    // And the listener still takes this user's names.
    const std::string file = "/after-" + std::to_string(++after) + ".wav";
    EXPECT_TRUE(HandsOver(file));
    EXPECT_TRUE(Arrives(file));

    if (Said(out, "connected") != "") {
      EXPECT_GE(std::stol(Said(out, "connected")), 1500) << "the flood reached the window";
    }
    if (Said(out, "sent") != "") {
      EXPECT_LT(std::stol(Said(out, "sent")), 16l << 20) << "closed long before the end";
    }
    if (Said(out, "confirmed") != "") {
      EXPECT_EQ(Said(out, "confirmed"), "5000");
      // Every refusal was reported, in far fewer boxes than messages.
      long reported = 0;
      const QRegularExpression more(QStringLiteral("ほか (\\d+) 個"));
      for (const std::string& b : boxes) {
        const QString text = QString::fromStdString(b);
        const auto m = more.match(text);
        reported +=
            std::count(b.begin(), b.end(), '\n') - (m.hasMatch() ? 1 : 0) + (m.hasMatch() ? m.captured(1).toLong() : 0);
      }
      EXPECT_EQ(reported, 5000);
      EXPECT_LT(boxes.size(), 100u);
      std::printf("[ %s ] %zu message boxes\n", c.what, boxes.size());
    }
  }
  EXPECT_EQ(h.Entries().size(), before + cases.size()) << "only the names handed over afterwards";
}

TEST_F(InstanceHandOver, ManyNamesArriveInSeveralMessagesInTheirOrder) {
  std::vector<std::string> names;
  for (int i = 0; i < 600; ++i) names.push_back("/" + std::string(4000, 'n') + "/" + std::to_string(i) + ".wav");
  std::vector<std::string> unsent;
  ASSERT_EQ(app::SplitNames(names, port::kLongestInstanceMessage, unsent).size(), 3u);
  std::atomic<bool> done{false};
  app::HandOver result;
  std::thread start([&] {
    qtui::LocalInstanceChannel later(Q(name));
    result = app::ClaimOrHandOver(later, names);
    done = true;
  });
  SpinUntil([&] { return done.load(); }, 60000);
  start.join();
  // The last confirmation may still wait for the window's next turn.
  SpinUntil([&] { return h.Entries().size() >= names.size(); }, 10000);
  EXPECT_EQ(result.role, app::StartRole::HandedOver);
  EXPECT_TRUE(result.kept.empty());
  auto entries = h.Entries();
  ASSERT_GE(entries.size(), names.size());
  EXPECT_EQ(std::vector<std::string>(entries.end() - static_cast<long>(names.size()), entries.end()), names);
}

TEST_F(InstanceHandOver, AListenerOutOfDescriptorsListensAgain) {
  // The sender's socket exists before the window's descriptors run out.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  const int lowest = dup(0);
  close(lowest);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowest);
  std::atomic<int> answer{-1};
  std::thread sender([&] {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr),
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0)
      return;
    std::string message = app::PackNames({"/while-out.wav"});
    std::string frame = {0, 0, static_cast<char>(message.size() >> 8), static_cast<char>(message.size())};
    frame += message;
    if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) return;
    timeval wait{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char a = 0;
    if (recv(fd, &a, 1, 0) == 1) {
      answer = a;
      send(fd, "y", 1, MSG_NOSIGNAL);
    }
  });
  setrlimit(RLIMIT_NOFILE, &none);
  // Out of descriptors: the connection waits in the kernel's queue.
  Spin(1500);
  const int whileOut = answer;
  setrlimit(RLIMIT_NOFILE, &saved);
  SpinUntil([&] { return answer >= 0 && Listed("/while-out.wav"); }, 20000);
  sender.join();
  close(fd);
  EXPECT_EQ(whileOut, -1) << "no descriptor, no connection";
  EXPECT_EQ(answer, '1');
  EXPECT_TRUE(Arrives("/while-out.wav"));
  EXPECT_TRUE(channel.Listening());
  EXPECT_TRUE(HandsOver("/later.wav"));
}

TEST_F(InstanceHandOver, ASenderThatConfirmsAfterTheWindowStoppedWaitingHasHandedNothingOver) {
  const auto slow = static_cast<double>(qtui::ChannelLimits().connectionTime.count()) / 1000 + 1.5;
  const std::string out = RunClient({QStringLiteral("send"), Q(name), QStringLiteral("--confirm-after"),
                                     QString::number(slow), QStringLiteral("/slow.wav")});
  EXPECT_EQ(Said(out, "answer"), "1");
  EXPECT_NE(out.find("confirm failed"), std::string::npos) << out;
  Spin(200);
  EXPECT_FALSE(Listed("/slow.wav"));
}

// Another user's process holds a name of the instance; a start of this user
// must neither wait for it nor hand it anything, and opens a window of its own.
TEST(InstanceNameOfAnotherUser, IsNeverHandedAnythingAndTheStartIsAlone) {
  NEEDS_ANOTHER_USER();
  struct Case {
    const char* what;
    const char* mode;  // how the other user holds it (handover_client.py hold)
    bool claim;        // the claim's name, or the listener's beside this user's claim
  };
  for (const Case& c : std::vector<Case>{
           {"the claim, listening", "", true},
           {"the claim, only bound", "--bound-only", true},
           {"the claim, its queue full", "--full", true},
           {"the listener beside this user's claim", "", false},
       }) {
    SCOPED_TRACE(c.what);
    const std::string name = FreshName();
    QStringList args = {QStringLiteral("hold"), QStringLiteral("30")};
    if (*c.mode) args << QString::fromLatin1(c.mode);
    args << QString::fromStdString(c.claim ? name + "-claim" : name);
    std::unique_ptr<QProcess> holder(StartClient(args, true));
    ASSERT_TRUE(SpinUntil([&] { return holder->canReadLine() || holder->state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(holder->readLine().trimmed().toStdString(), "ready");
    EXPECT_EQ(posix::AbstractNameOwner(c.claim ? name + "-claim" : name), std::optional<uid_t>(kOtherUid));

    std::unique_ptr<qtui::LocalInstanceChannel> first;
    if (!c.claim) {
      first = std::make_unique<qtui::LocalInstanceChannel>(QString::fromStdString(name));
      ASSERT_EQ(first->Claim(), port::ClaimResult::Held);
    }
    qtui::LocalInstanceChannel start(QString::fromStdString(name));
    // Waiting would run out this time and end Unanswered.
    const app::HandOver h = app::ClaimOrHandOver(start, {"/x.wav"}, {std::chrono::seconds(60), {}});
    EXPECT_EQ(h.role, app::StartRole::Alone);
    EXPECT_EQ(h.kept, std::vector<std::string>{"/x.wav"});

    kill(static_cast<pid_t>(holder->processId()), SIGTERM);
    SpinUntil([&] { return holder->state() == QProcess::NotRunning; }, 20000);
    const std::string out = holder->readAllStandardOutput().toStdString();
    EXPECT_EQ(Said(out, "received"), "0") << out;
  }
}

// The program itself beside another user's instance name: it shows a window
// of its own (its copy brimvale_first_show ends there) and hands nothing over.
TEST(InstanceNameOfAnotherUser, TheProgramOpensAWindowOfItsOwn) {
  NEEDS_ANOTHER_USER();
  const testsupport::TempDir dir("brimvale-alone");
  const std::string name = qtui::InstanceName(dir.path + "/brimvale/brimvale.ini").toStdString();
  std::unique_ptr<QProcess> holder(StartClient({QStringLiteral("hold"), QStringLiteral("60"),
                                                QString::fromStdString(name + "-claim"), QString::fromStdString(name)},
                                               true));
  ASSERT_TRUE(SpinUntil([&] { return holder->canReadLine() || holder->state() == QProcess::NotRunning; }, 20000));
  ASSERT_EQ(holder->readLine().trimmed().toStdString(), "ready");

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir.path));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(BRIMVALE_FIRST_SHOW_EXE), {QStringLiteral("/x.wav")});
  // Handing over or waiting would end it without a window, or not in time.
  EXPECT_TRUE(SpinUntil([&] { return program.state() == QProcess::NotRunning; }, 8000))
      << "the start waited for another user's instance";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  if (program.state() != QProcess::NotRunning) program.kill();
  program.waitForFinished();

  kill(static_cast<pid_t>(holder->processId()), SIGTERM);
  SpinUntil([&] { return holder->state() == QProcess::NotRunning; }, 20000);
  const std::string out = holder->readAllStandardOutput().toStdString();
  EXPECT_EQ(Said(out, "received"), "0") << out;
}

// The window stops (SIGSTOP) past a sender's wait: that sender says it handed
// nothing over, and once the window goes on it takes nothing from it.
TEST(InstanceStalledWindow, TakesNothingFromASenderThatGaveUp) {
  const testsupport::TempDir dir("brimvale-stalled");
  const std::string ini = dir.path + "/brimvale/brimvale.ini";
  const QString name = qtui::InstanceName(ini);
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir.path));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(BRIMVALE_EXE), QStringList());
  ASSERT_TRUE(program.waitForStarted());
  const auto pid = static_cast<pid_t>(program.processId());

  qtui::ChannelLimits shortWait;
  shortWait.answerWait = std::chrono::milliseconds(1500);
  qtui::LocalInstanceChannel sender(name, shortWait);
  // Listening once an empty message (bring the window to the front) is taken.
  ASSERT_TRUE(SpinUntil([&] { return sender.Send(app::PackNames({})) == port::SendResult::Delivered; }, 20000));

  kill(pid, SIGSTOP);
  EXPECT_EQ(sender.Send(app::PackNames({"/late.wav"})), port::SendResult::NotDelivered);
  kill(pid, SIGCONT);
  qtui::LocalInstanceChannel patient(name);
  EXPECT_EQ(patient.Send(app::PackNames({"/sure.wav"})), port::SendResult::Delivered);

  // The window saves its list when the session ends.
  kill(pid, SIGTERM);
  ASSERT_TRUE(program.waitForFinished(30000));
  const std::string saved = testsupport::ReadFile(ini);
  EXPECT_NE(saved.find("[List]\nCount=1\n0=/sure.wav\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("late.wav"), std::string::npos) << saved;
}

}  // namespace
