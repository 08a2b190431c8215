// The main window on the headless front end, with real processes of the
// stand-in encoder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/main_form_fixture.h"

namespace {

using headless::HeadlessApp;
using headless::HeadlessForm;

using testdoubles::MemoryStore;
using testdoubles::NoFolders;
using testdoubles::RecordingVerb;
using testsupport::ChildProcesses;
using testsupport::Exists;
using testsupport::MainForm;
using testsupport::ReadFile;

// Three entries run one after another: one name with a space and one with non-ASCII characters.
// The test checks each encoder's command line, that no two encoders overlap in time, and the
// counter the window shows while they run.
TEST_F(MainForm, ThreeEntriesRunStrictlyOneAfterAnother) {
  // Each encoder lasts 150 ms, long enough for several pumps to see every count before the next
  // file begins.
  setenv("BRIMVALE_TEST_SLEEP_MS", "150", 1);
  Fill({Src("a.wav"), Src("b c.mp3"), Src("日本語.wav")});
  std::vector<std::string> shown;
  bool progressView = false;
  // The pump runs while the run waits. It keeps each distinct "now/total" text once, so repeated
  // pumps on one file add nothing, and it takes a fresh look at the layout every time.
  app.onPump = [&] {
    const std::string s = ctl("lblNowCount").Text() + "/" + ctl("lblTotalCount").Text();
    if (shown.empty() || shown.back() != s) shown.push_back(s);
    // Overwritten at every pump, so it holds the layout seen by the last pump of the run. The
    // expected panel is one pixel taller than the client area it fills.
    progressView = main.form().ClientWidth() == 301 && main.form().ClientHeight() == 60 &&
                   ctl("pnlProgress").Visible() && ctl("pnlProgress").Bounds() == ui::Rect{0, 0, 301, 61};
  };
  // The click returns only after the run has finished, so every check below reads the finished
  // state.
  form().Click("btnStartEncode");

  // One record per encoder started, in start order, with its arguments and start and end times. An
  // end of -1 marks an encoder that was terminated.
  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  const std::vector<std::string> names = {"a", "b c", "日本語"};
  const std::vector<std::string> exts = {".wav", ".mp3", ".wav"};
  for (size_t i = 0; i < 3; ++i) {
    // The expected command line is the encoder, the bit-rate flag and value, the source, and an
    // output beside the source named after its stem. For example, "b c.mp3" gives "b c.ogg".
    const std::vector<std::string> expected = {TEST_ENCODER, "-b", "128", Src(names[i] + exts[i]),
                                               "--output=" + Src(names[i] + ".ogg")};
    EXPECT_EQ(testsupport::AsFinalOutput(records[i].args, Src(names[i] + ".ogg")), expected);
    ASSERT_GE(records[i].end, records[i].start);
    if (i > 0) {
      // Each encoder ends no later than the next one starts, which shows that the files ran
      // strictly in sequence.
      EXPECT_LE(records[i - 1].end, records[i].start) << "two encoders ran at once";
    }
    EXPECT_TRUE(Exists(Src(names[i] + ".ogg")));
  }
  // Each count appears exactly once and in order, and the total stays 3 throughout.
  EXPECT_EQ(shown, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
  EXPECT_TRUE(progressView);
  // Encoded entries leave the list, and the window returns to its normal size with the Progress
  // panel hidden.
  EXPECT_EQ(list().Count(), 0);
  EXPECT_EQ(main.form().ClientWidth(), 489);
  EXPECT_EQ(main.form().ClientHeight(), 225);
  EXPECT_FALSE(ctl("pnlProgress").Visible());
  // The end of the run saved the now-empty list.
  EXPECT_EQ(Saved().ReadInteger("List", "Count", -1), 0);
  EXPECT_TRUE(app.messages.empty());
  // An empty result means no encoder process outlives the run.
  EXPECT_EQ(ChildProcesses(), "");
}

// Stop is clicked while the second encoder is writing. Every entry stays, even the first, which
// had finished, and the half-written output goes.
TEST_F(MainForm, StopDuringTheSecondFileKeepsEveryEntryAndDeletesThePartialOutput) {
  // The first encoder ends at once; the ones after it run until they are stopped.
  setenv("BRIMVALE_TEST_SLEEP_MS", "0", 1);
  Fill({Src("a.wav"), Src("b.wav"), Src("c.wav")});
  int stopClicks = 0;
  app.onPump = [&] {
    // Set while the first file is shown, so it applies only to the encoders started after the
    // first one.
    if (ctl("lblNowCount").Text() == "1") setenv("BRIMVALE_TEST_SLEEP_MS", "20000", 1);
    // Acts once, and only while the second file is shown.
    if (ctl("lblNowCount").Text() != "2" || stopClicks) return;
    // Poll again at once until the second encoder has begun its output.
    const auto records = Records();
    // Posting an empty task makes the pump run again soon. The stop waits until the second
    // encoder's output file exists, so the deletion of a partial output is really exercised.
    if (records.size() < 2 || !Exists(testsupport::OutputArg(records[1].args))) return app.Post([] {});
    ++stopClicks;
    form().Click("btnStopEncode");
  };
  form().Click("btnStartEncode");

  EXPECT_EQ(stopClicks, 1);
  const auto records = Records();
  // Only two encoders ever started, so a stop also keeps the third file from beginning.
  ASSERT_EQ(records.size(), 2u) << "no file follows a stop";
  EXPECT_GE(records[0].end, 0);
  EXPECT_EQ(records[1].end, -1) << "the second encoder was terminated";
  EXPECT_EQ(Items(), (std::vector<std::string>{Src("a.wav"), Src("b.wav"), Src("c.wav")}));
  EXPECT_TRUE(Exists(Src("a.ogg")));
  EXPECT_FALSE(Exists(Src("b.ogg"))) << "a stopped encoder's output is deleted";
  // No temporary output is left behind in the test folder.
  EXPECT_EQ(testsupport::TempOutputsIn(dir), std::vector<std::string>{});
  EXPECT_EQ(main.form().ClientWidth(), 489);
  EXPECT_FALSE(ctl("pnlProgress").Visible());
  // The stop saved all three entries.
  EXPECT_EQ(Saved().ReadInteger("List", "Count", -1), 3);
  EXPECT_EQ(ChildProcesses(), "");
  EXPECT_TRUE(app.messages.empty());
}

// The encoder path is broken partway through a run. The error is shown, every entry stays in the
// list, and nothing is saved.
TEST_F(MainForm, StartFailureShowsTheMessageKeepsTheListAndSavesNothing) {
  Fill({Src("a.wav"), Src("b.wav"), Src("c.wav")});
  app.onPump = [&] {
    // The count shows 2 only once b's encoder is running, so the changed path reaches only c's
    // start. The path is read again for each file.
    if (ctl("lblNowCount").Text() == "2") ctl("edtOggPath").SetText(dir + "/missing-encoder");
  };
  form().Click("btnStartEncode");

  // The second line says which program was looked for, and where.
  EXPECT_EQ(app.messages, std::vector<std::string>{"Ogg Vorbis Encoderが実行できませんでした。\n「" + dir +
                                                   "/missing-encoder」を実行しようとしました。"});
  // Two files were encoded, yet all three entries remain: a failure to start keeps even the
  // finished ones.
  EXPECT_EQ(Records().size(), 2u);
  EXPECT_TRUE(Exists(Src("a.ogg")));
  EXPECT_TRUE(Exists(Src("b.ogg")));
  EXPECT_EQ(list().Count(), 3);
  EXPECT_EQ(main.form().ClientWidth(), 489);
  EXPECT_FALSE(ctl("pnlProgress").Visible());
  // A failed start writes nothing to the settings store.
  EXPECT_EQ(store.writes, 0);

  // A bare name was looked for in the folders of PATH.
  ctl("edtOggPath").SetText("brimvale-no-such-encoder");
  // The pump is cleared so the previous handler does not set the path again during this second
  // run.
  app.onPump = nullptr;
  form().Click("btnStartEncode");
  EXPECT_EQ(app.messages.back(),
            "Ogg Vorbis Encoderが実行できませんでした。\n「brimvale-no-such-encoder」をPATH のフォルダで探しました。");
}

// Entries that fail, are their own output, or produce nothing stay in the list, and one message
// reports them.
TEST_F(MainForm, FailedEntriesStayInTheListAndAreReported) {
  // As the expected list shows, entries whose names contain "bad" fail.
  setenv("BRIMVALE_TEST_FAIL_IF", "bad", 1);
  // Six entries: a success, a failure, a success, one that is its own output, a failure, and one
  // whose encoder writes nothing.
  Fill({Src("a.wav"), Src("bad1.wav"), Src("c.wav"), Src("self.ogg"), Src("bad2.wav"), Src("silent.wav")});
  app.onPump = [&] {
    // The encoder started after the fifth entry ends with code 0 but writes nothing.
    if (ctl("lblNowCount").Text() == "5") setenv("BRIMVALE_TEST_NO_OUTPUT", "1", 1);
  };
  form().Click("btnStartEncode");
  // Removed after the run, since the pump set it and it would otherwise stay set for later
  // encoders in this process.
  unsetenv("BRIMVALE_TEST_NO_OUTPUT");

  // Five records for six entries: self.ogg is never handed to an encoder.
  EXPECT_EQ(Records().size(), 5u) << "an entry that is its own output is not encoded";
  EXPECT_EQ(Items(), (std::vector<std::string>{Src("bad1.wav"), Src("self.ogg"), Src("bad2.wav"), Src("silent.wav")}));
  ASSERT_EQ(app.messages.size(), 1u);
  // The single message contains the count of four and names the first failed entry.
  EXPECT_NE(app.messages[0].find("4"), std::string::npos);
  EXPECT_NE(app.messages[0].find(Src("bad1.wav")), std::string::npos);
  // The four entries that stayed are the ones saved.
  EXPECT_EQ(Saved().ReadInteger("List", "Count", -1), 4);
}

// Entries dropped in and deleted while the first file runs change what the run does next.
TEST_F(MainForm, EntriesAddedAndRemovedDuringARunAreSeenByIt) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "100", 1);
  Fill({Src("a.wav"), Src("b.wav"), Src("c.wav")});
  bool edited = false;
  app.onPump = [&] {
    if (!edited && ctl("lblNowCount").Text() == "1") {
      edited = true;
      // A new entry is appended and c is deleted while a is still encoding, so the run goes on to
      // b and then d.
      form().Drop({Src("d.wav")});
      list().SetSelected(2, true);
      form().Click("btnDelList");
    }
  };
  form().Click("btnStartEncode");

  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  // Index 3 of the arguments is the source, after the encoder and the two bit-rate arguments.
  EXPECT_EQ(records[2].args[3], Src("d.wav"));
  // The total follows the list as edited: three after one was added and one removed.
  EXPECT_EQ(ctl("lblTotalCount").Text(), "3");
  EXPECT_EQ(list().Count(), 0);
}

// Entries dropped while the first file runs raise the total at once, before the next file begins.
TEST_F(MainForm, TheTotalFollowsEntriesAppendedDuringARun) {
  // The first file runs long enough for the window to look in more than once.
  setenv("BRIMVALE_TEST_SLEEP_MS", "100", 1);
  // a.wav runs 800 ms, so the pump can catch "1/2" before the drop and "1/4" after it while the
  // same file is still running.
  setenv("BRIMVALE_TEST_SLEEP_IF", "a.wav:800", 1);
  Fill({Src("a.wav"), Src("b.wav")});
  std::vector<std::string> shown;
  bool dropped = false;
  app.onPump = [&] {
    if (!dropped && ctl("lblNowCount").Text() == "1") {
      dropped = true;
      form().Drop({Src("c.wav"), Src("d.wav")});
    }
    const std::string s = ctl("lblNowCount").Text() + "/" + ctl("lblTotalCount").Text();
    if (shown.empty() || shown.back() != s) shown.push_back(s);
  };
  form().Click("btnStartEncode");

  // The drop changes only the total; the current number moves on only when the next file begins.
  EXPECT_EQ(shown, (std::vector<std::string>{"1/2", "1/4", "2/4", "3/4", "4/4"}));
  EXPECT_EQ(Records().size(), 4u);
}

// Clear during the first of three files: the running encoder finishes its
// file, no other starts, and the run ends as one that reached the list's end.
TEST_F(MainForm, ClearingTheListDuringARunLetsTheRunningFileFinishAndStartsNoOther) {
  // The first file lasts long enough for the clear to land while it runs.
  setenv("BRIMVALE_TEST_SLEEP_MS", "300", 1);
  Fill({Src("a.wav"), Src("b.wav"), Src("c.wav")});
  bool cleared = false;
  app.onPump = [&] {
    if (!cleared && ctl("lblNowCount").Text() == "1") {
      cleared = true;
      form().Click("btnClearList");
    }
  };
  form().Click("btnStartEncode");

  EXPECT_TRUE(cleared);
  const auto records = Records();
  // Only one encoder ever started, and it ended normally, so the clear did not terminate it.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_GE(records[0].end, records[0].start) << "the running encoder was not stopped";
  EXPECT_TRUE(Exists(Src("a.ogg")));
  EXPECT_FALSE(Exists(Src("b.ogg")));
  EXPECT_EQ(list().Count(), 0);
  // The run ended as one that reached the list's end: the list is empty, its count of 0 is saved,
  // and no message is shown.
  EXPECT_EQ(Saved().ReadInteger("List", "Count", -1), 0);
  EXPECT_TRUE(app.messages.empty());
  EXPECT_EQ(main.form().ClientWidth(), 489);
  EXPECT_FALSE(ctl("pnlProgress").Visible());
  EXPECT_EQ(ChildProcesses(), "");
}

// The Output folder as it stands when each file begins: one filled in during
// a run is made and takes the files that follow; one changed keeps the folder
// the run prepared; one emptied puts the rest beside their sources.
struct FolderEdit {
  // Used as the instance's test name and in failure output.
  const char* name;
  const char* atStart;  // below the test's folder; "" for none
  const char* during;
  std::vector<std::string> outputs;  // of a.wav, b.wav, c.wav
  // Checked only when non-empty; a folder that must not exist after the run.
  const char* notMade;               // a folder that must not appear, or ""
};

// Lets googletest print a case by its name instead of as raw bytes.
void PrintTo(const FolderEdit& e, std::ostream* os) { *os << e.name; }

// The same fixture as the other tests, given one FolderEdit per instance.
class OutputFolderDuringARun : public MainForm, public testing::WithParamInterface<FolderEdit> {};

TEST_P(OutputFolderDuringARun, AppliesToTheFilesThatBeginAfterIt) {
  const FolderEdit& c = GetParam();
  setenv("BRIMVALE_TEST_SLEEP_MS", "100", 1);
  // Maps an empty text to an empty Output field, and anything else to a path under the test
  // folder.
  auto folder = [&](const std::string& f) { return f.empty() ? std::string() : dir + "/" + f; };
  ctl("edtOutputDir").SetText(folder(c.atStart));
  Fill({Src("a.wav"), Src("b.wav"), Src("c.wav")});
  bool edited = false;
  app.onPump = [&] {
    if (!edited && ctl("lblNowCount").Text() == "1") {
      edited = true;
      // The edit lands while a.wav is encoding, so a.wav keeps the folder the run began with.
      ctl("edtOutputDir").SetText(folder(c.during));
    }
  };
  form().Click("btnStartEncode");

  ASSERT_TRUE(edited);
  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Each expected output is relative to the test folder and must be both the output argument and
    // a file that exists.
    const std::string output = Src(c.outputs[i]);
    EXPECT_EQ(testsupport::AsFinalOutput(records[i].args, output).back(), "--output=" + output) << i;
    EXPECT_TRUE(Exists(output)) << output;
  }
  if (*c.notMade) {
    EXPECT_FALSE(Exists(folder(c.notMade)));
  }
  EXPECT_EQ(list().Count(), 0);
  EXPECT_TRUE(app.messages.empty());
}

// FilledIn creates the two-level folder out/new mid-run for b and c. Changed keeps every file in
// first, and second is never made. Emptied puts b and c beside their sources. The last argument
// names each instance.
INSTANTIATE_TEST_SUITE_P(
    Edits, OutputFolderDuringARun,
    testing::Values(FolderEdit{"FilledIn", "", "out/new/", {"a.ogg", "out/new/b.ogg", "out/new/c.ogg"}, ""},
                    FolderEdit{"Changed", "first", "second", {"first/a.ogg", "first/b.ogg", "first/c.ogg"}, "second"},
                    FolderEdit{"Emptied", "first", "", {"first/a.ogg", "b.ogg", "c.ogg"}, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A close request during a run stops the run, deletes the stopped output, and keeps the window
// open with both entries.
TEST_F(MainForm, CloseRequestDuringARunStopsItAndKeepsTheWindowOpen) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "20000", 1);
  Fill({Src("a.wav"), Src("b.wav")});
  bool asked = false;
  app.onPump = [&] {
    if (asked) return;
    // Keeps re-posting until the first encoder has started, so the close lands on a running
    // encoder.
    if (Records().size() < 1) return app.Post([] {});
    asked = true;
    main.form().Close();
  };
  form().Click("btnStartEncode");

  EXPECT_FALSE(form().Closed());
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(list().Count(), 2);
  EXPECT_FALSE(ctl("pnlProgress").Visible());
  // Two writes: one by the close request and one by the end of the run.
  EXPECT_EQ(store.writes, 2) << "saved by the close request and by the end of the run";
  // a.wav's encoder was stopped, so its output was deleted.
  EXPECT_FALSE(Exists(Src("a.ogg")));
  // With no run going, the same request now closes the window.
  main.form().Close();
  EXPECT_TRUE(form().Closed());
}

// Further Start clicks and menu item K4 during a run are ignored: one run, two files in sequence,
// one save.
TEST_F(MainForm, StartDuringARunDoesNothing) {
  setenv("BRIMVALE_TEST_SLEEP_MS", "100", 1);
  Fill({Src("a.wav"), Src("b.wav")});
  int clicks = 0;
  app.onPump = [&] {
    // Three pumps each try Start twice more while the first run is going.
    if (clicks < 3) {
      ++clicks;
      form().Click("btnStartEncode");
      form().Menu("K4");
    }
  };
  form().Click("btnStartEncode");
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_LE(records[0].end, records[1].start);
  EXPECT_EQ(store.writes, 1);
}

// With no entries, Start still makes the nested Output folder, saves once, and passes the window
// through the Progress view.
TEST_F(MainForm, EmptyListStillCreatesTheOutputFolderAndSaves) {
  ctl("edtOutputDir").SetText(dir + "/out/sub/");
  form().Click("btnStartEncode");
  EXPECT_TRUE(Exists(dir + "/out/sub"));
  EXPECT_EQ(Records().size(), 0u);
  EXPECT_EQ(store.writes, 1);
  EXPECT_EQ(main.form().ClientWidth(), 489);
  // The window passed through the Progress view and back.
  EXPECT_EQ(form().States().size(), 4u);
}

// An entry beginning with a dash, and a folder with a dot in its name, reach the encoder
// correctly.
TEST_F(MainForm, OutputFolderAndLeadingDashReachTheEncoder) {
  // Working from the test folder makes the relative "-dash.wav" name that folder's file.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ctl("edtOutputDir").SetText(dir + "/out/");
  // Index 0 together with raw mode yields "-r" and no bit-rate arguments, as the expected command
  // line shows.
  options.SetBitRateIndex(0);
  options.SetRawMode(true);
  Fill({"-dash.wav", Src("x.y/track")});
  form().Click("btnStartEncode");
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(testsupport::AsFinalOutput(records[0].args, dir + "/out/-dash.ogg"),
            (std::vector<std::string>{TEST_ENCODER, "-r", "./-dash.wav", "--output=" + dir + "/out/-dash.ogg"}));
  // "x.y/track" has no extension of its own; the dot in its folder name is not taken as one, so
  // the output is track.ogg.
  EXPECT_EQ(testsupport::AsFinalOutput(records[1].args, dir + "/out/track.ogg").back(),
            "--output=" + dir + "/out/track.ogg");
  EXPECT_TRUE(Exists(dir + "/out/-dash.ogg"));
}

// An encoder path named ogglame brings up a yes/no warning at Start. No leaves everything
// untouched; Yes goes on and then fails to start the missing file.
TEST_F(MainForm, OldEncoderWarning) {
  ctl("edtOggPath").SetText(dir + "/ogglame");
  Fill({Src("a.wav")});
  // Answers are given to message boxes in queue order.
  app.messageBoxAnswers = {ui::IDNO};
  form().Click("btnStartEncode");
  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_EQ(app.messageBoxes[0].caption, "警告");
  EXPECT_EQ(app.messageBoxes[0].flags, 0x14u);
  EXPECT_EQ(app.messageBoxes[0].text,
            "Ogg Vorbisエンコーダのバージョンが古いため\n正常にエンコード出来ない可能性があります。\n続けますか？");
  EXPECT_EQ(store.writes, 0);
  EXPECT_TRUE(form().States().empty()) << "No leaves the window as it was";
  EXPECT_EQ(list().Count(), 1);

  app.messageBoxAnswers = {ui::IDYES};
  form().Click("btnStartEncode");
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messages[0].substr(0, app.messages[0].find('\n')), "Ogg Vorbis Encoderが実行できませんでした。");
}

// Delete with nothing selected removes nothing. K2 removes exactly the selection, and K3 empties
// the list.
TEST_F(MainForm, DeleteRemovesExactlyTheSelection) {
  Fill({"1", "2", "3", "4", "5", "6"});
  form().Click("btnDelList");
  EXPECT_EQ(list().Count(), 6);
  for (int i : {1, 2, 4}) list().SetSelected(i, true);
  form().Menu("K2");
  EXPECT_EQ(Items(), (std::vector<std::string>{"1", "4", "6"}));
  form().Menu("K3");
  EXPECT_EQ(list().Count(), 0);
}

// Play with no entries reports the index error. Otherwise it opens the list's current entry, not
// the selected one.
TEST_F(MainForm, PlayOpensTheCurrentEntryOrReportsTheIndexError) {
  form().Click("btnPlaySound");
  EXPECT_EQ(app.errors, std::vector<std::string>{"ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています."});
  EXPECT_TRUE(app.opened.empty());
  Fill({"a.wav", "b.wav", "c.wav"});
  list().SetSelected(2, true);
  // The click opens the current entry, a.wav, even though the third entry is selected.
  form().Click("lstSrcFile");
  // Moving the current index to 1 makes K5 open b.wav.
  list().SetItemIndex(1);
  form().Menu("K5");
  EXPECT_EQ(app.opened, (std::vector<std::string>{"a.wav", "b.wav"}));
  EXPECT_TRUE(app.messages.empty());
  // A type the desktop has no program for is said so.
  app.openSucceeds = false;
  form().Click("btnPlaySound");
  EXPECT_EQ(app.messages, std::vector<std::string>{"このファイルを開くプログラムがありません。\nb.wav"});
}

// On Linux the switch names the file manager, and the encoder's console (it
// has none) is not offered; a relative Output folder is taken from the folder
// the program was started in, and shown so.
TEST_F(MainForm, TheLinuxSwitchesAndARelativeOutputFolder) {
  // The switch text names the file manager, and the encoder-console option is hidden.
  EXPECT_EQ(options.form().Get<ui::Control>("chkShellExt").Text(), "ファイルマネージャの右クリックに追加");
  EXPECT_FALSE(options.form().Get<ui::Control>("chkHideConsole").Visible());

  ASSERT_EQ(chdir(dir.c_str()), 0);
  ctl("edtOutputDir").SetText("rel/out");
  Fill({Src("a.wav")});
  form().Click("btnStartEncode");
  // After the run the relative folder shows as absolute, resolved against the working folder.
  EXPECT_EQ(ctl("edtOutputDir").Text(), dir + "/rel/out");
  EXPECT_TRUE(Exists(dir + "/rel/out/a.ogg"));
}

// The Add dialog, the K1 menu item and drops all append in order. Duplicates and folder names are
// kept as given.
TEST_F(MainForm, AddAndDropAppendInOrder) {
  // The first answer cancels the Add button's dialog; the second serves K1 with three files, one
  // of them repeated.
  app.openFileAnswers.push_back({false, {}});
  app.openFileAnswers.push_back({true, {"/m/a.wav", "/m/b.wav", "/m/a.wav"}});
  Fill({"/m/a.wav"});
  form().Click("btnAddList");
  form().Menu("K1");
  ASSERT_EQ(app.openFileRequests.size(), 2u);
  EXPECT_TRUE(app.openFileRequests[0].multiSelect);
  EXPECT_EQ(app.openFileRequests[0].filter,
            "WAV・MP3ファイル (*.wav;*.mp3)|*.wav;*.mp3|WAVファイル (*.wav)|*.wav|"
            "MP3ファイル (*.mp3)|*.mp3|すべてのファイル (*.*)|*.*|"
            "音声ファイル (*.wav;*.mp3;*.flac;*.aif;*.aiff)|*.wav;*.mp3;*.flac;*.aif;*.aiff");
  form().Drop({"/m/folder", "/m/c.wav"});
  EXPECT_EQ(Items(),
            (std::vector<std::string>{"/m/a.wav", "/m/a.wav", "/m/b.wav", "/m/a.wav", "/m/folder", "/m/c.wav"}));
  // A drop is released exactly once.
  EXPECT_EQ(form().dropFinishCount, 1);
}

// When the list refuses an insert, the drop stops at that entry with one error and is still
// released.
TEST_F(MainForm, AFullListStopsTheDropButReleasesIt) {
  app.listCapacity = 2;
  form().Drop({"a", "b", "c", "d"});
  EXPECT_EQ(Items(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(app.errors, std::vector<std::string>{"行を挿入できません."});
  EXPECT_EQ(form().dropFinishCount, 1);
}

// The encoder and folder dialogs change their fields only when confirmed, and browsing for ogglame
// shows no warning.
TEST_F(MainForm, EncoderDialogReplacesThePathOnlyWhenConfirmed) {
  ctl("edtOggPath").SetText("");
  app.openFileAnswers.push_back({false, {}});
  form().Click("btnBrowseOgg");
  EXPECT_EQ(ctl("edtOggPath").Text(), "");
  app.openFileAnswers.push_back({true, {"/opt/ogglame.exe"}});
  form().Click("btnBrowseOgg");
  EXPECT_EQ(ctl("edtOggPath").Text(), "/opt/ogglame.exe");
  EXPECT_FALSE(app.openFileRequests[0].multiSelect);
  EXPECT_EQ(app.openFileRequests[0].defaultExt, "exe");
  EXPECT_TRUE(app.messageBoxes.empty()) << "the warning comes only with Start";

  // A folder dialog answer of nullopt means cancelled, so the field keeps "/keep".
  browser.answer = std::nullopt;
  ctl("edtOutputDir").SetText("/keep");
  form().Click("btnBrowseOutputDir");
  EXPECT_EQ(ctl("edtOutputDir").Text(), "/keep");
  browser.answer = "/chosen";
  form().Click("btnBrowseOutputDir");
  EXPECT_EQ(ctl("edtOutputDir").Text(), "/chosen");
  ASSERT_EQ(browser.requests.size(), 2u);
  // The main window's folder dialog keeps every property at its default.
  EXPECT_EQ(browser.requests[0].flags, 0x0001u);
  EXPECT_EQ(browser.requests[0].rootDir, "");
  EXPECT_EQ(browser.requests[0].title, "");
}

// The "@" marker shows where a path was converted into message text: first in a save error, then
// in a run's failure report.
TEST_F(MainForm, PathsInMessagesAreConvertedToTheMessagesText) {
  app.toUtf8Marker = "@";
  store.refuse = true;
  EXPECT_THROW(
      try { main.SaveSettings(); } catch (const base::Error& e) {
        EXPECT_STREQ(e.what(), "@/cfg/brimvale.ini に書き込めません");
        throw;
      },
      base::Error);
  // With BRIMVALE_TEST_EXIT set, the run fails, and the report lists the source after a line
  // break, converted as well.
  setenv("BRIMVALE_TEST_EXIT", "1", 1);
  Fill({Src("a.wav")});
  store.refuse = false;
  form().Click("btnStartEncode");
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_NE(app.messages[0].find("\n@" + Src("a.wav")), std::string::npos) << app.messages[0];
}

// A close that cannot save is refused once so the error is seen. The second close goes through,
// and the error is reported again.
TEST_F(MainForm, CloseWithUnwritableSettingsIsRefusedOnce) {
  store.refuse = true;
  form().Click("btnExit");
  EXPECT_FALSE(form().Closed());
  EXPECT_EQ(app.errors, std::vector<std::string>{"/cfg/brimvale.ini に書き込めません."});
  main.form().Close();
  EXPECT_TRUE(form().Closed());
  EXPECT_EQ(app.errors.size(), 2u);
}

// The Options dialog saves around its showing. Cancel restores the bit rate, and OK saves again
// after applying ShellExt.
TEST_F(MainForm, OptionsDialogSavesAroundItAndCancelRestores) {
  auto& dialog = static_cast<HeadlessForm&>(options.form());
  options.SetBitRateIndex(2);
  // onShowModal stands in for the user: it changes the index and presses Cancel.
  dialog.onShowModal = [&](HeadlessForm& f) {
    options.SetBitRateIndex(3);
    f.Click("btnCancel");
    return ui::mrNone;
  };
  form().Click("btnOption");
  EXPECT_EQ(options.BitRateIndex(), 2);
  // Cancel brings one save.
  EXPECT_EQ(store.writes, 1);

  dialog.onShowModal = [&](HeadlessForm& f) {
    options.SetShellExt(true);
    f.Click("btnOk");
    return ui::mrNone;
  };
  form().Click("btnOption");
  // OK brings two more saves. The verb calls follow ShellExt: off at the first two, on after OK
  // set it.
  EXPECT_EQ(store.writes, 3);
  EXPECT_EQ(verb.calls, (std::vector<std::string>{"unregister", "unregister", "register"}));
  EXPECT_EQ(Saved().ReadInteger("Option", "ShellExt", 0), 1);
}

// The About box's headings and links: a link opens only when released inside it, and once visited
// it stays navy.
TEST_F(MainForm, AboutBoxShowsItsHeadingsAndLinks) {
  auto& box = static_cast<HeadlessForm&>(about.form());
  auto& heading = box.Get<ui::ExLabelControl>("ExLabel1").Label();
  EXPECT_EQ(heading.caption, "Brimvale");
  EXPECT_TRUE(heading.Font3D());
  EXPECT_EQ(heading.BackFont(), port::clWhite);
  EXPECT_EQ(heading.alignment, widgets::taCenter);
  EXPECT_EQ(box.Get<ui::ExLabelControl>("ExLabel2").Label().caption, "Version 1.01");
  auto& link = box.Get<ui::UrlLabelControl>("ProUrlLabel1").Link();
  EXPECT_EQ(link.Color(), port::clBlue);

  int showings = 0;
  box.onShowModal = [&](HeadlessForm& f) {
    ++showings;
    link.MouseDown();
    // A release at (500, 5) is outside the link, so nothing opens; the release at (3, 3) opens the
    // first address.
    link.MouseUp(500, 5);  // released outside: nothing opens
    link.MouseDown();
    link.MouseUp(3, 3);
    // The image opens the second address.
    f.Get<ui::UrlImageControl>("ProUrlImage1").Image().Click();
    f.Click("Button1");
    return ui::mrNone;
  };
  form().Click("btnAbout");
  EXPECT_EQ(app.openedUrls, (std::vector<std::string>{"mailto:info@example.org", "https://brimvale.example.org/"}));
  EXPECT_FALSE(box.Visible());
  box.onShowModal = [&](HeadlessForm&) {
    ++showings;
    // Closing by the close box also counts as a showing.
    return ui::mrCancel;  // the close box
  };
  form().Click("btnAbout");
  EXPECT_EQ(showings, 2);
  EXPECT_EQ(link.Color(), port::clNavy) << "the link stays visited";
}

// At start-up, saved entries come first and then the arguments, made absolute. The defaults are in
// place and nothing is saved.
TEST(MainFormStartup, SavedEntriesComeFirstThenTheArguments) {
  MemoryStore store;
  store.content = "[List]\nCount=2\n0=/m/saved.wav\n1=/m/arg.wav\n";
  testsupport::HeadlessProgram rig(&store, nullptr, {"/m/arg.wav", "-x"});
  HeadlessApp& app = rig.app;
  app::TOggEncodeF& main = rig.main;
  app::TEncodeOptionF& options = rig.options;
  app.Run(main.form());
  auto& list = main.form().Get<ui::ListBox>("lstSrcFile");
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Item(i));
  // A relative argument arrives made absolute against the folder the program started in.
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  // The argument that repeats a saved entry is kept twice, and "-x" is taken as a file name.
  EXPECT_EQ(items, (std::vector<std::string>{"/m/saved.wav", "/m/arg.wav", "/m/arg.wav", std::string(cwd) + "/-x"}));
  EXPECT_EQ(main.form().Get<ui::Control>("edtOggPath").Text(), "oggenc");
  EXPECT_EQ(options.BitRateIndex(), 1);
  EXPECT_TRUE(options.HideConsole());
  EXPECT_FALSE(options.ShellExt());
  EXPECT_EQ(store.writes, 0) << "nothing is saved at start-up";
}

// Settings written by one save and read by the next load.
TEST_F(MainForm, SettingsRoundTrips) {
  // One settings file and what loading it must give.
  struct Case {
    std::string file;
    std::vector<std::string> items;
    int bitRate;
    bool raw, hide;
  };
  // Count limits how many entries are read, a missing key reads as "", and a negative or
  // non-numeric count reads none. BitRate 7 gives -1, "0x3" reads as 3, RawMode is true for 2 and
  // -1, and an unreadable HideConsole keeps its default. Spaces and quotes around an entry are
  // dropped.
  const Case cases[] = {
      {"", {}, 1, false, true},
      {"[List]\nCount=2\n0=a\n1=b\n2=c\n3=d\n4=e\n", {"a", "b"}, 1, false, true},
      {"[List]\nCount=3\n0=a\n2=c\n", {"a", "", "c"}, 1, false, true},
      {"[List]\nCount=-1\n0=a\n", {}, 1, false, true},
      {"[List]\nCount=x\n0=a\n", {}, 1, false, true},
      {"[Option]\nBitRate=7\nRawMode=2\nHideConsole=zz\n", {}, -1, true, true},
      {"[Option]\nBitRate=0x3\nRawMode=-1\nHideConsole=0\n", {}, 3, true, false},
      {"[Option]\nRawMode=\n", {}, 1, false, true},
      {"[List]\nCount=1\n0=  \"C:\\a b.wav\"  \n", {"C:\\a b.wav"}, 1, false, true},
  };
  // Each case loads, saves and loads again; the second load must match the first, so a save writes
  // back what a load read.
  for (const Case& c : cases) {
    store.content = c.file;
    main.LoadSettings();
    EXPECT_EQ(Items(), c.items) << c.file;
    EXPECT_EQ(options.BitRateIndex(), c.bitRate) << c.file;
    EXPECT_EQ(options.RawMode(), c.raw) << c.file;
    EXPECT_EQ(options.HideConsole(), c.hide) << c.file;
    main.SaveSettings();
    const auto saved = Saved();
    EXPECT_EQ(saved.ReadInteger("Option", "BitRate", 99), c.bitRate) << c.file;
    EXPECT_EQ(saved.ReadInteger("List", "Count", 99), static_cast<int>(c.items.size())) << c.file;
    main.LoadSettings();
    EXPECT_EQ(Items(), c.items) << "reloaded " << c.file;
  }
  // Keys above Count and foreign sections stay in the file.
  store.content = "[List]\nCount=5\n0=a\n1=b\n2=c\n3=d\n4=e\n[Mine]\nk=v\n";
  // Trimming five entries to two leaves key "4" untouched in the file; only Count changes.
  main.LoadSettings();
  list().Delete(4);
  list().Delete(3);
  list().Delete(2);
  main.SaveSettings();
  EXPECT_EQ(Saved().ReadString("List", "4", ""), "e");
  EXPECT_EQ(Saved().ReadString("Mine", "k", ""), "v");
  EXPECT_EQ(Saved().ReadInteger("List", "Count", 0), 2);
}

// The quality without a bit rate and what a run does with an output that
// exists: read into their ranges, saved as chosen, and the quality on the
// encoder's command line when no bit rate is chosen.
TEST_F(MainForm, QualityAndIfExistsAreReadIntoRangeSavedAndPassedOn) {
  struct Case {
    const char* file;
    int quality;
    bool skip;
  };
  // Quality is clamped to -1..10, so 11 gives 10 and -5 gives -1. IfExists means skip only for 1;
  // 2 and "x" read as not skipping.
  for (const Case& c :
       {Case{"", -1, false}, Case{"[Option]\nQuality=6\nIfExists=1\n", 6, true},
        Case{"[Option]\nQuality=11\nIfExists=2\n", 10, false}, Case{"[Option]\nQuality=-5\nIfExists=x\n", -1, false},
        Case{"[Option]\nQuality=0\nIfExists=0\n", 0, false}}) {
    store.content = c.file;
    main.LoadSettings();
    EXPECT_EQ(options.Quality(), c.quality) << c.file;
    EXPECT_EQ(options.SkipExisting(), c.skip) << c.file;
    main.SaveSettings();
    EXPECT_EQ(Saved().ReadInteger("Option", "Quality", 99), c.quality) << c.file;
    EXPECT_EQ(Saved().ReadInteger("Option", "IfExists", 99), c.skip ? 1 : 0) << c.file;
  }
  // With bit-rate index 0, quality 6 is passed as "-q 6" right after the encoder.
  options.SetBitRateIndex(0);
  options.SetQuality(6);
  Fill({Src("a.wav")});
  form().Click("btnStartEncode");
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_GE(records[0].args.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(records[0].args.begin() + 1, records[0].args.begin() + 3),
            (std::vector<std::string>{"-q", "6"}));
}

// A list Count beyond 100,000 reads the first 100,000 entries and says so;
// a count too large for 32 bits as well, rather than reading as no entries.
TEST_F(MainForm, AHugeCountIsBounded) {
  // The maximum 32-bit value, a value above 32 bits, a plus sign, leading zeros, and a 23-digit
  // number are all bounded to 100,000 entries.
  for (const std::string count :
       {"2147483647", "99999999999", "+99999999999", "000099999999999", "99999999999999999999999"}) {
    SCOPED_TRACE(count);
    store.content = "[List]\nCount=" + count + "\n0=a\n";
    // Cleared for each count, so exactly one message is expected per load.
    app.messages.clear();
    main.LoadSettings();
    EXPECT_EQ(list().Count(), 100000);
    // Only key 0 exists, so the first entry is "a".
    EXPECT_EQ(list().Item(0), "a");
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_NE(app.messages[0].find("100000 個だけ"), std::string::npos) << app.messages[0];
  }
}

// While a run goes, focus and the default button move to Stop, everything outside the Progress
// view is disabled, and afterwards the keyboard returns to where it was.
TEST_F(MainForm, DuringARunTheKeyboardReachesStopOnly) {
  // Enter on a focused クリア during a run would empty the list and lose the
  // files not yet encoded.
  setenv("BRIMVALE_TEST_SLEEP_MS", "20000", 1);
  Fill({Src("a.wav"), Src("b.wav"), Src("c.wav")});
  // Focus starts on the clear button, so the run must take it away.
  ctl("btnClearList").SetFocus();
  std::string focusInRun, defaultInRun, focusAfterTab;
  bool outsideDisabled = false, stopEnabled = false;
  app.onPump = [&] {
    // Acts once, after the first encoder has started.
    if (!focusInRun.empty() || Records().empty()) return;
    focusInRun = form().Focused();
    defaultInRun = form().DefaultButtonName();
    outsideDisabled = !ctl("btnClearList").Enabled() && !ctl("lstSrcFile").Enabled() &&
                      !ctl("btnStartEncode").Enabled() && !ctl("btnOption").Enabled();
    stopEnabled = ctl("btnStopEncode").Enabled();
    form().PressTab();
    focusAfterTab = form().Focused();
    // Enter on the focused Stop button ends the run after the first file.
    form().PressEnter();
  };
  form().Click("btnStartEncode");

  EXPECT_EQ(focusInRun, "btnStopEncode");
  EXPECT_EQ(defaultInRun, "btnStopEncode");
  EXPECT_EQ(focusAfterTab, "btnStopEncode") << "Tab stays on the Progress view";
  EXPECT_TRUE(outsideDisabled);
  EXPECT_TRUE(stopEnabled);
  EXPECT_EQ(Records().size(), 1u) << "Enter stopped the run";
  EXPECT_EQ(Items(), (std::vector<std::string>{Src("a.wav"), Src("b.wav"), Src("c.wav")}));
  // Afterwards the keyboard is where it was.
  EXPECT_EQ(form().Focused(), "btnClearList");
  EXPECT_EQ(form().DefaultButtonName(), "btnStartEncode");
  EXPECT_TRUE(ctl("btnClearList").Enabled());
  EXPECT_TRUE(ctl("lstSrcFile").Enabled());
  form().PressEnter();
  EXPECT_EQ(list().Count(), 0) << "Enter presses the focused button again";
}

// No two entries of one run write the same output, whether by extension, by folder, or through a
// linked folder. The later entry stays and is reported.
TEST_F(MainForm, TwoEntriesOfOneRunNeverWriteOneOutput) {
  ASSERT_EQ(mkdir(Src("d1").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Src("d2").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Src("out").c_str(), 0755), 0);
  // outlink reaches the same folder as out.
  ASSERT_EQ(symlink(Src("out").c_str(), Src("outlink").c_str()), 0);
  struct Case {
    std::vector<std::string> entries;
    std::string outputFolder;
    std::vector<std::string> left;  // the entries that stay in the list
  };
  // x, x.wav and x.mp3 all map to x.ogg. d1/a.wav and d2/a.wav meet in out. d2/c.wav and d1/c.mp3
  // meet in "out/", where the trailing slash names the same folder.
  const std::vector<Case> cases = {
      {{Src("x"), Src("x.wav"), Src("x.mp3")}, "", {Src("x.wav"), Src("x.mp3")}},
      {{Src("d1/a.wav"), Src("d2/a.wav")}, Src("out"), {Src("d2/a.wav")}},
      {{Src("d1/b.wav"), Src("d2/c.wav"), Src("d1/c.mp3")}, Src("out/"), {Src("d1/c.mp3")}},
  };
  for (const Case& c : cases) {
    // Removing the log empties Records for each case.
    unlink(log.c_str());
    Fill(c.entries);
    ctl("edtOutputDir").SetText(c.outputFolder);
    form().Click("btnStartEncode");
    EXPECT_EQ(Items(), c.left) << c.entries[0];
    // Only the entries that left the list were encoded.
    EXPECT_EQ(Records().size(), c.entries.size() - c.left.size()) << c.entries[0];
    ASSERT_EQ(app.messages.size(), 1u);
    // The one message names the first entry that stayed.
    EXPECT_NE(app.messages[0].find(c.left[0]), std::string::npos) << app.messages[0];
    app.messages.clear();
    list().Clear();
  }
  // The same output reached through a linked folder is still the same output.
  unlink(log.c_str());
  Fill({Src("d1/e.wav")});
  ctl("edtOutputDir").SetText(Src("out"));
  app.onPump = [&] {
    // The list has one entry only before the append, so the edit happens once, while d1/e.wav
    // encodes.
    if (ctl("lblNowCount").Text() == "1" && list().Count() == 1) {
      ctl("edtOutputDir").SetText(Src("outlink"));
      list().Append(Src("d2/e.wav"));
    }
  };
  form().Click("btnStartEncode");
  // d2/e.wav would reach out/e.ogg through the link, so it stays in the list unencoded.
  EXPECT_EQ(Items(), std::vector<std::string>{Src("d2/e.wav")});
  EXPECT_EQ(Records().size(), 1u);
}

// A name with a line break or carriage return is refused at a drop, at Add, at the encoder dialog
// and among the arguments. The message shows the break as a marker.
TEST_F(MainForm, NamesWithLineBreaksAreRefusedAtEveryIntake) {
  const std::string bad = Src("two\nlines.wav"), bad2 = Src("cr\rname.wav");
  form().Drop({Src("a.wav"), bad, Src("b.wav")});
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messages[0], std::string(app::kLineBreakRefused) + "\n" + Src("two[改行]lines.wav"));
  // A drop with a refused name is still released once.
  EXPECT_EQ(form().dropFinishCount, 1);

  app.openFileAnswers.push_back({true, {bad2, Src("c.wav")}});
  form().Click("btnAddList");
  ASSERT_EQ(app.messages.size(), 2u);
  EXPECT_NE(app.messages[1].find(Src("cr[改行]name.wav")), std::string::npos);
  EXPECT_EQ(Items(), (std::vector<std::string>{Src("a.wav"), Src("b.wav"), Src("c.wav")}));

  // The Encoder path is saved as well.
  const std::string encoder = ctl("edtOggPath").Text();
  app.openFileAnswers.push_back({true, {Src("enc\nx")}});
  form().Click("btnBrowseOgg");
  // The refused encoder path leaves the field as it was and adds a message.
  EXPECT_EQ(ctl("edtOggPath").Text(), encoder);
  EXPECT_EQ(app.messages.size(), 3u);

  // Arguments too; what is saved reads back entry for entry.
  MemoryStore argStore;
  app::ServicePorts ports;
  ports.app = &app;
  ports.encoder = &proc;
  ports.fs = &fs;
  ports.settings = &argStore;
  ports.verb = &verb;
  ports.folders = &browser;
  rig.fakes.FillIn(ports);
  app::Services s(ports, encode::Traits::Posix());
  s.args = {"/m/a.wav", "/m/\n[x]", "/m/b.wav"};
  app::Program otherProgram(s);
  app::TOggEncodeF& other = otherProgram.Main();
  // After showing, saving and reloading, only the two entries without a break remain, and the last
  // message names the refused one.
  static_cast<HeadlessForm&>(other.form()).Show();
  other.SaveSettings();
  other.LoadSettings();
  auto& otherList = other.form().Get<ui::ListBox>("lstSrcFile");
  ASSERT_EQ(otherList.Count(), 2);
  EXPECT_EQ(otherList.Item(0), "/m/a.wav");
  EXPECT_EQ(otherList.Item(1), "/m/b.wav");
  EXPECT_NE(app.messages.back().find("/m/[改行][x]"), std::string::npos);
}

// A settings file that cannot be read is never written during the session, even once it reads
// again.
TEST_F(MainForm, ASettingsFileThatCannotBeReadIsNeverReplaced) {
  const std::string kept = "[List]\nCount=1\n0=/music/keep.wav\n";
  store.content = kept;
  store.unreadable = true;
  store.writes = 0;
  main.LoadSettings();
  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_NE(app.messageBoxes[0].text.find("/cfg/brimvale.ini を読み込めません"), std::string::npos);
  // The load fails with a message box, and the program runs on with defaults.
  EXPECT_EQ(list().Count(), 0) << "the program starts with the defaults";

  // Even once the file reads again, this session never saves over it.
  store.unreadable = false;
  list().Append("/music/new.wav");
  form().Click("btnOption");
  // The save that the Options button attempts is refused with an error instead of overwriting the
  // file.
  EXPECT_EQ(app.errors, std::vector<std::string>{"/cfg/brimvale.ini に書き込めません."});
  form().Close();
  // As with an unwritable file, the first close is refused and the second goes through.
  EXPECT_FALSE(form().Closed()) << "the first close is refused so the message is seen";
  form().Close();
  EXPECT_TRUE(form().Closed());
  EXPECT_EQ(store.writes, 0);
  // The file's original text is untouched.
  EXPECT_EQ(store.content, kept);
}

}  // namespace
