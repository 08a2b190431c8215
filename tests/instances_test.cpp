// One window for many starts: the message of names, the choice between being
// the first start and handing over, and the main window taking what later
// starts send.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>

#include "app/instances.h"
#include "app/program.h"
#include "platform/headless/headless.h"
#include "platform/posix/file_system.h"
#include "platform/posix/process.h"
#include "settings/profile.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

namespace {

using StartRole = app::StartRole;

// A channel whose claims and sends answer from scripts (false once a script
// runs out), recording the calls in order.
class ScriptedChannel : public port::InstanceChannel {
 public:
  bool Claim() override { return Next(claims, "claim"); }
  bool Send(const std::string& message) override {
    sent.push_back(message);
    return Next(sends, "send");
  }
  void Listen(port::InstanceReceiver& r, intptr_t) override {
    calls.push_back("listen");
    receiver = &r;
  }
  std::deque<bool> claims, sends;
  std::vector<std::string> calls, sent;
  port::InstanceReceiver* receiver = nullptr;

 private:
  bool Next(std::deque<bool>& script, const char* call) {
    calls.push_back(call);
    if (script.empty()) return false;
    const bool r = script.front();
    script.pop_front();
    return r;
  }
};

TEST(NameMessage, CarriesEveryNameByteForByte) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"/music/a.wav"},
      // Blanks, UTF-8, CP932 bytes whose second byte is a backslash, an option-like
      // name and a line break (refused by the receiver, so carried as it is).
      {"/my music/a b.wav", "/音楽/曲.mp3", "C:\\\x95\x5c\\a.wav", "-x", "a\nb.wav", ""},
  };
  for (const auto& names : cases) {
    std::vector<std::string> back = {"left over"};
    ASSERT_TRUE(app::UnpackNames(app::PackNames(names), back)) << names.size();
    EXPECT_EQ(back, names);
  }
  EXPECT_EQ(app::PackNames({"/a", "/b"}), std::string("2\0/a\0/b\0", 8));
}

TEST(NameMessage, AnythingElseIsRefused) {
  const std::vector<std::string> cases = {
      "",
      std::string("\0", 1),              // no count
      std::string("x\0", 2),             // not a number
      std::string("-1\0", 3),            // negative
      std::string("2\0/a\0", 5),         // fewer names than counted
      std::string("1\0/a\0/b\0", 8),     // more
      std::string("1\0/a", 4),           // the last name not ended
      std::string("12345678901\0", 12),  // a count beyond reason
      std::string("1 \0/a\0", 6),        // a blank in the count
  };
  for (const std::string& m : cases) {
    std::vector<std::string> names = {"left over"};
    EXPECT_FALSE(app::UnpackNames(m, names)) << testing::PrintToString(m);
    EXPECT_TRUE(names.empty());
  }
}

TEST(ClaimOrHandOver, DecidesBetweenFirstStartAndHandOver) {
  struct Case {
    const char* what;
    std::deque<bool> claims, sends;
    StartRole role;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"no instance runs", {true}, {}, StartRole::First, {"claim"}},
      {"the running window takes it at once", {false}, {true}, StartRole::HandedOver, {"claim", "send"}},
      {"the running window is still being created",
       {false, false, false},
       {false, false, true},
       StartRole::HandedOver,
       {"claim", "send", "claim", "send", "claim", "send"}},
      {"the running instance ends meanwhile",
       {false, false, true},
       {false, false},
       StartRole::First,
       {"claim", "send", "claim", "send", "claim"}},
  };
  for (const Case& c : cases) {
    ScriptedChannel ch;
    ch.claims = c.claims;
    ch.sends = c.sends;
    EXPECT_EQ(app::ClaimOrHandOver(ch, "m", {std::chrono::seconds(10), std::chrono::milliseconds(1)}), c.role)
        << c.what;
    EXPECT_EQ(ch.calls, c.calls) << c.what;
    for (const std::string& m : ch.sent) EXPECT_EQ(m, "m") << c.what;
  }
}

TEST(ClaimOrHandOver, GivesUpOnAnInstanceThatNeverAnswers) {
  ScriptedChannel ch;  // every claim and send fails
  EXPECT_EQ(app::ClaimOrHandOver(ch, "m", {std::chrono::milliseconds(50), std::chrono::milliseconds(5)}),
            StartRole::Unanswered);
  ASSERT_GE(ch.sent.size(), 2u) << "it tried again while waiting";
  // Every attempt to send is followed by one to take the claim over.
  for (size_t i = 1; i < ch.calls.size(); i += 2) EXPECT_EQ(ch.calls[i], "send");
  EXPECT_EQ(ch.calls.back(), "claim");
}

// A start of the program on the headless front end with a scripted channel.
class Start : public ::testing::Test {
 protected:
  Start() {
    app.SetTitle("Brimvale");
    store.content = "[List]\nCount=1\n0=/saved.wav\n";
  }
  app::Services Services(std::vector<std::string> args) {
    return app::Services{app, proc, fs, store, verb, folders, encode::Traits::Posix(), std::move(args)};
  }
  std::string Cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
  }

  headless::HeadlessApp app;
  posix::PosixProcess proc;
  posix::PosixFileSystem fs;
  testdoubles::MemoryStore store;
  testdoubles::RecordingVerb verb;
  testdoubles::NoFolders folders;
  ScriptedChannel channel;
};

TEST_F(Start, ALaterStartHandsItsNamesOverMadeAbsoluteAndOpensNothing) {
  channel.claims = {false};
  channel.sends = {true};
  app::Services s = Services({"a.wav", "/abs/b c.wav", "x\ny.wav"});
  EXPECT_EQ(app::RunApplication(s, &channel), 0);
  ASSERT_EQ(channel.sent.size(), 1u);
  std::vector<std::string> names;
  ASSERT_TRUE(app::UnpackNames(channel.sent[0], names));
  EXPECT_EQ(names, (std::vector<std::string>{Cwd() + "/a.wav", "/abs/b c.wav", Cwd() + "/x\ny.wav"}));
  EXPECT_THROW(app.FormNamed("OggEncodeF"), std::logic_error) << "no window was created";
  EXPECT_EQ(store.writes, 0) << "only the first window saves";
  EXPECT_TRUE(app.messages.empty());
}

TEST_F(Start, AStartTheRunningInstanceNeverAnswersSaysSoAndSavesNothing) {
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"/a.wav", "/b.wav"}, "起動中のBrimvaleが応答しません。\nファイル 2 個を渡せませんでした。"},
           {{}, "起動中のBrimvaleが応答しません。"},
       }) {
    app.messages.clear();
    app::Services s = Services(args);
    EXPECT_EQ(app::RunApplication(s, &channel, {std::chrono::milliseconds(20), std::chrono::milliseconds(5)}), 0);
    EXPECT_EQ(app.messages, std::vector<std::string>{message});
    EXPECT_THROW(app.FormNamed("OggEncodeF"), std::logic_error);
  }
  EXPECT_EQ(store.writes, 0);
}

TEST_F(Start, TheFirstStartListensOnlyOnceItsWindowHasLoadedTheSettings) {
  channel.claims = {true};
  app::Services s = Services({"/arg.wav"});
  app::Program program(s);
  program.Main().TakeNamesFrom(channel);
  EXPECT_FALSE(program.Main().Accepting());
  EXPECT_EQ(channel.calls, std::vector<std::string>{}) << "not before FormShow";
  auto& form = static_cast<headless::HeadlessForm&>(program.Main().form());
  form.Show();
  EXPECT_EQ(channel.calls, std::vector<std::string>{"listen"});
  EXPECT_EQ(channel.receiver, &program.Main());
  EXPECT_TRUE(program.Main().Accepting());
}

// The first window, shown, with a list loaded from the settings file and one argument.
class FirstWindow : public Start {
 protected:
  FirstWindow() {
    main.TakeNamesFrom(channel);
    main.form().Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
    form().Show();
  }
  headless::HeadlessForm& form() { return static_cast<headless::HeadlessForm&>(main.form()); }
  std::vector<std::string> Items() {
    auto& list = main.form().Get<ui::ListBox>("lstSrcFile");
    std::vector<std::string> v;
    for (int i = 0; i < list.Count(); ++i) v.push_back(list.Item(i));
    return v;
  }
  void Hand(const std::vector<std::string>& names) {
    ASSERT_TRUE(channel.receiver);
    ASSERT_TRUE(channel.receiver->Accepting());
    channel.receiver->Receive(app::PackNames(names));
  }

  app::Services services = Services({"/arg.wav"});
  app::Program program{services};
  app::TOggEncodeF& main = program.Main();
};

TEST_F(FirstWindow, HandedNamesFollowTheListAsArgumentsDoAndLineBreaksAreRefused) {
  Hand({"/x.wav", "/bad\nname.wav", "/y.wav"});
  EXPECT_EQ(Items(), (std::vector<std::string>{"/saved.wav", "/arg.wav", "/x.wav", "/y.wav"}));
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messages[0], std::string(app::kLineBreakRefused) + "\n/bad[改行]name.wav");

  // A message that is not one of names changes nothing.
  channel.receiver->Receive("garbage");
  EXPECT_EQ(Items().size(), 4u);
  EXPECT_EQ(form().activations, 0);
  // A start without names brings the window to the front.
  Hand({});
  EXPECT_EQ(form().activations, 1);
  EXPECT_EQ(Items().size(), 4u);
}

TEST_F(FirstWindow, AClosedWindowTakesNothingMoreButARefusedCloseStillDoes) {
  store.refuse = true;
  form().Close();  // the save fails: the close is refused once
  EXPECT_FALSE(form().Closed());
  EXPECT_TRUE(main.Accepting());
  form().Close();
  EXPECT_TRUE(form().Closed());
  EXPECT_FALSE(main.Accepting()) << "names after the last save would be lost";
}

TEST_F(FirstWindow, NamesHandedOverWhileTheOptionsAreOpenSurviveACancel) {
  for (const int result : {ui::mrCancel, ui::mrOk}) {
    auto& options = app.FormNamed("EncodeOptionF");
    const std::string name = result == ui::mrOk ? "/ok.wav" : "/cancel.wav";
    options.onShowModal = [&](headless::HeadlessForm&) {
      Hand({name});
      return result;
    };
    form().Click("btnOption");
    const auto items = Items();
    EXPECT_EQ(std::count(items.begin(), items.end(), name), 1) << testing::PrintToString(items);
    EXPECT_EQ(items.back(), name);
  }
}

TEST_F(FirstWindow, NamesHandedOverDuringARunAreEncodedByIt) {
  testsupport::TempDir dir;
  for (const char* v : {"BRIMVALE_TEST_LOG", "BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_EXIT", "BRIMVALE_TEST_FAIL_IF"})
    unsetenv(v);
  setenv("BRIMVALE_TEST_SLEEP_MS", "100", 1);
  auto& list = main.form().Get<ui::ListBox>("lstSrcFile");
  list.Clear();
  list.Append(dir.path + "/a.wav");
  bool handed = false;
  app.onPump = [&] {
    if (handed || !main.Running()) return;
    handed = true;
    Hand({dir.path + "/b.wav"});
  };
  form().Click("btnStartEncode");
  unsetenv("BRIMVALE_TEST_SLEEP_MS");
  EXPECT_TRUE(handed);
  struct stat st;
  EXPECT_EQ(stat((dir.path + "/a.ogg").c_str(), &st), 0);
  EXPECT_EQ(stat((dir.path + "/b.ogg").c_str(), &st), 0) << "the handed entry was encoded by the run";
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(settings::Profile(store.content.value_or("")).ReadInteger("List", "Count", -1), 0);
}

}  // namespace
