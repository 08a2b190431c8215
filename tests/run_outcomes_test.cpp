// What a run tells about each entry: its mark in the list and, for a failed
// one, its reason as the entry's tip; outputs that exist skipped when the user
// asks for that; every failure's reason in the message's details.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/encode_run.h"
#include "media/ogg.h"
#include "support/main_form_fixture.h"

namespace {

using testsupport::MainForm;
using testsupport::ReadFile;
using testsupport::WriteFile;
using ui::Mark;

class RunOutcomes : public MainForm {
 protected:
  ~RunOutcomes() override { unsetenv("BRIMVALE_TEST_SLEEP_IF"); }
  std::vector<Mark> Marks() {
    std::vector<Mark> m;
    for (int i = 0; i < list().Count(); ++i) m.push_back(list().MarkOf(i));
    return m;
  }
};

TEST_F(RunOutcomes, EachEntryShowsWhereTheRunGotWithIt) {
  setenv("BRIMVALE_TEST_FAIL_IF", "bad", 1);
  Fill({Src("a.wav"), Src("bad.wav"), Src("c.wav")});
  // What the list shows while the second entry's encoder runs.
  std::vector<Mark> during;
  app.onPump = [&] {
    if (during.empty() && ctl("lblNowCount").Text() == "2" && list().MarkOf(1) == Mark::Running) during = Marks();
  };
  form().Click("btnStartEncode");

  EXPECT_EQ(during, (std::vector<Mark>{Mark::Done, Mark::Running, Mark::None}));
  // What stays is the failed entry, with its mark and its reason as its tip.
  ASSERT_EQ(Items(), std::vector<std::string>{Src("bad.wav")});
  EXPECT_EQ(list().MarkOf(0), Mark::Failed);
  EXPECT_EQ(list().TipOf(0), "終了コード 1");
  // The message names the failure; its details hold every one with its reason.
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messageDetails[0], Src("bad.wav") + ": 終了コード 1");

  // Run again, it goes through: the mark and the tip go with the entry.
  unsetenv("BRIMVALE_TEST_FAIL_IF");
  form().Click("btnStartEncode");
  EXPECT_EQ(list().Count(), 0);
}

TEST_F(RunOutcomes, AfterStopTheEntriesDoneKeepTheirMarkAndTheStoppedOneHasNone) {
  setenv("BRIMVALE_TEST_SLEEP_IF", "b.wav:20000", 1);
  Fill({Src("a.wav"), Src("b.wav"), Src("c.wav")});
  bool stopped = false;
  app.onPump = [&] {
    if (stopped || list().MarkOf(1) != Mark::Running) return;
    stopped = true;
    form().Click("btnStopEncode");
  };
  form().Click("btnStartEncode");
  EXPECT_EQ(Marks(), (std::vector<Mark>{Mark::Done, Mark::None, Mark::None}));
  // Marks go with their entries when others are deleted, and never into the settings file.
  list().SetSelected(1, true);
  form().Click("btnDelList");
  EXPECT_EQ(Marks(), (std::vector<Mark>{Mark::Done, Mark::None}));
  EXPECT_EQ(store.content->find("Done"), std::string::npos);
  main.LoadSettings();
  EXPECT_EQ(Marks(), (std::vector<Mark>{Mark::None, Mark::None, Mark::None}));
}

TEST_F(RunOutcomes, EveryFailureIsInTheDetailsBeyondTheFiveNamed) {
  setenv("BRIMVALE_TEST_EXIT", "3", 1);
  std::vector<std::string> names;
  for (int i = 1; i <= 7; ++i) names.push_back(Src(std::to_string(i) + ".wav"));
  Fill(names);
  form().Click("btnStartEncode");
  unsetenv("BRIMVALE_TEST_EXIT");
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_NE(app.messages[0].find("ほか 2 個"), std::string::npos) << app.messages[0];
  std::string expected;
  for (const std::string& n : names) expected += (expected.empty() ? "" : "\n") + n + ": 終了コード 3";
  EXPECT_EQ(app.messageDetails[0], expected);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(list().TipOf(i), "終了コード 3") << i;
}

// An output that exists: kept byte for byte and the entry skipped (counted as
// done) when the user chose so; overwritten by default, as always.
TEST_F(RunOutcomes, AnOutputThatExistsIsSkippedOnlyWhenAsked) {
  for (const bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skip" : "overwrite");
    WriteFile(Src("old.ogg"), "an output made before\n");
    unlink(Src("new.ogg").c_str());
    unlink(log.c_str());
    app.messages.clear();
    options.SetSkipExisting(skip);
    Fill({Src("old.wav"), Src("new.wav")});
    std::vector<Mark> marks;
    app.onPump = [&] {
      if (list().Count() == 2) marks = Marks();
    };
    form().Click("btnStartEncode");

    EXPECT_EQ(list().Count(), 0) << "a skipped entry leaves the list as a done one does";
    const auto records = Records();
    if (skip) {
      EXPECT_EQ(ReadFile(Src("old.ogg")), "an output made before\n");
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].args[3], Src("new.wav"));
      EXPECT_EQ(marks[0], Mark::Skipped);
      ASSERT_EQ(app.messages.size(), 1u);
      EXPECT_EQ(app.messages[0], "出力先に同名のファイルがあったため、1 個のファイルをスキップしました。");
    } else {
      EXPECT_EQ(ReadFile(Src("old.ogg")), "OggS test output\n");
      EXPECT_EQ(records.size(), 2u);
      EXPECT_TRUE(app.messages.empty());
    }
  }
}

// A run stopped part way and started again with skipping on encodes exactly
// the files that were not finished: outputs only ever appear whole.
TEST_F(RunOutcomes, AStoppedRunStartedAgainEncodesOnlyWhatWasNotFinished) {
  options.SetSkipExisting(true);
  setenv("BRIMVALE_TEST_SLEEP_IF", "3.wav:20000", 1);
  Fill({Src("1.wav"), Src("2.wav"), Src("3.wav"), Src("4.wav")});
  bool stopped = false;
  app.onPump = [&] {
    if (stopped || list().MarkOf(2) != Mark::Running) return;
    // Poll again at once until the third encoder is under way.
    if (Records().size() < 3) return app.Post([] {});
    stopped = true;
    form().Click("btnStopEncode");
  };
  form().Click("btnStartEncode");
  app.onPump = nullptr;
  ASSERT_EQ(Records().size(), 3u);
  EXPECT_FALSE(testsupport::Exists(Src("3.ogg")));

  unsetenv("BRIMVALE_TEST_SLEEP_IF");
  unlink(log.c_str());
  form().Click("btnStartEncode");
  const auto again = Records();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].args[3], Src("3.wav"));
  EXPECT_EQ(again[1].args[3], Src("4.wav"));
  EXPECT_EQ(list().Count(), 0);
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messages[0], "出力先に同名のファイルがあったため、2 個のファイルをスキップしました。");
}

// An encoder's output whose comment header cannot be rewritten (here no Ogg
// Vorbis file at all) stays as the encoder wrote it: the entry is done, and
// the end of the run says what could not be added.
TEST_F(RunOutcomes, ACoverThatCannotBeAddedLeavesTheEncodersOwnOutput) {
  media::Picture cover;
  cover.mime = "image/png";
  cover.data = "\x89PNG cover";
  const std::string picture = media::PictureBlock(cover);
  auto be24 = [](size_t n) {
    return std::string{static_cast<char>(n >> 16), static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
  };
  WriteFile(Src("p.flac"), "fLaC" + std::string(1, '\0') + be24(34) + std::string(34, '\0') + std::string(1, '\x86') +
                               be24(picture.size()) + picture);
  // The first look at sources happens where MP3 sources may be decoded.
  rig.services.newDecoder = [] { return std::unique_ptr<media::Decoder>(); };
  Fill({Src("p.flac"), Src("w.wav")});
  form().Click("btnStartEncode");

  EXPECT_EQ(list().Count(), 0);
  EXPECT_EQ(ReadFile(Src("p.ogg")), "OggS test output\n");
  EXPECT_TRUE(testsupport::TempOutputsIn(dir).empty());
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messages[0],
            "次のファイルはエンコードしましたが、元のファイルの画像やタグの一部を書き加えられませんでした。\n" +
                Src("p.flac"));
}

// A run keeps the system awake to its end, however it ends; the window's
// caption shows how far it has come and is the program's name again after it;
// a finished run says how it went.
TEST_F(RunOutcomes, ARunKeepsTheSystemAwakeShowsItsShareAndTellsItsEnd) {
  testdoubles::RecordingCare care;
  rig.services.care = &care;
  setenv("BRIMVALE_TEST_FAIL_IF", "bad", 1);
  setenv("BRIMVALE_TEST_SLEEP_MS", "100", 1);
  Fill({Src("a.wav"), Src("bad.wav"), Src("c.wav"), Src("d.wav")});
  std::vector<std::string> captions;
  app.onPump = [&] {
    if (captions.empty() || captions.back() != form().caption) captions.push_back(form().caption);
    if (care.calls.size() != 1) ADD_FAILURE() << "the system is not kept awake during the run";
  };
  form().Click("btnStartEncode");
  app.onPump = nullptr;
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.front(), "0% - Brimvale");
  for (const std::string& c : captions) EXPECT_NE(c.find("% - Brimvale"), std::string::npos) << c;
  EXPECT_GE(captions.size(), 3u) << "the share moves with the run";
  EXPECT_EQ(form().caption, "Brimvale");
  EXPECT_EQ(care.calls, (std::vector<std::string>{"awake",
                                                  "ended: 3 個のファイルをエンコードしました。1 "
                                                  "個のファイルはエンコードできませんでした。",
                                                  "asleep"}));

  // Stopped, nothing is told, and the system may sleep again.
  care.calls.clear();
  unsetenv("BRIMVALE_TEST_FAIL_IF");
  setenv("BRIMVALE_TEST_SLEEP_MS", "20000", 1);
  app.onPump = [&] {
    if (!Records().empty()) form().Click("btnStopEncode");
  };
  form().Click("btnStartEncode");
  EXPECT_EQ(care.calls, (std::vector<std::string>{"awake", "asleep"}));
  EXPECT_EQ(form().caption, "Brimvale");
}

}  // namespace
