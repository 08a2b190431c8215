// Stopping the encoder on POSIX: the whole process tree ends (a wrapper
// script, its helpers, a helper in a session of its own), the grace period
// before the forcible end never holds up the window, and an inherited
// SIGCHLD disposition cannot hide an encoder's end. Real processes of the
// stand-in encoder throughout, at the process level and through the main
// window on the headless front end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/posix/process.h"
#include "support/encoder_log.h"
#include "support/files.h"
#include "support/headless_program.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

using testsupport::ReadFile;

void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  testsupport::WriteFile(path, text);
  chmod(path.c_str(), mode);
}

std::vector<pid_t> ReadPids(const std::string& path) {
  std::vector<pid_t> pids;
  std::istringstream in(ReadFile(path));
  long p;
  while (in >> p) pids.push_back(static_cast<pid_t>(p));
  return pids;
}

// One process as /proc shows it, told apart from a later one with its pid by
// its start time.
struct Proc {
  pid_t pid = 0;
  unsigned long long started = 0;
};

// The fields of /proc/<pid>/stat after the command name: [0] is the state.
std::vector<std::string> StatFields(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream in(stat.substr(close + 2));
  std::string f;
  while (in >> f) fields.push_back(f);
  return fields;
}

Proc Identify(pid_t pid) {
  const auto f = StatFields(pid);
  return {pid, f.size() > 19 ? std::stoull(f[19]) : 0};
}

// Still running: there, the same process, and neither a zombie nor dead.
bool Alive(const Proc& p) {
  const auto f = StatFields(p.pid);
  if (f.size() < 20 || std::stoull(f[19]) != p.started) return false;
  return f[0] != "Z" && f[0] != "X";
}

// Alive, with no SIGKILL on its way and not already exiting.
bool Spared(const Proc& p) {
  if (!Alive(p)) return false;
  const auto f = StatFields(p.pid);
  constexpr unsigned long kExiting = 0x4;  // PF_EXITING
  if (f.size() > 6 && (std::stoul(f[6]) & kExiting)) return false;
  std::istringstream status(ReadFile("/proc/" + std::to_string(p.pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      if (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGKILL - 1))) return false;
    }
  }
  return true;
}

std::string Spares(const std::vector<Proc>& procs) {
  std::string out;
  for (const Proc& p : procs)
    if (Spared(p)) out += std::to_string(p.pid) + " ";
  return out;
}

std::string Survivors(const std::vector<Proc>& procs) {
  std::string out;
  for (const Proc& p : procs)
    if (Alive(p)) out += std::to_string(p.pid) + " ";
  return out;
}

// Waits until none of them runs any more, or until 1 s after the stop.
std::string SurvivorsOneSecondAfter(Clock::time_point stop, const std::vector<Proc>& procs) {
  while (!Survivors(procs).empty() && Clock::now() < stop + std::chrono::seconds(1))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Survivors(procs);
}

// Every variable a test here sets, cleared before and after each test.
const char* const kVars[] = {"BRIMVALE_TEST_SLEEP_MS",
                             "BRIMVALE_TEST_EXIT",
                             "BRIMVALE_TEST_NO_OUTPUT",
                             "BRIMVALE_TEST_PID_FILE",
                             "BRIMVALE_TEST_IGNORE_TERM",
                             "BRIMVALE_TEST_LOG",
                             "TREE_IGNORE_TERM",
                             "TREE_ENCODER",
                             "TREE_DIR"};

// An encoder that is a shell script running the stand-in encoder without
// exec, beside a helper of its own that starts a helper in a new session
// (setsid), which ignores SIGTERM and outlives its parent, and a helper with
// an emptied environment that ignores SIGTERM. Each of the five appends its
// pid to BRIMVALE_TEST_PID_FILE. With TREE_IGNORE_TERM set the script and its
// first helper ignore SIGTERM as well.
constexpr size_t kTreeSize = 5;
std::string WriteTree(const std::string& dir) {
  WriteFile(dir + "/bare.sh",
            "trap '' TERM\n"
            "echo $$ >> \"$1\"\n"
            "exec sleep 60\n");
  WriteFile(dir + "/helper.sh",
            "[ -n \"$TREE_IGNORE_TERM\" ] && trap '' TERM\n"
            "echo $$ >> \"$BRIMVALE_TEST_PID_FILE\"\n"
            "setsid env BRIMVALE_TEST_IGNORE_TERM=1 BRIMVALE_TEST_SLEEP_MS=60000 BRIMVALE_TEST_LOG= "
            "\"$TREE_ENCODER\" &\n"
            "wait\n");
  WriteFile(dir + "/encoder.sh",
            "#!/bin/sh\n"
            "[ -n \"$TREE_IGNORE_TERM\" ] && trap '' TERM\n"
            "echo $$ >> \"$BRIMVALE_TEST_PID_FILE\"\n"
            "/bin/sh \"$TREE_DIR/helper.sh\" &\n"
            "env -i /bin/sh \"$TREE_DIR/bare.sh\" \"$BRIMVALE_TEST_PID_FILE\" &\n"
            "\"$TREE_ENCODER\" \"$@\"\n",
            0755);
  setenv("TREE_ENCODER", TEST_ENCODER, 1);
  setenv("TREE_DIR", dir.c_str(), 1);
  setenv("BRIMVALE_TEST_SLEEP_MS", "60000", 1);
  return dir + "/encoder.sh";
}

class PosixStop : public ::testing::Test {
 protected:
  PosixStop() {
    for (const char* v : kVars) unsetenv(v);
    pidFile = tmp.path + "/pids";
    setenv("BRIMVALE_TEST_PID_FILE", pidFile.c_str(), 1);
  }
  ~PosixStop() override {
    for (const char* v : kVars) unsetenv(v);
  }
  // The processes that wrote their pid, once there are n of them.
  std::vector<Proc> AwaitPids(size_t n) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    std::vector<pid_t> pids;
    while ((pids = ReadPids(pidFile)).size() < n && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::vector<Proc> procs;
    for (pid_t p : pids) procs.push_back(Identify(p));
    return procs;
  }
  testsupport::TempDir tmp{"brimvale-stop"};
  std::string pidFile;
};

// Polls as the run does after Stop: wait on the pidfd for at most the grace
// left (1000 ms when none), then ask for the exit code. Returns the code and
// the grace left just before the call that saw the end.
std::pair<int, int> PollToEnd(posix::PosixProcess& p) {
  int code, graceBefore;
  do {
    const int grace = p.StopGraceLeftMs();
    pollfd fd{static_cast<int>(p.WaitHandle()), POLLIN, 0};
    poll(&fd, 1, grace < 0 ? 1000 : std::clamp(grace, 1, 1000));
    graceBefore = p.StopGraceLeftMs();
    code = p.ExitCode();
  } while (code == port::kStillActive);
  return {code, graceBefore};
}

TEST_F(PosixStop, AnInheritedSigchldDispositionCannotHideTheExitCode) {
  struct Case {
    const char* what;
    void (*handler)(int);
    int flags;
    bool handlerKept;
  };
  static void (*const note)(int) = [](int) {};
  const Case cases[] = {
      {"ignored", SIG_IGN, 0, false},
      {"handled without zombies", note, SA_NOCLDWAIT, true},
      {"handled", note, 0, true},
  };
  setenv("BRIMVALE_TEST_EXIT", "3", 1);
  for (const Case& c : cases) {
    struct sigaction sa {};
    sa.sa_handler = c.handler;
    sa.sa_flags = c.flags;
    sigaction(SIGCHLD, &sa, nullptr);
    {
      posix::PosixProcess p;
      ASSERT_TRUE(p.Start({"", {TEST_ENCODER}}, true)) << c.what;
      EXPECT_EQ(PollToEnd(p).first, 3) << c.what;
    }
    struct sigaction now {};
    sigaction(SIGCHLD, nullptr, &now);
    // A handler of the front end's own stays; what would reap the encoder goes.
    if (c.handlerKept) {
      EXPECT_EQ(now.sa_handler, note) << c.what;
    }
    signal(SIGCHLD, SIG_DFL);
  }
}

TEST_F(PosixStop, RequestStopReturnsAtOnceAndTheForcibleEndFollowsTheGrace) {
  setenv("BRIMVALE_TEST_IGNORE_TERM", "1", 1);
  setenv("BRIMVALE_TEST_SLEEP_MS", "60000", 1);
  posix::PosixProcess p;
  EXPECT_EQ(p.StopGraceLeftMs(), -1);
  ASSERT_TRUE(p.Start({"", {TEST_ENCODER}}, true));
  const auto procs = AwaitPids(1);
  ASSERT_EQ(procs.size(), 1u);

  EXPECT_TRUE(p.RequestStop());
  // Asked, not yet ended: the encoder ignores SIGTERM and the grace runs.
  EXPECT_EQ(Spares(procs), std::to_string(procs[0].pid) + " ");
  const int grace = p.StopGraceLeftMs();
  EXPECT_GT(grace, 0);
  EXPECT_LE(grace, p.graceMs);
  EXPECT_EQ(p.ExitCode(), port::kStillActive);
  EXPECT_TRUE(p.RequestStop()) << "a second request while it runs is still a request";

  const auto [code, graceBefore] = PollToEnd(p);
  EXPECT_EQ(graceBefore, 0) << "ended forcibly only once the grace had passed";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Survivors(procs), "");
  EXPECT_EQ(p.StopGraceLeftMs(), -1);
  EXPECT_FALSE(p.RequestStop()) << "nothing runs any more";
}

TEST_F(PosixStop, AStopEndsTheWholeProcessTree) {
  struct Case {
    const char* what;
    bool everythingIgnoresTerm;
    bool terminate;  // the blocking Terminate instead of RequestStop and polling
  };
  const Case cases[] = {
      {"script ends on SIGTERM, its session helper does not", false, false},
      {"nothing ends on SIGTERM", true, false},
      {"Terminate", true, true},
  };
  const std::string script = WriteTree(tmp.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(pidFile.c_str());
    if (c.everythingIgnoresTerm) {
      setenv("TREE_IGNORE_TERM", "1", 1);
      setenv("BRIMVALE_TEST_IGNORE_TERM", "1", 1);
    } else {
      unsetenv("TREE_IGNORE_TERM");
      unsetenv("BRIMVALE_TEST_IGNORE_TERM");
    }
    posix::PosixProcess p;
    ASSERT_TRUE(p.Start({"", {script, "--output=/dev/null"}}, true));
    const auto procs = AwaitPids(kTreeSize);
    ASSERT_EQ(procs.size(), kTreeSize);
    for (const Proc& pr : procs) ASSERT_TRUE(Spared(pr)) << pr.pid;

    const auto stop = Clock::now();
    if (c.terminate) {
      EXPECT_TRUE(p.Terminate());
    } else {
      EXPECT_TRUE(p.RequestStop());
      PollToEnd(p);
    }
    // Once the end is reported, everything of the encoder has ended or is being killed.
    EXPECT_EQ(Spares(procs), "");
    EXPECT_EQ(SurvivorsOneSecondAfter(stop, procs), "");
  }
}

// ---- through the main window ----

using testsupport::EncoderRecord;

class StopRun : public PosixStop {
 protected:
  StopRun() {
    log = tmp.path + "/log";
    setenv("BRIMVALE_TEST_LOG", log.c_str(), 1);
    app.SetTitle("Brimvale");
    ctl("edtOggPath").SetText(TEST_ENCODER);
    options.SetBitRateIndex(1);
    form().Show();
  }

  headless::HeadlessForm& form() { return rig.Form(); }
  ui::ListBox& list() { return rig.List(); }
  ui::Control& ctl(const std::string& n) { return main.form().Get<ui::Control>(n); }
  std::vector<std::string> Items() { return rig.Items(); }
  std::vector<EncoderRecord> Records() { return testsupport::ReadEncoderLog(log); }

  // Runs the list and clicks Stop once ready() holds, polling at once until
  // then; after() runs in the same pass of message handling as the click.
  // Returns the time of the click.
  Clock::time_point RunAndStopWhen(const std::function<bool()>& ready, const std::function<void()>& after = {}) {
    Clock::time_point stopAt{};
    bool clicked = false;
    app.onPump = [&] {
      if (clicked || !ctl("pnlProgress").Visible()) return;
      if (!ready()) return app.Post([] {});
      clicked = true;
      stopAt = Clock::now();
      form().Click("btnStopEncode");
      if (after) after();
    };
    form().Click("btnStartEncode");
    app.onPump = nullptr;
    EXPECT_TRUE(clicked);
    return stopAt;
  }

  std::string log;
  testsupport::HeadlessProgram rig;
  headless::HeadlessApp& app = rig.app;
  posix::PosixProcess& proc = rig.proc;
  posix::PosixFileSystem& fs = rig.fs;
  testdoubles::MemoryStore& store = rig.memoryStore;
  app::TOggEncodeF& main = rig.main;
  app::TAboutF& about = rig.about;
  app::TEncodeOptionF& options = rig.options;
};

TEST_F(StopRun, StopEndsAWrapperScriptEncoderWithEverythingItStarted) {
  ctl("edtOggPath").SetText(WriteTree(tmp.path));
  const std::string source = tmp.path + "/a.wav";
  list().Append(source);
  // Stopped once the whole tree runs and the encoder has written into its temporary output.
  const auto stop = RunAndStopWhen([&] {
    const auto records = Records();
    return ReadPids(pidFile).size() >= kTreeSize && !records.empty() &&
           !ReadFile(testsupport::OutputArg(records[0].args)).empty();
  });

  const auto procs = AwaitPids(kTreeSize);
  ASSERT_EQ(procs.size(), kTreeSize);
  EXPECT_EQ(Spares(procs), "") << "the run is over while part of the encoder goes on";
  EXPECT_EQ(SurvivorsOneSecondAfter(stop, procs), "");
  EXPECT_EQ(Items(), std::vector<std::string>{source});
  EXPECT_FALSE(fs.Exists(tmp.path + "/a.ogg")) << "the stopped encoder's output is deleted";
  EXPECT_EQ(testsupport::TempOutputsIn(tmp.path), std::vector<std::string>{});
}

TEST_F(StopRun, TheWindowGoesOnWhileASigtermIgnoringEncoderIsEnded) {
  setenv("BRIMVALE_TEST_IGNORE_TERM", "1", 1);
  setenv("BRIMVALE_TEST_SLEEP_MS", "60000", 1);
  list().Append(tmp.path + "/a.wav");
  list().Append(tmp.path + "/b.wav");
  std::vector<Proc> encoder;
  bool handled = false, aliveWhenHandled = false;
  int pumpsAtStop = 0;
  RunAndStopWhen([&] { return !(encoder = AwaitPids(0)).empty(); },
                 [&] {
                   pumpsAtStop = app.pumps;
                   // An event that arrives just after Stop is handled while the encoder still runs.
                   app.Post([&] {
                     handled = true;
                     aliveWhenHandled = Alive(encoder[0]);
                   });
                 });

  EXPECT_TRUE(handled);
  EXPECT_TRUE(aliveWhenHandled) << "the window waited for the encoder's end before handling the event";
  EXPECT_GT(app.pumps, pumpsAtStop + 1);
  ASSERT_EQ(encoder.size(), 1u);
  EXPECT_FALSE(Alive(encoder[0])) << "the encoder was ended forcibly";
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u) << "no file follows a stop";
  EXPECT_FALSE(records[0].ended);
  EXPECT_EQ(list().Count(), 2);
  EXPECT_FALSE(ctl("pnlProgress").Visible());
}

// An output from an earlier run stays as it was, whether the stopped encoder
// wrote anything or not: the encoder writes a temporary file, which Stop deletes.
TEST_F(StopRun, StopLeavesAnOlderOutputAsItWas) {
  struct Case {
    const char* what;
    bool encoderWrites;
  };
  const Case cases[] = {{"never opened", false}, {"written", true}};
  const std::string older = "an older Ogg file, not the encoder's\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = tmp.path + "/" + (c.encoderWrites ? "w" : "n") + ".wav";
    const std::string output = source.substr(0, source.size() - 4) + ".ogg";
    WriteFile(output, older);
    if (c.encoderWrites)
      unsetenv("BRIMVALE_TEST_NO_OUTPUT");
    else
      setenv("BRIMVALE_TEST_NO_OUTPUT", "1", 1);
    setenv("BRIMVALE_TEST_SLEEP_MS", "60000", 1);
    unlink(log.c_str());
    list().Clear();
    list().Append(source);
    RunAndStopWhen([&] {
      const auto records = Records();
      return !records.empty() && (!c.encoderWrites || !ReadFile(testsupport::OutputArg(records[0].args)).empty());
    });

    EXPECT_EQ(ReadFile(output), older);
    EXPECT_EQ(testsupport::TempOutputsIn(tmp.path), std::vector<std::string>{});
    EXPECT_EQ(Items(), std::vector<std::string>{source});
  }
}

// An entry whose output is the entry itself, by whatever path, fails before
// any encoder starts and its bytes stay; the controls encode.
TEST_F(StopRun, AnEntryThatIsItsOwnOutputFailsAndKeepsItsBytes) {
  const std::string D = tmp.path;
  struct Case {
    const char* what;
    std::string entry;
    std::string folder;  // the Output folder; empty: beside the source
    bool own;
  };
  const std::string bytes = "RIFF source bytes\n";
  for (const char* f : {"x.ogg", "y.wav", "a/x.ogg"}) {
    mkdir((D + "/a").c_str(), 0755);
    WriteFile(D + "/" + f, bytes);
  }
  mkdir((D + "/sub").c_str(), 0755);
  mkdir((D + "/a/b").c_str(), 0755);
  mkdir((D + "/out").c_str(), 0755);
  mkdir((D + "/h").c_str(), 0755);
  mkdir((D + "/s").c_str(), 0755);
  ASSERT_EQ(symlink(D.c_str(), (D + "/here").c_str()), 0);
  ASSERT_EQ(symlink((D + "/a/b").c_str(), (D + "/deep").c_str()), 0);
  // y.ogg beside y.wav is the same file as y.wav: a hard link, or a symbolic link to it.
  ASSERT_EQ(link((D + "/y.wav").c_str(), (D + "/h/y.ogg").c_str()), 0);
  ASSERT_EQ(link((D + "/y.wav").c_str(), (D + "/h/y.wav").c_str()), 0);
  ASSERT_EQ(symlink("y.wav", (D + "/s/y.ogg").c_str()), 0);
  WriteFile(D + "/s/y.wav", bytes);
  ASSERT_EQ(link((D + "/y.wav").c_str(), (D + "/out/y.ogg").c_str()), 0);
  WriteFile(D + "/c.wav", bytes);
  WriteFile(D + "/a/c.wav", bytes);

  const Case cases[] = {
      {"the same text", D + "/x.ogg", "", true},
      {"'.' in the entry", D + "/./x.ogg", D, true},
      {"'..' in the entry", D + "/sub/../x.ogg", D, true},
      {"a doubled separator", D + "//x.ogg", D, true},
      {"'..' and '.' in the folder", D + "/x.ogg", D + "/sub/.././", true},
      {"a link to the folder in the entry", D + "/here/x.ogg", D, true},
      {"a link to the folder as the folder", D + "/x.ogg", D + "/here", true},
      {"'..' after a link leads where the link points", D + "/a/x.ogg", D + "/deep/..", true},
      {"a relative entry", "x.ogg", D, true},
      {"the output is a hard link of the entry", D + "/h/y.wav", "", true},
      {"the output is a symbolic link to the entry", D + "/s/y.wav", "", true},
      {"the output in the folder is a hard link of the entry", D + "/y.wav", D + "/out", true},
      {"control", D + "/c.wav", "", false},
      {"control: '..' after a link is not lexical", D + "/c.wav", D + "/deep/..", false},
  };
  ASSERT_EQ(chdir(D.c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(log.c_str());
    list().Clear();
    list().Append(c.entry);
    ctl("edtOutputDir").SetText(c.folder);
    form().Click("btnStartEncode");

    if (c.own) {
      EXPECT_EQ(ReadFile(c.entry), bytes);
      EXPECT_TRUE(Records().empty()) << "an encoder was started";
      EXPECT_EQ(Items(), std::vector<std::string>{c.entry});
    } else {
      EXPECT_EQ(Records().size(), 1u);
      EXPECT_EQ(Items(), std::vector<std::string>{});
    }
  }
  const std::vector<std::string> encoded = {D + "/c.ogg", D + "/a/c.ogg"};
  for (const std::string& out : encoded) EXPECT_TRUE(fs.Exists(out)) << out;
  EXPECT_EQ(ReadFile(D + "/y.wav"), bytes);
  ASSERT_EQ(chdir("/"), 0);
}

}  // namespace
