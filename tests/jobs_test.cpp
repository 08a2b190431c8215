// Runs with several encoders at once, over the stand-in encoder: how many run,
// in which order, at which priority, and what Stop, a failed start and two
// entries with one output do to them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/encode_run.h"
#include "media_fixtures.h"
#include "support/main_form_fixture.h"

namespace {

using testsupport::ChildProcesses;
using testsupport::EncoderTimes;
using testsupport::Exists;
using testsupport::FewerThanMs;
using testsupport::MostAtOnce;

class Jobs : public testsupport::MainForm {
 protected:
  Jobs() {
    mkdir(times.c_str(), 0700);
    setenv("BRIMVALE_TEST_TIMES_DIR", times.c_str(), 1);
  }
  ~Jobs() override {
    for (const char* v :
         {"BRIMVALE_TEST_TIMES_DIR", "BRIMVALE_TEST_SLEEP_IF", "BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_FAIL_IF"})
      unsetenv(v);
  }
  std::vector<EncoderTimes> Times() { return testsupport::ReadEncoderTimes(times); }
  void FillNumbered(int n) {
    for (int i = 1; i <= n; ++i) list().Append(Src(std::to_string(i) + ".wav"));
  }
  // The record of each entry's encoder (by its source "<name>.wav"), in the
  // order of the names; an empty record for an entry that has none.
  std::vector<EncoderTimes> BySource(const std::vector<EncoderTimes>& t, const std::vector<std::string>& names) {
    std::vector<EncoderTimes> out;
    for (const std::string& n : names) {
      auto it = std::find_if(t.begin(), t.end(), [&](const EncoderTimes& e) { return e.source == Src(n + ".wav"); });
      out.push_back(it == t.end() ? EncoderTimes{} : *it);
    }
    return out;
  }
  // The first encoder has started and begun its output (the temporary file the run renames when it is whole).
  bool FirstUnderWay() {
    const std::vector<EncoderTimes> t = Times();
    return t.size() == 1 && Exists(t[0].output);
  }
  // The nice value the program runs at.
  static long OwnNice() { return getpriority(PRIO_PROCESS, 0); }

  const std::string times = dir + "/times";
};

// Long and short entries, some failing: a batch that waited for both encoders
// before starting two more would leave one encoder idle for most of a long
// entry; entries starting out of order or failures reported in the order they
// happened would show as well.
TEST_F(Jobs, TwoRunAtOnceInListOrderAndAFreeEncoderTakesTheNextEntryAtOnce) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "300", 1);
  setenv("BRIMVALE_TEST_SLEEP_IF", "long:2000", 1);
  setenv("BRIMVALE_TEST_FAIL_IF", "bad", 1);
  options.SetJobs(2);
  const std::vector<std::string> names = {"1-long-bad", "2", "3-bad", "4", "5", "6-long", "7", "8"};
  for (const std::string& n : names) list().Append(Src(n + ".wav"));
  std::vector<std::string> nowShown;
  std::vector<int> barShown;
  app.onPump = [&] {
    const std::string now = ctl("lblNowCount").Text();
    if (nowShown.empty() || nowShown.back() != now) nowShown.push_back(now);
    const int bar = main.form().Get<ui::ProgressBar>("barProgress").Position();
    if (barShown.empty() || barShown.back() != bar) barShown.push_back(bar);
  };
  form().Click("btnStartEncode");

  const std::vector<EncoderTimes> t = Times();
  ASSERT_EQ(t.size(), names.size());
  // Two encoders started together note their starts in either order, so each
  // start may come a little before the one of the entry above it.
  const std::vector<EncoderTimes> byEntry = BySource(t, names);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(byEntry[i - 1].start, byEntry[i].start + 100) << "entries start in list order";
    }
    EXPECT_EQ(byEntry[i].priority, std::min(OwnNice() + 10, 19L)) << "below normal priority";
    EXPECT_GE(byEntry[i].end, 0) << names[i];
  }
  EXPECT_EQ(MostAtOnce(t), 2);
  // Each of the six hand-overs may take a moment; an encoder left idle during a
  // long entry would take well over a second.
  EXPECT_LT(FewerThanMs(t, 2), 600) << "an encoder stood idle while entries waited";
  // The number of the latest started, in order; the bar only grows, to the last entries.
  EXPECT_EQ(nowShown.back(), "8");
  EXPECT_TRUE(std::is_sorted(nowShown.begin(), nowShown.end(),
                             [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); }));
  EXPECT_TRUE(std::is_sorted(barShown.begin(), barShown.end()));
  EXPECT_GE(*std::max_element(barShown.begin(), barShown.end()), ui::ProgressBar::kMax * 6 / 8);
  // The third failed long before the first; both are kept and reported in list order.
  EXPECT_EQ(Items(), (std::vector<std::string>{Src("1-long-bad.wav"), Src("3-bad.wav")}));
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_LT(app.messages[0].find("1-long-bad"), app.messages[0].find("3-bad"));
  EXPECT_TRUE(Exists(Src("8.ogg")));
  EXPECT_EQ(ChildProcesses(), "");
}

TEST_F(Jobs, OneAtATimeIsTheRunAsBeforeAtTheProgramsOwnPriority) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "100", 1);
  options.SetJobs(1);
  FillNumbered(3);
  form().Click("btnStartEncode");

  const std::vector<EncoderTimes> t = Times();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(MostAtOnce(t), 1);
  for (const EncoderTimes& e : t) EXPECT_EQ(e.priority, OwnNice());
  EXPECT_EQ(list().Count(), 0);
}

// Stop, and a close request, which stops the run and leaves the window open.
class JobsStop : public Jobs, public testing::WithParamInterface<bool> {};

TEST_P(JobsStop, EndsEveryRunningEncoderAndDeletesWhatEachWrote) {
  const bool byClose = GetParam();
  setenv("BRIMVALE_TEST_SLEEP_MS", "20000", 1);
  options.SetJobs(2);
  FillNumbered(8);
  int stops = 0;
  app.onPump = [&] {
    if (stops) return;
    // Poll again at once until both encoders have begun their outputs.
    const std::vector<EncoderTimes> t = Times();
    if (t.size() < 2 || !Exists(t[0].output) || !Exists(t[1].output)) return app.Post([] {});
    ++stops;
    if (byClose)
      main.form().Close();
    else
      form().Click("btnStopEncode");
  };
  form().Click("btnStartEncode");

  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(form().Closed());
  const std::vector<EncoderTimes> t = Times();
  ASSERT_EQ(t.size(), 2u) << "no entry starts after Stop";
  for (const EncoderTimes& e : t) EXPECT_EQ(e.end, -1) << "a running encoder ran on to its end";
  EXPECT_FALSE(Exists(Src("1.ogg")));
  EXPECT_FALSE(Exists(Src("2.ogg")));
  EXPECT_EQ(testsupport::TempOutputsIn(dir), std::vector<std::string>{});
  EXPECT_EQ(list().Count(), 8);
  EXPECT_EQ(Saved().ReadInteger("List", "Count", -1), 8);
  EXPECT_TRUE(app.messages.empty());
  EXPECT_EQ(ChildProcesses(), "");
}

INSTANTIATE_TEST_SUITE_P(StopOrClose, JobsStop, testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "CloseRequest" : "StopButton"; });

// The context menu reaches the list's commands during a run: an entry deleted
// above the ones still waiting must not make the run pass over the next one,
// which the end of the run would then take off the list unencoded.
class JobsDelete : public Jobs, public testing::WithParamInterface<int> {};

TEST_P(JobsDelete, AnEntryDeletedDuringTheRunMakesItPassOverNoOther) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "300", 1);
  options.SetJobs(GetParam());
  const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
  for (const std::string& n : names) list().Append(Src(n + ".wav"));
  bool deleted = false;
  app.onPump = [&] {
    if (deleted || ctl("lblNowCount").Text() != "2") return;
    deleted = true;
    list().SetSelected(0, true);
    form().Click("btnDelList");
  };
  form().Click("btnStartEncode");

  EXPECT_TRUE(deleted);
  const std::vector<EncoderTimes> t = Times();
  for (const char* n : {"b", "c", "d", "e"}) EXPECT_NE(BySource(t, {n})[0].output, "") << n << " was passed over";
  EXPECT_EQ(t.size(), names.size()) << "a started before it was deleted; nothing ran twice";
  EXPECT_EQ(list().Count(), 0);
  EXPECT_TRUE(app.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(OneOrTwo, JobsDelete, testing::Values(1, 2));

// A second process record that cannot start anything; it fails once the
// first encoder is under way.
class Unstartable : public port::Process {
 public:
  explicit Unstartable(std::function<bool()> firstUnderWay) : firstUnderWay_(std::move(firstUnderWay)) {}
  void Clear() override {}
  bool Start(const port::EncoderCommand&, const port::StartOptions&) override {
    for (int i = 0; i < 1000 && !firstUnderWay_(); ++i) usleep(10000);
    return false;
  }
  int ExitCode() override { return 0; }
  bool RequestStop() override { return false; }
  int StopGraceLeftMs() override { return -1; }
  bool Terminate() override { return false; }
  intptr_t WaitHandle() const override { return -1; }

 private:
  std::function<bool()> firstUnderWay_;
};

TEST_F(Jobs, AStartThatFailsEndsTheRunAndStopsTheEncoderBesideIt) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "20000", 1);
  rig.services.newProcess = [this] { return std::make_unique<Unstartable>([this] { return FirstUnderWay(); }); };
  options.SetJobs(2);
  FillNumbered(3);
  form().Click("btnStartEncode");

  EXPECT_EQ(app.messages, std::vector<std::string>{"Ogg Vorbis Encoderが実行できませんでした。\n「" +
                                                   std::string(TEST_ENCODER) + "」を実行しようとしました。"});
  const std::vector<EncoderTimes> t = Times();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].end, -1) << "the first encoder ran on";
  EXPECT_FALSE(Exists(Src("1.ogg")));
  EXPECT_EQ(testsupport::TempOutputsIn(dir), std::vector<std::string>{});
  EXPECT_EQ(list().Count(), 3);
  EXPECT_EQ(ChildProcesses(), "");
}

// An error that leaves the run (here: the decoder cannot even be made) is
// reported, and the encoder already running beside it is not left behind.
TEST_F(Jobs, AnErrorThatEndsTheRunEndsTheEncoderBesideItAndDeletesItsOutput) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "20000", 1);
  rig.services.newDecoder = [this]() -> std::unique_ptr<media::Decoder> {
    for (int i = 0; i < 1000 && !FirstUnderWay(); ++i) usleep(10000);
    throw std::runtime_error("no decoder");
  };
  testsupport::WriteFile(Src("2.mp3"), mediatest::Id3v23({{"TIT2", "x"}}) + std::string(4096, '\0'));
  options.SetJobs(2);
  Fill({Src("1.wav"), Src("2.mp3")});
  form().Click("btnStartEncode");

  EXPECT_EQ(app.errors.size(), 1u);
  const std::vector<EncoderTimes> t = Times();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].end, -1) << "the first encoder ran on";
  EXPECT_FALSE(Exists(Src("1.ogg")));
  EXPECT_EQ(testsupport::TempOutputsIn(dir), std::vector<std::string>{});
  EXPECT_EQ(list().Count(), 2);
  EXPECT_EQ(ChildProcesses(), "");
  EXPECT_FALSE(ctl("pnlProgress").Visible()) << "the window is given back";
  EXPECT_TRUE(ctl("btnStartEncode").Enabled());
}

TEST_F(Jobs, OfTwoEntriesWithOneOutputTheLaterFailsWhileTheEarlierRuns) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "500", 1);
  options.SetJobs(2);
  ctl("edtOutputDir").SetText(dir + "/out");
  for (const char* sub : {"/a", "/b", "/c"}) mkdir((dir + sub).c_str(), 0700);
  Fill({Src("a/x.wav"), Src("c/y.wav"), Src("b/x.wav")});
  form().Click("btnStartEncode");

  const std::vector<EncoderTimes> t = Times();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_TRUE(testsupport::IsTempBeside(BySource(t, {"a/x", "c/y"})[0].output, dir + "/out/x.ogg"));
  EXPECT_TRUE(testsupport::IsTempBeside(BySource(t, {"a/x", "c/y"})[1].output, dir + "/out/y.ogg"));
  EXPECT_TRUE(Exists(dir + "/out/x.ogg"));
  EXPECT_TRUE(Exists(dir + "/out/y.ogg"));
  EXPECT_EQ(MostAtOnce(t), 2);
  EXPECT_EQ(Items(), std::vector<std::string>{Src("b/x.wav")});
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_NE(app.messages[0].find(std::string(Src("b/x.wav")) + ": " + app::kReasonSameOutput), std::string::npos)
      << app.messages[0];
}

TEST_F(Jobs, TheSettingIsReadIntoItsRangeAndSavedAsChosen) {
  struct Case {
    const char* file;
    int jobs;
  };
  for (const Case& c :
       {Case{"", 1}, Case{"[Option]\nJobs=4\n", 4}, Case{"[Option]\nJobs=16\n", 16}, Case{"[Option]\nJobs=17\n", 16},
        Case{"[Option]\nJobs=0\n", 1}, Case{"[Option]\nJobs=-3\n", 1}, Case{"[Option]\nJobs=x\n", 1}}) {
    store.content = c.file;
    main.LoadSettings();
    EXPECT_EQ(options.Jobs(), c.jobs) << c.file;
    main.SaveSettings();
    EXPECT_EQ(Saved().ReadInteger("Option", "Jobs", 0), c.jobs) << c.file;
  }
  // The dialog's choice is saved on OK and taken back on Cancel.
  auto& dialog = static_cast<headless::HeadlessForm&>(options.form());
  for (const char* button : {"btnOk", "btnCancel"}) {
    dialog.onShowModal = [&](headless::HeadlessForm& f) {
      options.SetJobs(7);
      f.Click(button);
      return ui::mrNone;
    };
    store.content = "[Option]\nJobs=3\n";
    main.LoadSettings();
    form().Click("btnOption");
    const int expected = std::string(button) == "btnOk" ? 7 : 3;
    EXPECT_EQ(options.Jobs(), expected) << button;
    EXPECT_EQ(Saved().ReadInteger("Option", "Jobs", 0), expected) << button;
  }
}

}  // namespace
