// The 3-D label's writers and paint steps on a recording canvas, and the
// folder dialog's notices with a scripted browser.
#include <gtest/gtest.h>

#include <sstream>

#include "widgets/exlabel.h"
#include "widgets/folder_dialog.h"
#include "widgets/url_link.h"

namespace {

using namespace widgets;
using namespace port;

// Records every call; text is 12 pixels a line.
class RecordingCanvas : public Canvas {
 public:
  // Colours are logged in hex with no padding, so the label colour 0x00C0C0C0 is recorded as
  // "brush c0c0c0" and clRed shows as "ff".
  void SetBrushColor(TColor c) override { Log("brush", c); }
  void SetBrushClear() override { ops.push_back("brush clear"); }
  void SetPenColor(TColor c) override { Log("pen", c); }
  void Rectangle(const TRect& r) override { ops.push_back("rectangle " + R(r)); }
  void Ellipse(const TRect& r) override { ops.push_back("ellipse " + R(r)); }
  void RoundRect(const TRect& r, int w, int h) override {
    ops.push_back("roundrect " + R(r) + " " + std::to_string(w) + "," + std::to_string(h));
  }
  // Only the font colour is kept; it is stamped onto each later text entry, so the expected ops
  // show which colour each text copy was drawn in.
  void SetFont(const TFont& f) override { fontColor = f.color; }
  // Lines are counted as one plus the number of newlines, so "1\n2\n3\n4\n5" measures 5 lines, 60
  // pixels. A DT_CALCRECT call only sets r.bottom to r.top plus that height and records nothing,
  // so measuring never shows up in ops.
  int DrawText(const std::string& text, TRect& r, unsigned flags) override {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    if (flags & DT_CALCRECT) {
      r.bottom = r.top + 12 * lines;
      return 12 * lines;
    }
    std::ostringstream s;
    s << "text '" << text << "' " << R(r) << " flags " << std::hex << flags << " color " << fontColor;
    ops.push_back(s.str());
    return 12 * lines;
  }
  // Rectangles are written left,top,right,bottom, the order the expected strings in PaintSteps
  // use.
  static std::string R(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }
  void Log(const char* what, TColor c) {
    std::ostringstream s;
    s << what << " " << std::hex << c;
    ops.push_back(s.str());
  }
  // The ordered log of every draw call; PaintSteps joins it with "|" and compares it whole, so any
  // extra or reordered call fails a case.
  std::vector<std::string> ops;
  TColor fontColor = 0;
};

// Fields are set directly rather than through writers, so building this label makes no repaint
// requests. The 100 x 40 size and the colours 0xC0C0C0 and 0x80 are what the expected rectangles
// and "color 80" in PaintSteps come from.
TExLabel Label(const std::string& caption) {
  TExLabel l;
  l.caption = caption;
  l.width = 100;
  l.height = 40;
  l.color = 0x00C0C0C0;
  l.font.color = 0x00000080;
  return l;
}

TEST(TExLabel, NewLabelHoldsItsDefaults) {
  TExLabel l;
  EXPECT_EQ(l.BackFont(), clYellow);
  EXPECT_EQ(l.Style3D(), bsLowered);
  EXPECT_FALSE(l.Font3D());
  EXPECT_FALSE(l.DrawOutLine());
  EXPECT_EQ(l.LabelType(), lbRectangle);
  EXPECT_EQ(l.FontDepth(), 1);
  EXPECT_EQ(l.EdgeDepth(), 10);
  EXPECT_EQ(l.OutLineColor(), clBlack);
  // A new label is 65 x 17, not the 100 x 40 that Label() gives.
  EXPECT_EQ(l.width, 65);
  EXPECT_EQ(l.height, 17);
  EXPECT_FALSE(l.Transparent());
}

TEST(TExLabel, WritersRefreshTheBackgroundAndRepaintAsTheyShould) {
  // Each repaint request is recorded as T (made while transparent: the parent
  // repaints its background) or O (opaque).
  struct Case {
    const char* name;
    std::function<void(TExLabel&)> setup, write;
    std::string requests;
  };
  // Per the cases, a write that needs a background refresh on an opaque label yields these three
  // requests before its own O, so "label type, opaque" expects "TTOO". An already transparent
  // label gets no refresh and just one T.
  const std::string refresh = "TTO";  // Transparent on, a request, Transparent off
  const Case cases[] = {
      {"same value", nullptr, [](TExLabel& l) { l.SetFontDepth(1); }, ""},
      {"outline colour while outline off", nullptr, [](TExLabel& l) { l.SetOutLineColor(clRed); }, ""},
      {"outline colour while outline on", [](TExLabel& l) { l.SetDrawOutLine(true); },
       [](TExLabel& l) { l.SetOutLineColor(clRed); }, "O"},
      {"outline switch", nullptr, [](TExLabel& l) { l.SetDrawOutLine(true); }, "O"},
      {"edge depth on a rectangle", nullptr, [](TExLabel& l) { l.SetEdgeDepth(4); }, "O"},
      {"edge depth on a round rectangle", [](TExLabel& l) { l.SetLabelType(lbRoundRect); },
       [](TExLabel& l) { l.SetEdgeDepth(4); }, refresh + "O"},
      {"label type, opaque", nullptr, [](TExLabel& l) { l.SetLabelType(lbCircle); }, refresh + "O"},
      {"label type, transparent", [](TExLabel& l) { l.SetTransparent(true); },
       [](TExLabel& l) { l.SetLabelType(lbCircle); }, "T"},
      {"back colour with 3-D off", nullptr, [](TExLabel& l) { l.SetBackFont(clWhite); }, "O"},
      {"back colour with 3-D on", [](TExLabel& l) { l.SetFont3D(true); }, [](TExLabel& l) { l.SetBackFont(clWhite); },
       refresh + "O"},
      {"depth with 3-D on", [](TExLabel& l) { l.SetFont3D(true); }, [](TExLabel& l) { l.SetFontDepth(3); },
       refresh + "O"},
      {"style", nullptr, [](TExLabel& l) { l.SetStyle3D(bsRaised); }, refresh + "O"},
      {"3-D switch", nullptr, [](TExLabel& l) { l.SetFont3D(true); }, refresh + "O"},
  };
  // Each case gets a fresh label so earlier writes cannot leave state behind.
  for (const Case& c : cases) {
    TExLabel l;
    if (c.setup) c.setup(l);
    std::string got;
    // The recorder is attached only after setup, so requests made by setup writes are not counted
    // against the case.
    l.onRepaint = [&](bool transparent) { got += transparent ? 'T' : 'O'; };
    c.write(l);
    EXPECT_EQ(got, c.requests) << c.name;
    // After a refresh the label must be opaque again; only cases whose name contains "transparent"
    // may leave it transparent.
    EXPECT_FALSE(l.Transparent() && std::string(c.name).find("transparent") == std::string::npos) << c.name;
  }
}

TEST(TExLabel, PaintSteps) {
  // Opaque shapes fill and outline in the label colour over the whole 100 x 40 client area, then
  // the brush is cleared so the text is drawn without a background.
  const std::string opaqueRect = "brush c0c0c0|pen c0c0c0|rectangle 0,0,100,40|brush clear";
  struct Case {
    const char* name;
    std::function<void(TExLabel&)> setup;
    std::string ops;  // joined with |
  };
  // One line of 12 pixels in a 40-pixel label is centred vertically: top (40 - 12) / 2 = 14,
  // bottom 26. A 3-D copy is drawn first, offset by FontDepth, then the face text at 0,14.
  const Case cases[] = {
      {"plain", nullptr, opaqueRect + "|text 'Brimvale' 0,14,100,26 flags 40 color 80"},
      {"disabled ignores 3-D",
       [](TExLabel& l) {
         // Disabled drawing ignores Font3D: a white copy at +1,+1, then the text in grey 808080
         // instead of the font colour.
         l.enabled = false;
         l.SetFont3D(true);
       },
       opaqueRect +
           "|text 'Brimvale' 1,15,101,27 flags 40 color ffffff|text 'Brimvale' 0,14,100,26 flags 40 color 808080"},
      {"lowered",
       [](TExLabel& l) {
         l.SetFont3D(true);
         l.SetFontDepth(2);
         // taCenter turns flags 40 into 41.
         l.alignment = taCenter;
         l.SetBackFont(clWhite);
       },
       opaqueRect + "|text 'Brimvale' 2,16,102,28 flags 41 color ffffff|text 'Brimvale' 0,14,100,26 flags 41 color 80"},
      {"raised",
       [](TExLabel& l) {
         l.SetFont3D(true);
         l.SetFontDepth(2);
         // Raised moves the copy up and left by the depth, giving -2,12; its colour ffff is the
         // default BackFont, clYellow.
         l.SetStyle3D(bsRaised);
       },
       opaqueRect + "|text 'Brimvale' -2,12,98,24 flags 40 color ffff|text 'Brimvale' 0,14,100,26 flags 40 color 80"},
      {"right-aligned wrapped without prefixes",
       [](TExLabel& l) {
         l.SetFont3D(true);
         // Right alignment, word wrap and no prefixes together turn flags 40 into 852.
         l.alignment = taRightJustify;
         l.wordWrap = true;
         l.showAccelChar = false;
       },
       opaqueRect + "|text 'Brimvale' 1,15,101,27 flags 852 color ffff|text 'Brimvale' 0,14,100,26 flags 852 color 80"},
      {"empty caption gets a blank", [](TExLabel& l) { l.caption = ""; },
       opaqueRect + "|text ' ' 0,14,100,26 flags 40 color 80"},
      {"a lone ampersand gets a blank", [](TExLabel& l) { l.caption = "&"; },
       opaqueRect + "|text '& ' 0,14,100,26 flags 40 color 80"},
      {"transparent paints no shape", [](TExLabel& l) { l.SetTransparent(true); },
       "brush clear|text 'Brimvale' 0,14,100,26 flags 40 color 80"},
      {"circle with outline",
       [](TExLabel& l) {
         // With an outline the pen takes OutLineColor (ff) while the brush keeps the label colour,
         // and an ellipse replaces the rectangle.
         l.SetLabelType(lbCircle);
         l.SetDrawOutLine(true);
         l.SetOutLineColor(clRed);
       },
       "brush c0c0c0|pen ff|ellipse 0,0,100,40|brush clear|text 'Brimvale' 0,14,100,26 flags 40 color 80"},
      {"round rectangle",
       [](TExLabel& l) {
         // EdgeDepth is passed as both corner width and height of the round rectangle.
         l.SetLabelType(lbRoundRect);
         l.SetEdgeDepth(6);
       },
       "brush c0c0c0|pen c0c0c0|roundrect 0,0,100,40 6,6|brush clear|text 'Brimvale' 0,14,100,26 flags 40 color 80"},
      {"taller text is centred and cut equally", [](TExLabel& l) { l.caption = "1\n2\n3\n4\n5"; },
       opaqueRect + "|text '1\n2\n3\n4\n5' 0,-10,100,50 flags 40 color 80"},
  };
  for (const Case& c : cases) {
    // Label() is called with the same caption each time, and every case starts from it before its
    // setup runs.
    TExLabel l = Label("Brimvale");
    if (c.setup) c.setup(l);
    RecordingCanvas canvas;
    l.Paint(canvas);
    std::string got;
    // The first op gets no leading separator.
    for (const auto& op : canvas.ops) got += (got.empty() ? "" : "|") + op;
    EXPECT_EQ(got, c.ops) << c.name;
  }
}

// A browser that plays a script of notices.
class ScriptedBrowser : public FolderBrowser {
 public:
  bool Available() override { return available; }
  // Each script step runs in order with the dialog's callback before Browse returns, so all
  // notices arrive while Execute is inside the call; the caption "<cancel>" stands for a cancelled
  // browse.
  bool Browse(const Request& r, Callback& cb, std::string& chosen) override {
    request = r;
    for (auto& step : script) step(cb);
    chosen = result;
    return chosen != "<cancel>";
  }
  // Both browser calls are logged with the window handle the notice came with (5 in the scripts).
  void SetSelection(intptr_t w, const std::string& p) override {
    log.push_back("select " + std::to_string(w) + " " + p);
  }
  void SetStatusText(intptr_t w, const std::string& t) override {
    log.push_back("status " + std::to_string(w) + " " + t);
  }
  // When false, Execute throws before calling Browse.
  bool available = true;
  Request request;
  std::vector<std::function<void(Callback&)>> script;
  std::string result;
  std::vector<std::string> log;
};

// One browser serves every case; only the path rules differ.
TEST(TFolderDialog, SettersDropOneTrailingSeparator) {
  ScriptedBrowser b;
  struct Case {
    std::string in, out;
    text::PathRules rules;
  };
  // The final 0x5C here belongs to a double-byte character, so under the Windows rules it is not a
  // separator and is kept.
  const std::string hyo = "\x95\x5C";  // CP932, second byte 0x5C
  // Per these cases, one separator is dropped from longer paths, "\\\\" loses only one, and inputs
  // of three characters or fewer ("C:\\", "ab\\", "/a/") keep theirs.
  const Case cases[] = {
      {"C:\\", "C:\\", text::PathRules::Windows()},
      {"C:\\out\\", "C:\\out", text::PathRules::Windows()},
      {"C:\\out\\\\", "C:\\out\\", text::PathRules::Windows()},
      {"C:\\" + hyo, "C:\\" + hyo, text::PathRules::Windows()},
      {"ab\\", "ab\\", text::PathRules::Windows()},
      {"", "", text::PathRules::Windows()},
      {"/home/u/", "/home/u", text::PathRules::Posix()},
      {"/a/", "/a/", text::PathRules::Posix()},
  };
  for (const Case& c : cases) {
    TFolderDialog d(b, 0, c.rules);
    d.SetRootDir(c.in);
    d.SetStartDir(c.in);
    EXPECT_EQ(d.RootDir(), c.out) << c.in;
    EXPECT_EQ(d.StartDir(), c.out) << c.in;
  }
}

TEST(TFolderDialog, NoticesOpenFlagAndEvents) {
  ScriptedBrowser b;
  // Owner 77 must reach the browser unchanged as request.owner.
  TFolderDialog d(b, 77, text::PathRules::Posix());
  std::vector<std::string> events;
  const std::string a = "/a", x = "/x", y = "/y";
  // The stored start directory loses its trailing "/", so the browser is told to select "/start".
  d.SetStartDir("/start/");
  d.SetCaption("出力先");
  d.SetStatusText("before");
  d.SetListedFlags(Flag(lfReturnOnlyFSDirs) | Flag(lfStatusText));
  // Open() reads 0 inside OnShow, and the "in show" text never reaches the browser log.
  d.OnShow = [&](TFolderDialog& s) {
    events.push_back("show open=" + std::to_string(s.Open()));
    s.SetStatusText("in show");
  };
  d.OnSelectionChange = [&](TFolderDialog& s) {
    events.push_back("selection " + s.SelectedDir());
    s.SetStatusText("at " + s.SelectedDir());
  };
  d.OnClose = [&](TFolderDialog& s) {
    events.push_back("close open=" + std::to_string(s.Open()) + " " + s.SelectedDir());
  };
  b.script = {
      [&](FolderBrowser::Callback& cb) { cb.Notice(5, BFFM_SELCHANGED, &a); },  // before the open flag: ignored
      [&](FolderBrowser::Callback& cb) { cb.Notice(5, BFFM_INITIALIZED, nullptr); },
      [&](FolderBrowser::Callback& cb) { cb.Notice(5, BFFM_SELCHANGED, &x); },
      [&](FolderBrowser::Callback& cb) { cb.Notice(5, BFFM_SELCHANGED, nullptr); },
      [&](FolderBrowser::Callback& cb) { cb.Notice(5, 99, &y); },
  };
  b.result = "/x";
  EXPECT_TRUE(d.Execute());
  EXPECT_EQ(d.SelectedDir(), "/x");
  EXPECT_EQ(b.request.owner, 77);
  EXPECT_EQ(b.request.title, "出力先");
  EXPECT_EQ(b.request.flags, 0x0005u);
  // The nullptr SELCHANGED empties SelectedDir, notice 99 is ignored, and OnClose sees the chosen
  // "/x" after Browse returns.
  EXPECT_EQ(events, (std::vector<std::string>{"show open=0", "selection /x", "selection ", "close open=0 /x"}));
  EXPECT_EQ(b.log, (std::vector<std::string>{"select 5 /start", "status 5 at /x", "status 5 at "}));
  // StatusText keeps the last value set, even one that was also sent to the browser.
  EXPECT_EQ(d.StatusText(), "at ");

  // A cancel empties SelectedDir and still closes once; without lfStatusText nothing reaches the browser.
  events.clear();
  b.log.clear();
  // The same script runs again, so selection handlers still set status text, but without
  // lfStatusText none of it is sent.
  d.SetListedFlags(Flag(lfReturnOnlyFSDirs));
  b.result = "<cancel>";
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(d.SelectedDir(), "");
  EXPECT_EQ(events.back(), "close open=0 ");
  // Counts entries starting with "close"; rfind from position 0 is a prefix test.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("close", 0) == 0; }),
            1);
  EXPECT_EQ(b.log, (std::vector<std::string>{"select 5 /start"}));
}

TEST(TFolderDialog, NoAllocatorRaisesBeforeAnything) {
  ScriptedBrowser b;
  b.available = false;
  TFolderDialog d(b, 0, text::PathRules::Windows());
  bool closed = false;
  d.OnClose = [&](TFolderDialog&) { closed = true; };
  EXPECT_THROW(d.Execute(), TFolderDialogException);
  EXPECT_FALSE(closed);
  // request is left default-constructed, so flags 0 shows Browse was never called.
  EXPECT_EQ(b.request.flags, 0u) << "the browser was not asked";
}

TEST(TFolderDialog, FlagMapping) {
  EXPECT_EQ(BrowseFlags(Flag(lfReturnOnlyFSDirs)), 0x0001u);
  // 0x3F sets six listed flags; each maps to its own browse bit, and the bits add up.
  EXPECT_EQ(BrowseFlags(0x3F), 0x1000u + 0x2000u + 0x2u + 0x8u + 0x1u + 0x4u);
  EXPECT_EQ(BrowseFlags(Flag(lfBrowseForPrinter) | Flag(lfReturnFSAncestors)), 0x2008u);
}

}  // namespace

namespace {

using namespace widgets;
using namespace port;

TEST(TProUrlLabel, OpensOnlyWhenThePressEndsInsideAndStaysVisited) {
  TProUrlLabel link;
  link.Caption = "info@example.org";
  link.URL = "mailto:info@example.org";
  // The label spans 0..119 by 0..12, and the edge point 119,12 counts as inside.
  link.Width = 119;
  link.Height = 12;
  link.SetFontColor(clBlue);
  EXPECT_EQ(link.Color(), clBlue);

  link.MouseDown();
  EXPECT_EQ(link.Color(), clRed);
  // Moving outside while held shows the normal colour, and releasing there opens nothing.
  link.MouseMove(200, 5);
  EXPECT_EQ(link.Color(), clBlue) << "outside while held: the normal colour";
  EXPECT_FALSE(link.MouseUp(200, 5));
  EXPECT_FALSE(link.Visited());

  link.MouseDown();
  link.MouseMove(119, 12);  // the edges belong to the label
  EXPECT_EQ(link.Color(), clRed);
  EXPECT_TRUE(link.MouseUp(119, 12));
  EXPECT_TRUE(link.Visited());
  // After a use the colour stays clNavy, and Target falls back to Caption once URL is empty.
  EXPECT_EQ(link.Color(), clNavy);
  EXPECT_EQ(link.Target(), "mailto:info@example.org");
  link.URL.clear();
  EXPECT_EQ(link.Target(), "info@example.org");
  // A release outside after a visit shows the visited colour.
  link.MouseDown();
  EXPECT_FALSE(link.MouseUp(-1, 0));
  EXPECT_EQ(link.Color(), clNavy);
}

}  // namespace
