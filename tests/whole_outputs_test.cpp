// Outputs appear only when whole: the encoder writes a temporary file beside
// the output, which takes the output's place only when the encoder ended well
// and wrote something. An older output of that name stays byte for byte in
// every other end, a link at the output's name is replaced rather than
// followed, and temporary files that a killed program left are removed by the
// next run or start, never those of a program that still runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/encode_run.h"
#include "app/temp_outputs.h"
#include "platform/posix/settings_store.h"
#include "support/main_form_fixture.h"

namespace {

using testsupport::MainForm;
using testsupport::ReadFile;
using testsupport::TempOutputsIn;
using testsupport::WriteFile;

const std::vector<std::string> kNone;
const char* const kEncoderWrites = "OggS test output\n";  // what the stand-in encoder writes

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

class WholeOutputs : public MainForm {
 protected:
  WholeOutputs() {
    for (const char* v : {"BRIMVALE_TEST_NO_OUTPUT", "BRIMVALE_TEST_PID_FILE"}) unsetenv(v);
  }
  ~WholeOutputs() override {
    for (const char* v : {"BRIMVALE_TEST_NO_OUTPUT", "BRIMVALE_TEST_PID_FILE", "BRIMVALE_TEST_EXIT"}) unsetenv(v);
  }
  // The failure message of the last run, empty when there was none.
  std::string Reported() { return app.messages.empty() ? std::string() : app.messages.back(); }
};

TEST_F(WholeOutputs, AnOlderOutputStaysUnlessTheEncoderEndsWellWithSomethingWritten) {
  struct Case {
    const char* what;
    const char* exitCode;
    bool writes;
    const char* reason;  // empty: the entry is done and the output replaced
  };
  const Case cases[] = {
      {"fails after writing", "1", true, "終了コード 1"},
      {"fails without writing", "3", false, "終了コード 3"},
      {"ends well without writing", "0", false, app::kReasonNoOutput},
      {"ends well after writing", "0", true, ""},
  };
  const std::string older = "an older Ogg file of the same name\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Src("x.ogg"), older);
    setenv("BRIMVALE_TEST_EXIT", c.exitCode, 1);
    if (c.writes)
      unsetenv("BRIMVALE_TEST_NO_OUTPUT");
    else
      setenv("BRIMVALE_TEST_NO_OUTPUT", "1", 1);
    app.messages.clear();
    list().Clear();
    Fill({Src("x.wav")});
    form().Click("btnStartEncode");

    EXPECT_EQ(TempOutputsIn(dir), kNone);
    if (*c.reason) {
      EXPECT_EQ(ReadFile(Src("x.ogg")), older);
      EXPECT_EQ(Items(), std::vector<std::string>{Src("x.wav")});
      EXPECT_NE(Reported().find(Src("x.wav") + ": " + c.reason), std::string::npos) << Reported();
    } else {
      EXPECT_EQ(ReadFile(Src("x.ogg")), kEncoderWrites);
      EXPECT_EQ(list().Count(), 0);
      EXPECT_EQ(Reported(), "");
    }
  }
}

// Someone else's x.ogg that is a link to a file of the user running the
// program: encoding x.wav replaces the link, and the file it led to keeps its
// bytes, whether the encoder ends well or not.
TEST_F(WholeOutputs, ALinkAtTheOutputsNameIsReplacedNotFollowed) {
  for (const char* exitCode : {"0", "1"}) {
    SCOPED_TRACE(std::string("exit code ") + exitCode);
    const std::string victim = Src("private"), link = Src("x.ogg");
    WriteFile(victim, "the user's own file\n");
    chmod(victim.c_str(), 0600);
    unlink(link.c_str());
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    setenv("BRIMVALE_TEST_EXIT", exitCode, 1);
    list().Clear();
    Fill({Src("x.wav")});
    form().Click("btnStartEncode");

    EXPECT_EQ(ReadFile(victim), "the user's own file\n");
    if (std::string(exitCode) == "0") {
      EXPECT_FALSE(IsLink(link));
      EXPECT_EQ(ReadFile(link), kEncoderWrites);
    } else {
      EXPECT_TRUE(IsLink(link)) << "a failed encode leaves the name as it was";
    }
    EXPECT_EQ(TempOutputsIn(dir), kNone);
  }
}

TEST_F(WholeOutputs, AnOutputThatCannotBeMadeOrReplacedFailsWithItsReason) {
  // A folder where the output should go that runs through a regular file: no
  // encoder starts for it.
  WriteFile(Src("file"), "a regular file\n");
  ctl("edtOutputDir").SetText(Src("file/out"));
  Fill({Src("a.wav")});
  form().Click("btnStartEncode");
  EXPECT_EQ(Records().size(), 0u);
  EXPECT_NE(Reported().find(Src("a.wav") + ": " + app::kReasonFolderRefused), std::string::npos) << Reported();

  // An output name taken by a folder that is not empty: the encoder's file
  // cannot take its place, goes, and the folder stays.
  ctl("edtOutputDir").SetText("");
  ASSERT_EQ(mkdir(Src("b.ogg").c_str(), 0755), 0);
  WriteFile(Src("b.ogg/inside"), "kept\n");
  list().Clear();
  Fill({Src("b.wav")});
  form().Click("btnStartEncode");
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_NE(Reported().find(Src("b.wav") + ": " + app::kReasonNotReplaced), std::string::npos) << Reported();
  EXPECT_EQ(ReadFile(Src("b.ogg/inside")), "kept\n");
  EXPECT_EQ(TempOutputsIn(dir), kNone);
}

// A child that tells its instance tag and then waits to be killed: a running
// program whose temporary files must stay.
struct LiveProgram {
  LiveProgram() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      const std::string own = posix::PosixFileSystem().InstanceTag();
      if (write(fds[1], own.data(), own.size()) < 0) _exit(1);
      close(fds[1]);
      pause();
      _exit(0);
    }
    close(fds[1]);
    char buf[64];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) tag.assign(buf, static_cast<size_t>(n));
    close(fds[0]);
  }
  ~LiveProgram() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
  std::string tag;
};

TEST_F(WholeOutputs, ARunRemovesWhatProgramsNoLongerRunningLeftInItsFolderAndNothingElse) {
  const LiveProgram live;
  ASSERT_FALSE(live.tag.empty());
  const std::string pid = live.tag.substr(0, live.tag.find('-'));
  const std::vector<std::string> abandoned = {
      app::TempOutputName("999999999-1", 1),  // no such process
      app::TempOutputName(pid + "-1", 7),     // its pid, now another process's
      app::TempOutputName(pid, 8),            // a tag without a start time: the pid alone decides (it runs)
  };
  const std::vector<std::string> kept = {app::TempOutputName(live.tag, 3), ".brimvale-notes.part", "a.part"};
  for (const std::string& n : abandoned) WriteFile(Src(n), "left\n");
  for (const std::string& n : kept) WriteFile(Src(n), "kept\n");
  Fill({Src("a.wav")});
  form().Click("btnStartEncode");

  ASSERT_EQ(Records().size(), 1u);
  EXPECT_FALSE(testsupport::PathExists(Src(abandoned[0])));
  EXPECT_FALSE(testsupport::PathExists(Src(abandoned[1])));
  for (const std::string& n : kept) EXPECT_EQ(ReadFile(Src(n)), "kept\n") << n;
  EXPECT_EQ(ReadFile(Src(abandoned[2])), "left\n") << "the pid runs: kept";
}

// The program killed in the middle of a run with four encoders: the older
// outputs keep their bytes, and the next start removes the temporary files
// the killed program left, found through the journal beside the settings file.
TEST(KilledProgram, LeavesOlderOutputsWholeAndTheNextStartRemovesItsTemporaryFiles) {
  const testsupport::TempDir tmp("brimvale-killed");
  const std::string dir = tmp.path, out = dir + "/out", cfg = dir + "/cfg", pids = dir + "/pids";
  for (const std::string& d : {out, cfg}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
  const std::string older = "an older output\n";
  std::vector<std::string> sources;
  for (int i = 1; i <= 4; ++i) {
    sources.push_back(dir + "/" + std::to_string(i) + ".wav");
    WriteFile(out + "/" + std::to_string(i) + ".ogg", older);
  }
  const LiveProgram live;
  const std::string liveTemp = out + "/" + app::TempOutputName(live.tag, 1);
  WriteFile(liveTemp, "a running program's\n");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("BRIMVALE_TEST_SLEEP_MS", "60000", 1);
    setenv("BRIMVALE_TEST_PID_FILE", pids.c_str(), 1);
    unsetenv("BRIMVALE_TEST_LOG");
    posix::FileSettingsStore store(cfg + "/brimvale.ini");
    testsupport::HeadlessProgram rig(&store);
    rig.main.form().Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
    rig.main.form().Get<ui::Control>("edtOutputDir").SetText(out);
    rig.options.SetJobs(4);
    for (const std::string& s : sources) rig.List().Append(s);
    rig.main.btnStartEncodeClick();
    _exit(0);
  }
  // Killed once all four encoders have written into their temporary files.
  auto written = [&] {
    int n = 0;
    for (const std::string& name : TempOutputsIn(out)) n += ReadFile(out + "/" + name) == kEncoderWrites;
    return n;
  };
  for (int i = 0; i < 1000 && written() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // Its encoders go as well, as in a power cut.
  std::string pidList = ReadFile(pids);
  for (size_t at = 0; at < pidList.size();) {
    const size_t end = pidList.find('\n', at);
    kill(static_cast<pid_t>(std::stol(pidList.substr(at, end - at))), SIGKILL);
    at = end == std::string::npos ? pidList.size() : end + 1;
  }
  ASSERT_EQ(written(), 4);

  for (int i = 1; i <= 4; ++i) EXPECT_EQ(ReadFile(out + "/" + std::to_string(i) + ".ogg"), older) << i;
  EXPECT_NE(ReadFile(cfg + "/brimvale.parts").find(out + "/"), std::string::npos);

  // The next start, with nothing in its list.
  posix::FileSettingsStore store(cfg + "/brimvale.ini");
  testsupport::HeadlessProgram next(&store);
  next.Form().Show();
  next.app.ProcessMessages();
  EXPECT_EQ(TempOutputsIn(out), std::vector<std::string>{liveTemp.substr(out.size() + 1)});
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(ReadFile(out + "/" + std::to_string(i) + ".ogg"), older) << i;
  // The journal keeps the folder while a running program's file is in it.
  EXPECT_NE(ReadFile(cfg + "/brimvale.parts").find(out + "/"), std::string::npos);
}

}  // namespace
