// An encoder is never given another file's name. On Windows every oggenc
// reads its command line in the system's code page, so a name the code page
// cannot hold would reach it as another (Café.wav as Cafe.wav) or as none.
// Here a file system port that lets the encoder be given ASCII names only
// plays that system: a source it cannot be given is fed through the encoder's
// standard input as it is, an output folder it cannot be given is named
// through its short form, or else the encoder writes into the temporary
// folder and the file comes beside the output; a name no route serves fails
// with its reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "app/encode_run.h"
#include "app/program.h"
#include "headless/headless.h"
#include "platform/posix/file_system.h"
#include "platform/posix/process.h"
#include "support/doubles.h"
#include "support/encoder_log.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using testsupport::Digest;
using testsupport::ReadFile;
using testsupport::TempOutputsIn;
using testsupport::WriteFile;

bool Ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// The encoder can be given ASCII names only, as on a system whose code page
// holds nothing else; a folder named in shortForms has that second name.
class AsciiEncoderNames : public posix::PosixFileSystem {
 public:
  std::optional<std::string> NameForEncoder(const std::string& path) override {
    ++asked;
    if (Ascii(path)) return path;
    const size_t sep = path.rfind('/');
    const auto alias = shortForms.find(path.substr(0, sep));
    if (alias != shortForms.end() && Ascii(path.substr(sep))) return alias->second + path.substr(sep);
    return std::nullopt;
  }
  std::string TempFolder() override { return temp; }
  std::optional<std::string> ReadBytes(const std::string& path, int64_t offset, size_t size) override {
    // A source that breaks off after its first piece.
    if (path.find("broken") != std::string::npos && offset > 0) return std::nullopt;
    return PosixFileSystem::ReadBytes(path, offset, size);
  }
  std::map<std::string, std::string> shortForms;
  std::string temp;
  int asked = 0;
};

class EncoderNames : public ::testing::Test {
 protected:
  EncoderNames() {
    setenv("BRIMVALE_TEST_LOG", log.c_str(), 1);
    setenv("BRIMVALE_TEST_DIGEST", "1", 1);
    for (const char* v : {"BRIMVALE_TEST_SLEEP_MS", "BRIMVALE_TEST_EXIT", "BRIMVALE_TEST_FAIL_IF",
                          "BRIMVALE_TEST_NO_OUTPUT", "BRIMVALE_TEST_STDIN"})
      unsetenv(v);
    services.newProcess = [] { return std::make_unique<posix::PosixProcess>(); };
    app.SetTitle("Brimvale");
    main.form().Get<ui::Control>("edtOggPath").SetText(TEST_ENCODER);
    fs.temp = dir + "/tmp/";
    WriteFile(fs.temp + "keep", "");
    Form().Show();
  }
  ~EncoderNames() override { unsetenv("BRIMVALE_TEST_DIGEST"); }

  headless::HeadlessForm& Form() { return static_cast<headless::HeadlessForm&>(main.form()); }
  ui::ListBox& List() { return main.form().Get<ui::ListBox>("lstSrcFile"); }
  std::string Src(const std::string& name) { return dir + "/" + name; }
  // Runs the list; the failure message, empty when there was none.
  std::string Run(const std::vector<std::string>& entries) {
    for (const std::string& e : entries) List().Append(e);
    app.messages.clear();
    Form().Click("btnStartEncode");
    return app.messages.empty() ? std::string() : app.messages.back();
  }

  app::ServicePorts Ports() {
    app::ServicePorts ports;
    ports.app = &app;
    ports.encoder = &proc;
    ports.fs = &fs;
    ports.settings = &store;
    ports.verb = &verb;
    ports.folders = &browser;
    return ports;
  }

  const testsupport::TempDir tmp{"brimvale-names"};
  const std::string dir = tmp.path, log = dir + "/log";
  testdoubles::MemoryStore store;
  testdoubles::NoFolders browser;
  testdoubles::RecordingVerb verb;
  headless::HeadlessApp app;
  posix::PosixProcess proc;
  AsciiEncoderNames fs;
  app::Services services{Ports(), encode::Traits::Posix()};
  app::Program program{services};
  app::TOggEncodeF& main = program.Main();
};

TEST_F(EncoderNames, ASourceTheEncoderCannotBeGivenIsFedAsItIsAndNeverTakenForItsLookAlike) {
  // Side by side, each with bytes of its own: the first may never be encoded in the second's place.
  const std::string accented = Src("Café.wav"), plain = Src("Cafe.wav"), hangul = Src("한국어.wav");
  WriteFile(accented, "RIFF accented bytes");
  WriteFile(plain, "RIFF plain bytes, longer");
  WriteFile(hangul, std::string(300000, 'k'));  // more than one piece of the stream
  EXPECT_EQ(Run({accented, plain, hangul}), "");
  const auto records = testsupport::ReadEncoderLog(log);
  ASSERT_EQ(records.size(), 3u);
  const struct {
    std::string source, output;
    bool byName;
  } cases[] = {{accented, Src("Café.ogg"), false}, {plain, Src("Cafe.ogg"), true}, {hangul, Src("한국어.ogg"), false}};
  for (size_t i = 0; i < 3; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.source);
    const std::vector<std::string>& args = records[i].args;
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[args.size() - 2], c.byName ? c.source : "-");
    EXPECT_TRUE(testsupport::IsTempBeside(testsupport::OutputArg(args), c.output)) << testsupport::OutputArg(args);
    // The encoder read the source's own bytes, and its output holds what it read.
    const std::string digest = Digest(ReadFile(c.source));
    EXPECT_EQ(records[i].digest, digest);
    EXPECT_EQ(ReadFile(c.output), "OggS test output\ndigest " + digest + "\n");
  }
  EXPECT_EQ(TempOutputsIn(dir), std::vector<std::string>{});
  EXPECT_EQ(List().Count(), 0);
}

TEST_F(EncoderNames, AnOutputFolderTheEncoderCannotBeGivenIsNamedByItsShortFormElseThroughTheTemporaryFolder) {
  const std::string source = Src("a.wav");
  WriteFile(source, "RIFF a");
  const std::string named = Src("Müsik"), unnamed = Src("Ünnamed");
  WriteFile(named + "/x", "");
  WriteFile(unnamed + "/x", "");
  // The short form is another name of the same folder.
  ASSERT_EQ(symlink(named.c_str(), Src("MUSIK~1").c_str()), 0);
  fs.shortForms[named] = Src("MUSIK~1");
  const struct { std::string folder, writtenIn; } cases[] = {{named, Src("MUSIK~1")}, {unnamed, dir + "/tmp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    unlink(log.c_str());
    main.form().Get<ui::Control>("edtOutputDir").SetText(c.folder);
    EXPECT_EQ(Run({source}), "");
    const auto records = testsupport::ReadEncoderLog(log);
    ASSERT_EQ(records.size(), 1u);
    const std::string written = testsupport::OutputArg(records[0].args);
    EXPECT_EQ(written.substr(0, written.rfind('/')), c.writtenIn);
    EXPECT_TRUE(app::TempOutputOwner(written.substr(written.rfind('/') + 1))) << written;
    EXPECT_EQ(records[0].args[records[0].args.size() - 2], source);
    EXPECT_EQ(ReadFile(c.folder + "/a.ogg"), "OggS test output\ndigest " + Digest("RIFF a") + "\n");
    EXPECT_EQ(TempOutputsIn(c.folder), std::vector<std::string>{});
    EXPECT_EQ(TempOutputsIn(dir + "/tmp"), std::vector<std::string>{});
  }
}

TEST_F(EncoderNames, WhatNoRouteServesOrCannotBeReadFailsWithItsReasonAndLeavesNothing) {
  const std::string source = Src("a.wav"), broken = Src("broken é.wav");
  WriteFile(source, "RIFF a");
  WriteFile(broken, std::string(300000, 'b'));
  WriteFile(Src("Ünnamed/x"), "");
  WriteFile(Src("Ünnamed/a.ogg"), "older");
  // The temporary folder cannot be given either.
  fs.temp = dir + "/tmp é/";
  WriteFile(fs.temp + "x", "");
  main.form().Get<ui::Control>("edtOutputDir").SetText(Src("Ünnamed"));
  const std::string report = Run({source});
  EXPECT_NE(report.find(source + ": " + app::kReasonFolderNotNameable), std::string::npos) << report;
  EXPECT_EQ(ReadFile(Src("Ünnamed/a.ogg")), "older");
  EXPECT_EQ(TempOutputsIn(Src("Ünnamed")), std::vector<std::string>{});
  EXPECT_EQ(TempOutputsIn(fs.temp), std::vector<std::string>{});
  EXPECT_TRUE(testsupport::ReadEncoderLog(log).empty());

  // A source fed as it is that breaks off fails with its reason, whatever the encoder made of the rest.
  main.form().Get<ui::Control>("edtOutputDir").SetText("");
  List().Clear();
  const std::string report2 = Run({broken});
  EXPECT_NE(report2.find(broken + ": " + app::kReasonSourceUnreadable), std::string::npos) << report2;
  EXPECT_FALSE(testsupport::Exists(Src("broken é.ogg")));
  EXPECT_EQ(TempOutputsIn(dir), std::vector<std::string>{});
}

}  // namespace
