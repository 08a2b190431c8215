// One window for many starts: the message of names, the choice between being
// the first start and handing over, and the main window taking what later
// starts send.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>

#include "app/instances.h"
#include "app/program.h"
#include "headless/headless.h"
#include "platform/posix/file_system.h"
#include "platform/posix/process.h"
#include "settings/profile.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

namespace {

using StartRole = app::StartRole;

// Short names for the results a scripted channel hands back; a claim and a send each have their
// own "another user" result, and the cases below depend on which of the two came.
constexpr auto Held = port::ClaimResult::Held;
constexpr auto HeldElsewhere = port::ClaimResult::HeldElsewhere;
constexpr auto OtherUsersClaim = port::ClaimResult::OtherUser;
constexpr auto Delivered = port::SendResult::Delivered;
constexpr auto NotDelivered = port::SendResult::NotDelivered;
constexpr auto OtherUsersWindow = port::SendResult::OtherUser;

// A channel whose claims and sends answer from scripts (held elsewhere and not
// delivered once a script runs out), recording the calls in order.
class ScriptedChannel : public port::InstanceChannel {
 public:
  // Each call is recorded, then answered from the front of its script; once the script is empty
  // every claim is HeldElsewhere, so an unscripted channel looks like a running instance that
  // never takes a message.
  port::ClaimResult Claim() override {
    calls.push_back("claim");
    return Next(claims, HeldElsewhere);
  }
  // The message is kept as well as the call, so tests can unpack what was actually handed over,
  // resends included.
  port::SendResult Send(const std::string& message) override {
    calls.push_back("send");
    sent.push_back(message);
    return Next(sends, NotDelivered);
  }
  // Only the receiver is kept, so a test can call Receive on it directly, as the channel would for
  // a later start; the second argument is ignored.
  void Listen(port::InstanceReceiver& r, intptr_t) override {
    calls.push_back("listen");
    receiver = &r;
  }
  // onSettle lets a test make a message arrive while the window settles the channel, as a
  // confirmation still waiting in it would.
  void Settle() override {
    calls.push_back("settle");
    if (onSettle) onSettle();
  }
  std::function<void()> onSettle;
  std::deque<port::ClaimResult> claims;
  std::deque<port::SendResult> sends;
  std::vector<std::string> calls, sent;
  port::InstanceReceiver* receiver = nullptr;

 private:
  // Consumes the script one entry per call in order, falling back to `otherwise` without touching
  // the deque when it is empty.
  template <typename T>
  static T Next(std::deque<T>& script, T otherwise) {
    if (script.empty()) return otherwise;
    const T r = script.front();
    script.pop_front();
    return r;
  }
};

// The names that the messages carry, in order.
std::vector<std::string> Carried(const std::vector<std::string>& messages) {
  // `names` is refilled by each UnpackNames call and appended to `all`; a message that does not
  // unpack fails the calling test here.
  std::vector<std::string> all, names;
  for (const std::string& m : messages) {
    EXPECT_TRUE(app::UnpackNames(m, names));
    all.insert(all.end(), names.begin(), names.end());
  }
  return all;
}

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
    // Filled beforehand so the check shows that unpacking replaces the vector's content rather
    // than appending to it.
    std::vector<std::string> back = {"left over"};
    ASSERT_TRUE(app::UnpackNames(app::PackNames(names), back)) << names.size();
    EXPECT_EQ(back, names);
  }
  // The wire form: the count in decimal, then each name, with every field ended by a NUL byte;
  // "2", "/a", "/b" make 8 bytes.
  EXPECT_EQ(app::PackNames({"/a", "/b"}), std::string("2\0/a\0/b\0", 8));
}

TEST(NameMessage, AnythingElseIsRefused) {
  // Each case breaks one rule of that form: the count must be plain decimal digits, not too large,
  // and exactly matched by NUL-ended names.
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
    // A refused message also leaves the output empty, so a caller never sees part of a message.
    EXPECT_TRUE(names.empty());
  }
}

TEST(NameMessage, ManyNamesGoInMessagesWithinTheCap) {
  const std::string longName(60, 'x');
  // With a cap of 23, "10\0" plus ten "a\0" is exactly 23 bytes, so the twenty names go in two
  // messages; at 22 only nine fit in each, giving 9, 9 and 2.
  std::vector<std::string> ten(20, "a"), many;
  for (int i = 0; i < 500; ++i) many.push_back("/music/" + std::to_string(i) + ".wav");
  struct Case {
    const char* what;
    std::vector<std::string> names;
    size_t longest;
    size_t messages;
    std::vector<std::string> unsent;
  };
  // The 61-byte name makes "1\0" plus 61 plus its NUL, exactly 64, so it is sent alone; the
  // 62-byte name cannot fit any 60-byte message and is reported in `unsent` instead.
  const std::vector<Case> cases = {
      {"no names: one message that asks for the window", {}, 64, 1, {}},
      {"a few names in one", {"/a", "/b"}, 64, 1, {}},
      {"many names", many, 1000, 0, {}},
      // "9\0" + 9 names is 21 bytes, "10\0" + 10 names 23: the count's digits count.
      {"the count grows a digit", ten, 23, 2, {}},
      {"the count grows a digit, one byte short", ten, 22, 3, {}},
      {"a name that fits a message of its own exactly", {"/a", std::string(61, 'y'), "/b"}, 64, 3, {}},
      {"a name too long for any message", {"/a", longName + "12", "/b", "/c"}, 60, 2, {longName + "12"}},
  };
  for (const Case& c : cases) {
    // Prefilled so the check shows that SplitNames replaces `unsent` rather than appending to it.
    std::vector<std::string> unsent = {"left over"};
    const std::vector<app::NameMessage> messages = app::SplitNames(c.names, c.longest, unsent);
    // A count of zero, used for the 500 names, means the number of messages is not checked, only
    // the rules that follow.
    if (c.messages) {
      EXPECT_EQ(messages.size(), c.messages) << c.what;
    }
    EXPECT_EQ(unsent, c.unsent) << c.what;
    std::vector<std::string> carried;
    size_t next = 0;
    for (const app::NameMessage& m : messages) {
      EXPECT_LE(m.message.size(), c.longest) << c.what;
      std::vector<std::string> names;
      ASSERT_TRUE(app::UnpackNames(m.message, names)) << c.what;
      ASSERT_EQ(names.size(), m.count) << c.what;
      // Messages must keep the names' order; `first` may jump ahead of `next` where an unsent name
      // was skipped.
      ASSERT_GE(m.first, next) << c.what << ": in order";
      for (size_t i = 0; i < m.count; ++i) EXPECT_EQ(names[i], c.names[m.first + i]) << c.what;
      next = m.first + m.count;
      carried.insert(carried.end(), names.begin(), names.end());
    }
    // Every name is in exactly one message, or unsent.
    EXPECT_EQ(carried.size() + unsent.size(), c.names.size()) << c.what;
  }
  // Full messages: none of them had room for the next name.
  std::vector<std::string> unsent;
  // Each message but the last must have been ended only because the next name plus its NUL would
  // bring it to at least 1000 bytes.
  const auto messages = app::SplitNames(many, 1000, unsent);
  for (size_t i = 0; i + 1 < messages.size(); ++i)
    EXPECT_GT(messages[i].message.size() + many[messages[i + 1].first].size() + 1, 1000u - 1);
}

// Each case scripts the claim and send results in turn and checks the role, the names this start
// keeps for itself and the exact sequence of channel calls.
TEST(ClaimOrHandOver, DecidesBetweenFirstStartAloneAndHandOver) {
  // Three names of 20 bytes and a cap of 30: one message each.
  const std::vector<std::string> names = {std::string(20, 'a'), std::string(20, 'b'), std::string(20, 'c')};
  // With a cap of 30, "1\0" plus a 20-byte name and its NUL is 23 bytes, while two names would
  // need 44, so each of `names` goes in its own message.
  const std::vector<std::string> one = {"/one.wav"};
  // What a start keeps once the first of its three messages has been taken.
  const std::vector<std::string> lastTwo(names.begin() + 1, names.end());
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::deque<port::ClaimResult> claims;
    std::deque<port::SendResult> sends;
    StartRole role;
    std::vector<std::string> kept, calls;
  };
  // First means the claim was won, Alone that another user's instance is in the way, HandedOver
  // that every message was taken; after each refused send the claim is tried again before the same
  // message is resent.
  const std::vector<Case> cases = {
      {"no instance runs", one, {Held}, {}, StartRole::First, one, {"claim"}},
      {"another user holds the claim: never waited for", one, {OtherUsersClaim}, {}, StartRole::Alone, one, {"claim"}},
      {"the running window takes it at once",
       one,
       {HeldElsewhere},
       {Delivered},
       StartRole::HandedOver,
       {},
       {"claim", "send"}},
      {"the running window is still being created",
       one,
       {HeldElsewhere, HeldElsewhere, HeldElsewhere},
       {NotDelivered, NotDelivered, Delivered},
       StartRole::HandedOver,
       {},
       {"claim", "send", "claim", "send", "claim", "send"}},
      {"the running instance ends meanwhile",
       one,
       {HeldElsewhere, HeldElsewhere, Held},
       {NotDelivered, NotDelivered},
       StartRole::First,
       one,
       {"claim", "send", "claim", "send", "claim"}},
      {"the listener is another user's: nothing more is tried",
       one,
       {HeldElsewhere},
       {OtherUsersWindow},
       StartRole::Alone,
       one,
       {"claim", "send"}},
      {"the claim turns out another user's while waiting",
       one,
       {HeldElsewhere, OtherUsersClaim},
       {NotDelivered},
       StartRole::Alone,
       one,
       {"claim", "send", "claim"}},
      {"every message taken",
       names,
       {HeldElsewhere},
       {Delivered, Delivered, Delivered},
       StartRole::HandedOver,
       {},
       {"claim", "send", "send", "send"}},
      {"the holder ends after the first message: the rest are this window's",
       names,
       {HeldElsewhere, Held},
       {Delivered, NotDelivered},
       StartRole::First,
       lastTwo,
       {"claim", "send", "send", "claim"}},
      {"another user's listener after the first message",
       names,
       {HeldElsewhere},
       {Delivered, OtherUsersWindow},
       StartRole::Alone,
       lastTwo,
       {"claim", "send", "send"}},
  };
  for (const Case& c : cases) {
    ScriptedChannel ch;
    ch.claims = c.claims;
    ch.sends = c.sends;
    // Ten seconds is far more than any scripted case needs, so none of them ends by running out of
    // time.
    const app::HandOver h =
        app::ClaimOrHandOver(ch, c.names, {std::chrono::seconds(10), std::chrono::milliseconds(1)}, 30);
    EXPECT_EQ(h.role, c.role) << c.what;
    EXPECT_EQ(h.kept, c.kept) << c.what;
    EXPECT_EQ(ch.calls, c.calls) << c.what;
    // A message is sent again until taken; the next follows only then.
    std::vector<std::string> distinct;
    // Adjacent duplicates are resends of one message; once collapsed, the names carried must be a
    // prefix of the list, so no message was sent ahead of an untaken one.
    for (const std::string& m : ch.sent)
      if (distinct.empty() || distinct.back() != m) distinct.push_back(m);
    const std::vector<std::string> carried = Carried(distinct);
    EXPECT_EQ(carried, std::vector<std::string>(c.names.begin(), c.names.begin() + carried.size())) << c.what;
  }
}

TEST(ClaimOrHandOver, GivesUpOnAnInstanceThatNeverAnswersAndKeepsExactlyWhatItDidNotHandOver) {
  const std::vector<std::string> names = {std::string(20, 'a'), std::string(20, 'b'), std::string(20, 'c')};
  for (size_t taken = 0; taken < names.size(); ++taken) {
    ScriptedChannel ch;  // every claim fails; the first `taken` messages are taken, nothing after
    // The first `taken` sends are delivered and every later one falls back to NotDelivered, while
    // every claim falls back to HeldElsewhere.
    ch.sends.assign(taken, Delivered);
    const app::HandOver h =
        app::ClaimOrHandOver(ch, names, {std::chrono::milliseconds(50), std::chrono::milliseconds(5)}, 30);
    EXPECT_EQ(h.role, StartRole::Unanswered);
    // Exactly the names after the taken messages are kept, so nothing is both handed over and
    // kept.
    EXPECT_EQ(h.kept, std::vector<std::string>(names.begin() + static_cast<long>(taken), names.end()));
    // Beyond the taken messages, the next one must have been sent at least twice before the wait
    // ran out.
    ASSERT_GE(ch.sent.size(), taken + 2) << "it tried again while waiting";
    // Every failed attempt to send is followed by one to take the claim over.
    for (size_t i = 1 + taken; i < ch.calls.size(); i += 2) EXPECT_EQ(ch.calls[i], "send");
    // The wait ends on a claim, so a holder that quit in the meantime would still have been
    // noticed.
    EXPECT_EQ(ch.calls.back(), "claim");
  }
}

// A start of the program on the headless front end with a scripted channel.
class Start : public ::testing::Test {
 protected:
  // The title appears in the "not answering" box tested below; the stored list holds one entry,
  // "/saved.wav", which the window loads first.
  Start() {
    app.SetTitle("Brimvale");
    store.content = "[List]\nCount=1\n0=/saved.wav\n";
  }
  app::Services Services(std::vector<std::string> args) {
    app::ServicePorts ports;
    ports.app = &app;
    ports.encoder = &proc;
    ports.fs = &fs;
    ports.settings = &store;
    ports.verb = &verb;
    ports.folders = &folders;
    // Fills in every port the fixture has not set itself.
    fakes.FillIn(ports);
    app::Services s(ports, encode::Traits::Posix());
    s.args = std::move(args);
    return s;
  }
  std::string Cwd() {
    char buf[4096];
    // An empty string if getcwd fails, which would make the expected absolute names wrong and the
    // test fail.
    return getcwd(buf, sizeof buf) ? buf : "";
  }

  headless::HeadlessApp app;
  posix::PosixProcess proc;
  posix::PosixFileSystem fs;
  testdoubles::MemoryStore store;
  testdoubles::RecordingVerb verb;
  testdoubles::NoFolders folders;
  testdoubles::Fakes fakes;  // the ports this start has no own stand-in for
  ScriptedChannel channel;
};

TEST_F(Start, ALaterStartHandsItsNamesOverMadeAbsoluteAndOpensNothing) {
  channel.claims = {HeldElsewhere};
  channel.sends = {Delivered};
  // A relative name, an absolute one with a blank and one with a line break, which is handed over
  // as it is because only the receiver refuses it.
  app::Services s = Services({"a.wav", "/abs/b c.wav", "x\ny.wav"});
  EXPECT_EQ(app::RunApplication(s, &channel), 0);
  ASSERT_EQ(channel.sent.size(), 1u);
  std::vector<std::string> names;
  ASSERT_TRUE(app::UnpackNames(channel.sent[0], names));
  // Relative names get the working directory and "/" in front; absolute ones pass through
  // unchanged.
  EXPECT_EQ(names, (std::vector<std::string>{Cwd() + "/a.wav", "/abs/b c.wav", Cwd() + "/x\ny.wav"}));
  // FormNamed throws for a form that was never created, so this shows the later start opened no
  // window.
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
    // With an unscripted channel the start keeps retrying until the 20 ms wait runs out.
    EXPECT_EQ(app::RunApplication(s, &channel, {std::chrono::milliseconds(20), std::chrono::milliseconds(5)}), 0);
    // The second line gives the number of names not handed over; a start with no names shows only
    // the first line.
    EXPECT_EQ(app.messages, std::vector<std::string>{message});
    EXPECT_THROW(app.FormNamed("OggEncodeF"), std::logic_error);
  }
  EXPECT_EQ(store.writes, 0);
}

TEST_F(Start, AStartWhoseFirstMessagesWereTakenCountsOnlyTheNamesItCouldNotHandOver) {
  // More names than one message holds: the first message is taken, the second never.
  std::vector<std::string> args;
  // 400 names of about 4000 bytes each, enough to need exactly two messages at the real cap.
  for (int i = 0; i < 400; ++i) args.push_back("/" + std::string(4000, 'n') + std::to_string(i));
  std::vector<std::string> unsent;
  const auto messages = app::SplitNames(args, port::kLongestInstanceMessage, unsent);
  ASSERT_EQ(messages.size(), 2u);
  // The first message is taken and every resend of the second is refused, so only the second
  // message's names are counted as lost.
  channel.sends = {Delivered};
  app::Services s = Services(args);
  app::RunApplication(s, &channel, {std::chrono::milliseconds(20), std::chrono::milliseconds(5)});
  EXPECT_EQ(app.messages, std::vector<std::string>{"起動中のBrimvaleが応答しません。\nファイル " +
                                                   std::to_string(messages[1].count) + " 個を渡せませんでした。"});
  // Only the first message's names went out before the wait gave up.
  EXPECT_EQ(Carried({channel.sent.front()}).size(), messages[0].count);
}

TEST_F(Start, BesideAnotherUsersInstanceAStartOpensAWindowOfItsOwnThatTakesNothing) {
  struct Case {
    const char* what;
    std::deque<port::ClaimResult> claims;
    std::deque<port::SendResult> sends;
    std::vector<std::string> calls;
  };
  for (const Case& c : std::vector<Case>{
           {"another user holds the claim", {OtherUsersClaim}, {}, {"claim"}},
           {"another user holds the listener", {HeldElsewhere}, {OtherUsersWindow}, {"claim", "send"}},
       }) {
    ScriptedChannel ch;
    ch.claims = c.claims;
    ch.sends = c.sends;
    app.messages.clear();
    // The window shows that it took the arguments by refusing the one with a line break.
    std::vector<std::string> listed;
    // The box for the refused line-break name is shown only after the window took its arguments,
    // so the list is read at that moment.
    app.onMessage = [&](const std::string&) {
      auto& list = app.FormNamed("OggEncodeF").Get<ui::ListBox>("lstSrcFile");
      for (int i = 0; i < list.Count(); ++i) listed.push_back(list.Item(i));
    };
    app::Services s = Services({"/mine.wav", "/bad\nname.wav"});
    EXPECT_EQ(app::RunApplication(s, &ch, {std::chrono::seconds(10), std::chrono::milliseconds(1)}), 0);
    app.onMessage = nullptr;
    // Neither case tries the claim again, resends or listens.
    EXPECT_EQ(ch.calls, c.calls) << c.what << ": neither waited, nor handed over, nor listening";
    // The saved entry and the good argument are listed; the name with a line break is refused.
    EXPECT_EQ(listed, (std::vector<std::string>{"/saved.wav", "/mine.wav"})) << c.what;
    EXPECT_EQ(app.messages.size(), 1u) << c.what;
  }
}

TEST_F(Start, TheFirstStartListensOnlyOnceItsWindowHasLoadedTheSettings) {
  channel.claims = {Held};
  app::Services s = Services({"/arg.wav"});
  app::Program program(s);
  // Taking names from the channel does not listen yet; listening starts once the form is shown and
  // its settings are loaded.
  program.Main().TakeNamesFrom(channel);
  EXPECT_FALSE(program.Main().Accepting());
  EXPECT_EQ(channel.calls, std::vector<std::string>{}) << "not before FormShow";
  // The headless form is reached through a cast so the test can show it and fire its show
  // handling.
  auto& form = static_cast<headless::HeadlessForm&>(program.Main().form());
  form.Show();
  EXPECT_EQ(channel.calls, std::vector<std::string>{"listen"});
  // The receiver given to the channel is the main window object itself.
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
  // Delivers a packed message to the receiver the way the channel would, first checking that the
  // window listens and still accepts.
  void Hand(const std::vector<std::string>& names) {
    ASSERT_TRUE(channel.receiver);
    ASSERT_TRUE(channel.receiver->Accepting());
    channel.receiver->Receive(app::PackNames(names));
  }

  // The members are set up in declaration order: the services before the program, and `main`
  // refers into the program.
  app::Services services = Services({"/arg.wav"});
  app::Program program{services};
  app::TOggEncodeF& main = program.Main();
};

TEST_F(FirstWindow, HandedNamesFollowTheListAsArgumentsDoAndLineBreaksAreRefused) {
  Hand({"/x.wav", "/bad\nname.wav", "/y.wav"});
  // Handed names go after the saved entry and the argument, just as arguments do; the name with a
  // line break is left out.
  EXPECT_EQ(Items(), (std::vector<std::string>{"/saved.wav", "/arg.wav", "/x.wav", "/y.wav"}));
  EXPECT_TRUE(app.messages.empty()) << "no box inside the channel's handler";
  // The refusal box is posted and appears only when the message loop runs, never inside the
  // channel's handler.
  app.ProcessMessages();
  ASSERT_EQ(app.messages.size(), 1u);
  // The line break is shown as the marker [改行] in the name.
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

TEST_F(FirstWindow, RefusedHandedNamesAreReportedTogetherByAPostedBoxAndBoxesNeverNest) {
  // 5000 refused names pile up without a box; the first box lists five of them and counts the
  // remaining 4995.
  for (int i = 0; i < 5000; ++i) Hand({"/bad" + std::to_string(i) + "\nx.wav"});
  EXPECT_TRUE(app.messages.empty()) << "no box inside the channel's handler";
  // While a box is open its loop takes further messages: their refusals
  // wait for the next box.
  int depth = 0, deepest = 0, boxes = 0;
  // While each of the first two boxes is open, 100 more refusals arrive and the loop runs inside
  // the box; `depth` would exceed one if a box opened inside another.
  app.onMessage = [&](const std::string&) {
    deepest = std::max(deepest, ++depth);
    if (boxes++ < 2) {
      for (int i = 0; i < 100; ++i) Hand({"/later" + std::to_string(boxes) + "-" + std::to_string(i) + "\ny.wav"});
      app.ProcessMessages();
    }
    --depth;
  };
  app.ProcessMessages();
  app.onMessage = nullptr;
  EXPECT_EQ(deepest, 1);
  const std::string refused = app::kLineBreakRefused;
  // Each batch of refusals that came while a box was open gets one box of its own afterwards, with
  // five names listed and the rest counted.
  EXPECT_EQ(app.messages,
            (std::vector<std::string>{
                refused + "\n/bad0[改行]x.wav\n/bad1[改行]x.wav\n/bad2[改行]x.wav\n/bad3[改行]x.wav\n/bad4[改行]x.wav"
                          "\nほか 4995 個",
                refused + "\n/later1-0[改行]y.wav\n/later1-1[改行]y.wav\n/later1-2[改行]y.wav\n/later1-3[改行]y.wav"
                          "\n/later1-4[改行]y.wav\nほか 95 個",
                refused + "\n/later2-0[改行]y.wav\n/later2-1[改行]y.wav\n/later2-2[改行]y.wav\n/later2-3[改行]y.wav"
                          "\n/later2-4[改行]y.wav\nほか 95 個"}));
  EXPECT_EQ(Items(), (std::vector<std::string>{"/saved.wav", "/arg.wav"}));
  // Reported once: nothing is left for another box.
  app.ProcessMessages();
  EXPECT_EQ(app.messages.size(), 3u);
}

TEST_F(FirstWindow, AClosedWindowTakesNothingMoreButARefusedCloseStillDoes) {
  // Makes the save fail, so the close handler refuses the first close.
  store.refuse = true;
  form().Close();  // the save fails: the close is refused once
  EXPECT_FALSE(form().Closed());
  // A refused close leaves the window taking names, since a later save will still keep them.
  EXPECT_TRUE(main.Accepting());
  form().Close();
  EXPECT_TRUE(form().Closed());
  EXPECT_FALSE(main.Accepting()) << "names after the last save would be lost";
}

TEST_F(FirstWindow, ACloseTakesWhatSendersWereToldIsTakenBeforeItSaves) {
  // A sender confirmed the window's answer; its confirmation still waits in the channel.
  channel.onSettle = [&] { channel.receiver->Receive(app::PackNames({"/confirmed.wav"})); };
  form().Close();
  EXPECT_TRUE(form().Closed());
  // The close settles the channel exactly once before saving.
  EXPECT_EQ(std::count(channel.calls.begin(), channel.calls.end(), "settle"), 1);
  const settings::Profile saved(store.content.value_or(""));
  // The saved entry, the argument and the confirmed name make three, with the confirmed one last.
  ASSERT_EQ(saved.ReadInteger("List", "Count", -1), 3);
  EXPECT_EQ(saved.ReadString("List", "2", ""), "/confirmed.wav");
}

TEST_F(FirstWindow, NamesHandedOverWhileTheOptionsAreOpenSurviveACancel) {
  // The names survive whether the options dialog ends with Cancel or OK; the second round also
  // sees the first round's name, so only the current one is counted.
  for (const int result : {ui::mrCancel, ui::mrOk}) {
    auto& options = app.FormNamed("EncodeOptionF");
    const std::string name = result == ui::mrOk ? "/ok.wav" : "/cancel.wav";
    // The name is handed over while the dialog is open, as it would be from inside its modal loop.
    options.onShowModal = [&](headless::HeadlessForm&) {
      Hand({name});
      return result;
    };
    form().Click("btnOption");
    const auto items = Items();
    // The name appears once and last, so it was neither lost by the dialog's result nor added
    // twice.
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
  // Hands b.wav over once, on the first pump that finds the run going.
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
  // Both entries are encoded and taken off the list, and the saved list is empty as well.
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(settings::Profile(store.content.value_or("")).ReadInteger("List", "Count", -1), 0);
}

}  // namespace
