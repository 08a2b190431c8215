// Figures of the Linux program: the time from a Stop click (or a close
// request) during the run's wait until the running encoder has ended, on the
// Qt front end with the stand-in encoder; the time from starting the program
// until its main window is first painted, with its peak memory; and how soon
// the window handles input, and how much memory it takes, while its hand-over
// channel is flooded.
// Run: brimvale_qt_bench (QT_QPA_PLATFORM defaults to offscreen).
#include <benchmark/benchmark.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/instances.h"
#include "app/program.h"
#include "platform/posix/file_system.h"
#include "platform/posix/local_socket.h"
#include "platform/posix/paths.h"
#include "platform/posix/process.h"
#include "platform/posix/settings_store.h"
#include "platform/qt/app.h"
#include "platform/qt/folder_picker.h"
#include "platform/qt/form.h"
#include "platform/qt/instance_channel.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

using testsupport::TempDir;

// The program's windows on the Qt front end, as main() builds them.
struct Rig {
  // With a channel the window takes names from other starts through it.
  explicit Rig(const std::string& dir, port::InstanceChannel* channel = nullptr)
      : store(dir + "/brimvale.ini"), picker(app) {
    app.SetTitle("Brimvale");
    program = std::make_unique<app::Program>(services);
    main = &program->Main();
    if (channel) main->TakeNamesFrom(*channel);
    form().Show();
    main->form().Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
  }
  qtui::QtForm& form() { return static_cast<qtui::QtForm&>(main->form()); }
  app::ServicePorts Ports() {
    app::ServicePorts ports;
    ports.app = &app;
    ports.encoder = &encoder;
    ports.fs = &fs;
    ports.settings = &store;
    ports.folders = &picker;
    fakes.FillIn(ports);
    return ports;
  }

  qtui::QtApp app;
  posix::PosixProcess encoder;
  posix::PosixFileSystem fs;
  posix::FileSettingsStore store;
  qtui::QtFolderPicker picker;
  testdoubles::Fakes fakes;  // the verb and any port the benchmark has no real one for
  app::Services services{Ports(), encode::Traits::Posix()};
  std::unique_ptr<app::Program> program;
  app::TOggEncodeF* main = nullptr;
};

enum class Request { StopClick, CloseRequest };

// One run of one file whose encoder sleeps a minute. Once the run waits on the
// encoder, another thread posts the user's action after 20 ms, as input arrives
// from the window system, and notes when the encoder's pidfd reports its end.
void StopDuringWait(benchmark::State& state, Request request) {
  const TempDir tmp("brimvale-qtbench");
  const std::string& dir = tmp;
  setenv("BRIMVALE_TEST_SLEEP_MS", "60000", 1);
  unsetenv("BRIMVALE_TEST_LOG");
  Rig rig(dir);
  QWidget* stop = rig.form().Widget("btnStopEncode");
  QWidget* window = rig.form().Window();
  for (auto _ : state) {
    rig.main->form().Get<ui::ListBox>("lstSrcFile").Clear();
    rig.main->form().Get<ui::ListBox>("lstSrcFile").Append(dir + "/a.wav");
    std::thread actor;
    std::atomic<bool> ended{false};
    Clock::time_point acted, gone;
    QTimer::singleShot(0, [&] {
      // Inside the run's message pumping: the encoder has started.
      const int pidfd = dup(static_cast<int>(rig.encoder.WaitHandle()));
      std::vector<std::pair<QObject*, QEvent*>> events;
      if (request == Request::StopClick) {
        const QPointF at(stop->width() / 2.0, stop->height() / 2.0);
        events.push_back({stop, new QMouseEvent(QEvent::MouseButtonPress, at, stop->mapToGlobal(at), Qt::LeftButton,
                                                Qt::LeftButton, Qt::NoModifier)});
        events.push_back({stop, new QMouseEvent(QEvent::MouseButtonRelease, at, stop->mapToGlobal(at), Qt::LeftButton,
                                                Qt::NoButton, Qt::NoModifier)});
      } else {
        events.push_back({window, new QCloseEvent});
      }
      actor = std::thread([&, pidfd, events] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        acted = Clock::now();
        for (const auto& [target, event] : events) QCoreApplication::postEvent(target, event);
        pollfd p{pidfd, POLLIN, 0};
        ended = poll(&p, 1, 10000) == 1;
        gone = Clock::now();
        close(pidfd);
      });
    });
    rig.main->btnStartEncodeClick();
    actor.join();
    if (!ended) {
      state.SkipWithError("the encoder did not end");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(gone - acted).count());
  }
  unsetenv("BRIMVALE_TEST_SLEEP_MS");
}
BENCHMARK_CAPTURE(StopDuringWait, StopClick, Request::StopClick)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(StopDuringWait, CloseRequest, Request::CloseRequest)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The Linux program from its start until its main window is first painted
// (its copy brimvale_first_show ends there), offscreen, with a settings
// file of its own; the peak resident memory of the runs as a counter.
void StartUpToFirstShow(benchmark::State& state) {
  const TempDir tmp("brimvale-qtbench");
  const std::string& dir = tmp;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
        v.rfind("XDG_DATA_HOME=", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0)
      env.push_back(v);
  }
  mkdir((dir + "/run").c_str(), 0700);
  env.push_back("XDG_RUNTIME_DIR=" + dir + "/run");
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("XDG_CONFIG_HOME=" + dir + "/config");
  env.push_back("XDG_DATA_HOME=" + dir + "/data");
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(BRIMVALE_FIRST_SHOW_EXE), nullptr};
  long peakKb = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, BRIMVALE_FIRST_SHOW_EXE, nullptr, nullptr, argv, envp.data()) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program did not end by itself after its first showing");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  state.counters["peak_rss_MiB"] = peakKb / 1024.0;
}
BENCHMARK(StartUpToFirstShow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- the hand-over channel under a flood ----

enum class Flood { IdleConnections, HugeLength, RefusedNames };

long StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// A connection to the channel, blocking; -1 when the window took none within 2 s.
int Connect(const std::string& name) {
  const auto end = Clock::now() + std::chrono::seconds(2);
  for (;;) {
    const int fd = posix::ConnectAbstract(name);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      timeval t{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
      return fd;
    }
    if (errno != EAGAIN || Clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string Frame(const std::string& message) {
  std::string f(4, '\0');
  for (int i = 0; i < 4; ++i) f[i] = static_cast<char>(message.size() >> (8 * (3 - i)));
  return f + message;
}

// Another process of this user misbehaving, played by a thread.
void RunFlood(Flood flood, const std::string& name) {
  switch (flood) {
    case Flood::IdleConnections: {
      // 2,000 connections that never send, held a while.
      std::vector<int> fds;
      for (int i = 0; i < 2000; ++i)
        if (const int fd = Connect(name); fd >= 0) fds.push_back(fd);
      std::this_thread::sleep_for(std::chrono::seconds(4));
      for (int fd : fds) close(fd);
      break;
    }
    case Flood::HugeLength:
      // Four connections announcing 250 MB each and sending them, 200 times over.
      for (int round = 0; round < 200; ++round) {
        std::vector<std::thread> senders;
        for (int i = 0; i < 4; ++i)
          senders.emplace_back([&name] {
            const int fd = Connect(name);
            if (fd < 0) return;
            const size_t total = 250u << 20;
            std::string header(4, '\0');
            for (int b = 0; b < 4; ++b) header[b] = static_cast<char>(total >> (8 * (3 - b)));
            const std::string chunk(1 << 20, '\0');
            size_t sent = 0;
            if (send(fd, header.data(), header.size(), MSG_NOSIGNAL) == 4)
              while (sent < total) {
                const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
              }
            close(fd);
          });
        for (std::thread& t : senders) t.join();
      }
      break;
    case Flood::RefusedNames:
      // 5,000 messages of one name with a line break each, confirmed.
      for (int i = 0; i < 5000; ++i) {
        const int fd = Connect(name);
        if (fd < 0) continue;
        const std::string f = Frame(app::PackNames({"/refused-" + std::to_string(i) + "\nx.wav"}));
        char answer = 0;
        if (send(fd, f.data(), f.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(f.size()) &&
            recv(fd, &answer, 1, 0) == 1 && answer == '1')
          send(fd, "y", 1, MSG_NOSIGNAL);
        close(fd);
      }
      break;
  }
}

// The window of the first start, listening, while another thread floods its
// channel; a third posts input to the window every 5 ms, as the window
// system does, and notes how long each waited until it was handled.
// Manual time: the longest wait; counters: the 99th percentile, the memory
// before the flood and its peak during it, the message boxes shown (each
// stands 300 ms, its loop taking further messages meanwhile).
void HandOverFlood(benchmark::State& state, Flood flood) {
  const TempDir tmp("brimvale-qtbench");
  const std::string name = "brimvale-bench-" + std::to_string(getpid());
  qtui::LocalInstanceChannel channel(QString::fromStdString(name));
  channel.Claim();
  Rig rig(tmp.path, &channel);
  int boxes = 0;
  rig.app.modalHook = [&boxes](QDialog&) {
    ++boxes;
    const auto end = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return 0;
  };
  static constexpr QEvent::Type kInput = static_cast<QEvent::Type>(QEvent::User + 78);
  struct Input : QEvent {
    explicit Input(Clock::time_point t) : QEvent(kInput), posted(t) {}
    Clock::time_point posted;
  };
  struct Receiver : QObject {
    std::vector<double> waits;
    bool event(QEvent* e) override {
      if (e->type() != kInput) return QObject::event(e);
      waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - static_cast<Input*>(e)->posted).count());
      return true;
    }
  } receiver;
  for (auto _ : state) {
    QCoreApplication::processEvents();
    const long idleKb = StatusKb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    receiver.waits.clear();
    std::atomic<bool> done{false};
    std::thread poster([&] {
      while (!done) {
        QCoreApplication::postEvent(&receiver, new Input(Clock::now()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::thread flooder([&] {
      RunFlood(flood, name);
      done = true;
    });
    while (!done || channel.Connections() > 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    flooder.join();
    poster.join();
    QCoreApplication::processEvents();
    std::vector<double> w = receiver.waits;
    std::sort(w.begin(), w.end());
    const double worst = w.empty() ? 0 : w.back();
    state.SetIterationTime(worst / 1000);
    state.counters["p99_ms"] = w.empty() ? 0 : w[w.size() * 99 / 100];
    state.counters["inputs"] = static_cast<double>(w.size());
    state.counters["idle_MiB"] = idleKb / 1024.0;
    state.counters["peak_MiB"] = StatusKb("VmHWM") / 1024.0;
    state.counters["boxes"] = boxes;
  }
  QCoreApplication::removePostedEvents(&receiver);
}
BENCHMARK_CAPTURE(HandOverFlood, IdleConnections, Flood::IdleConnections)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(HandOverFlood, HugeLength, Flood::HugeLength)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(HandOverFlood, RefusedNames, Flood::RefusedNames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
