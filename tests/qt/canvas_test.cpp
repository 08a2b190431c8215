// The QPainter canvas (GDI's shape rules, DrawTextA's text rules, TColor) on
// images, and the 3-D text label on real widgets of the about box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>

#include "harness.h"
#include "platform/qt/canvas.h"
#include "platform/qt/form.h"

namespace {

using port::TRect;

// TColor holds 0x00BBGGRR, with red in the low byte, so 0x000000FF is red, 0x00FF0000 is blue and
// 0x0000C800 is green at 200.
constexpr port::TColor kRed = 0x000000FF, kBlue = 0x00FF0000, kGreen = 0x0000C800, kWhite = 0x00FFFFFF;

// Stores the size negated, as height = -px, with the given colour and weight; every other field
// keeps its default.
port::TFont Font(int px, port::TColor color = port::clBlack, bool bold = false) {
  port::TFont f;
  f.height = -px;
  f.color = color;
  f.bold = bold;
  return f;
}

// An image of w × h filled white, drawn on through a QtCanvas.
struct Surface {
  // ARGB32 lets pixel() return exact colours. The white fill goes in before the painter opens, so
  // anything that is not white was drawn.
  Surface(int w, int h) : image(w, h, QImage::Format_ARGB32) {
    image.fill(Qt::white);
    painter = std::make_unique<QPainter>(&image);
    // The canvas draws through this painter and takes its system colours from the application
    // palette.
    canvas = std::make_unique<qtui::QtCanvas>(*painter, QApplication::palette());
  }
  // Ends the painter so that every pending draw is in the pixels before the image is returned.
  // Call it once, after all drawing.
  QImage Done() {
    painter->end();
    return image;
  }
  // Declared before the painter, so the image is built before the painter that draws on it and
  // destroyed after it.
  QImage image;
  std::unique_ptr<QPainter> painter;
  std::unique_ptr<qtui::QtCanvas> canvas;
};

// A gray level below 128 counts black text pixels as ink and leaves the white ground out.
bool Dark(QRgb c) { return qGray(c) < 128; }

// Bounding box of the pixels that pass a test.
QRect Box(const QImage& img, const std::function<bool(QRgb)>& test) {
  // A default QRect is invalid, and uniting it with each passing pixel grows it. An image with no
  // match therefore gives an invalid box, which the tests read as "nothing drawn".
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (test(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

// ---- shapes ----

struct ShapeCase {
  const char* name;
  std::function<void(qtui::QtCanvas&)> draw;
  // Points checked after drawing, each with the colour it must have.
  std::vector<std::pair<QPoint, QRgb>> pixels;
};

// Names the case in gtest output instead of dumping its bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class Shapes : public testing::TestWithParam<ShapeCase> {};

// The QRgb forms of white, kRed and kBlue as they come out in the image.
const QRgb W = qRgb(255, 255, 255), R = qRgb(255, 0, 0), B = qRgb(0, 0, 255);

// The pen is red and the brush blue in every case, so the outline and the fill can be told apart
// by colour.
TEST_P(Shapes, FollowGdisCoordinateRules) {
  Surface s(120, 60);
  s.canvas->SetBrushColor(kBlue);
  s.canvas->SetPenColor(kRed);
  GetParam().draw(*s.canvas);
  const QImage img = s.Done();
  for (const auto& [at, colour] : GetParam().pixels)
    EXPECT_EQ(QColor(img.pixel(at)), QColor(colour)) << at.x() << "," << at.y();
}

INSTANTIATE_TEST_SUITE_P(Gdi, Shapes,
                         testing::Values(
                             // Right and bottom edges exclusive; the pen on the outermost pixels, the brush inside.
                             ShapeCase{"Rectangle",
                                       [](qtui::QtCanvas& c) {
                                         // {2, 3, 12, 9} covers x 2..11 and y 3..8. The pen takes
                                         // those outermost pixels, blue fills x 3..10 and y 4..7,
                                         // and x 12 and y 9 stay white.
                                         c.Rectangle({2, 3, 12, 9});
                                       },
                                       {{{2, 3}, R},
                                        {{11, 3}, R},
                                        {{2, 8}, R},
                                        {{11, 8}, R},
                                        {{3, 4}, B},
                                        {{10, 7}, B},
                                        {{12, 5}, W},
                                        {{5, 9}, W},
                                        {{1, 5}, W},
                                        {{5, 2}, W}}},
                             // The ellipse of a 100 × 40 box touches the middle of each edge and leaves the corners.
                             ShapeCase{"Ellipse",
                                       [](qtui::QtCanvas& c) {
                                         // The box spans x 0..99 and y 0..39. The curve passes
                                         // (50,0), (0,20), (99,19) and (49,39), while the four
                                         // corners, x 100 and y 40 stay white.
                                         c.Ellipse({0, 0, 100, 40});
                                       },
                                       {{{50, 0}, R},
                                        {{49, 39}, R},
                                        {{0, 20}, R},
                                        {{99, 19}, R},
                                        {{50, 20}, B},
                                        {{0, 0}, W},
                                        {{99, 0}, W},
                                        {{0, 39}, W},
                                        {{99, 39}, W},
                                        {{100, 20}, W},
                                        {{50, 40}, W}}},
                             ShapeCase{"RoundRect",
                                       [](qtui::QtCanvas& c) {
                                         // The 20 × 20 corner ellipses leave (0,0), (2,2) and
                                         // (59,29) white, while the middle of each edge lies on
                                         // the outline.
                                         c.RoundRect({0, 0, 60, 30}, 20, 20);
                                       },
                                       {{{0, 0}, W},
                                        {{59, 29}, W},
                                        {{2, 2}, W},
                                        {{30, 0}, R},
                                        {{0, 15}, R},
                                        {{59, 15}, R},
                                        {{30, 29}, R},
                                        {{30, 15}, B},
                                        {{60, 15}, W}}},
                             // A round rectangle with corners of 0 is a rectangle.
                             ShapeCase{"RoundRectSquare",
                                       [](qtui::QtCanvas& c) {
                                         c.RoundRect({0, 0, 10, 10}, 0, 0);
                                       },
                                       {{{0, 0}, R}, {{9, 9}, R}, {{5, 5}, B}, {{10, 10}, W}}},
                             // A clear brush draws the outline only.
                             ShapeCase{"ClearBrush",
                                       [](qtui::QtCanvas& c) {
                                         // The outline is still red, but (5,5) inside stays white.
                                         c.SetBrushClear();
                                         c.Rectangle({0, 0, 10, 10});
                                       },
                                       {{{0, 0}, R}, {{9, 5}, R}, {{5, 5}, W}}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- colours ----

TEST(TColors, FixedAndSystemColours) {
  const QPalette p = QApplication::palette();
  // Red 0x99 sits in the low byte, so 0x00336699 becomes (0x99, 0x66, 0x33).
  EXPECT_EQ(qtui::ToQColor(0x00336699, p), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(qtui::ToQColor(port::clNavy, p), QColor(0, 0, 128));
  // Values with the top bit set name system colours, taken from the Active group of the palette
  // passed in.
  EXPECT_EQ(qtui::ToQColor(port::clBtnFace, p), p.color(QPalette::Active, QPalette::Window));
  EXPECT_EQ(qtui::ToQColor(port::clWindowText, p), p.color(QPalette::Active, QPalette::WindowText));
  EXPECT_EQ(qtui::ToQColor(port::clBtnShadow, p), p.color(QPalette::Active, QPalette::Dark));
  EXPECT_EQ(qtui::ToQColor(0x80000005, p), p.color(QPalette::Active, QPalette::Base));  // clWindow
}

// ---- text: measuring ----

struct MeasureCase {
  const char* name;
  std::string text;
  // DrawText flags; the test adds DT_CALCRECT itself.
  unsigned flags;
  const char* boxOf;           // the box is as wide as this text (nullptr: 1000 pixels)
  std::vector<QString> lines;  // the lines as they are laid out, for the expected width
};

void PrintTo(const MeasureCase& c, std::ostream* os) { *os << c.name; }

class Measure : public testing::TestWithParam<MeasureCase> {};

// The expected width is the widest laid-out line, and the expected height is one ascent plus
// descent per line. With DT_CALCRECT, DrawText must return that height, keep left and top, and set
// right and bottom to the measured box.
TEST_P(Measure, CalcRectGivesTheTextsWidthAndHeight) {
  const MeasureCase& c = GetParam();
  const QFontMetrics fm(qtui::ToQFont(Font(20)));
  // One line's height, with no leading.
  const int lh = fm.ascent() + fm.descent();
  const int tab = 8 * fm.averageCharWidth();
  auto width = [&](const QString& line) {
    // A tab moves to the next multiple of eight average character widths.
    const int at = line.indexOf(QLatin1Char('\t'));
    if (at < 0) return fm.horizontalAdvance(line);
    // Example: with tab 80 and "ab" 22 wide, 22 / 80 = 0, so c starts at 80 and the line is 80
    // plus the width of c. Only the first tab is handled, and no case has more than one.
    return (fm.horizontalAdvance(line.left(at)) / tab + 1) * tab + fm.horizontalAdvance(line.mid(at + 1));
  };
  int widest = 0;
  for (const QString& l : c.lines) widest = std::max(widest, width(l));

  Surface s(10, 10);
  s.canvas->SetFont(Font(20));
  // The box is as wide as boxOf, so a word break must fit its lines into that width. The bottom of
  // 9 is overwritten by measuring.
  const int right = 5 + (c.boxOf ? fm.horizontalAdvance(QString::fromUtf8(c.boxOf)) : 1000);
  TRect r{5, 7, right, 9};
  const int h = s.canvas->DrawText(c.text, r, c.flags | port::DT_CALCRECT);
  EXPECT_EQ(h, lh * int(c.lines.size()));
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(r.bottom - r.top, lh * int(c.lines.size()));
  EXPECT_EQ(r.right - r.left, widest);
  // Measuring draws nothing.
  EXPECT_FALSE(Box(s.Done(), Dark).isValid());
}

using port::DT_EXPANDTABS, port::DT_NOPREFIX, port::DT_WORDBREAK;

// A single & is a prefix and is not measured, && measures as one &, and a final & stays; with
// DT_NOPREFIX every & is text. \n, \r\n and \r each end a line. Lines break only with
// DT_WORDBREAK: blanks at a break are dropped, a word wider than the box stays whole, and Japanese
// text breaks between characters.
INSTANTIATE_TEST_SUITE_P(
    DrawTextA, Measure,
    testing::Values(
        MeasureCase{"Plain", "abc", DT_EXPANDTABS, nullptr, {"abc"}},
        MeasureCase{"Tab", "ab\tc", DT_EXPANDTABS, nullptr, {"ab\tc"}},
        MeasureCase{"DoubleAmpersand", "a&&b", DT_EXPANDTABS, nullptr, {"a&b"}},
        MeasureCase{"Prefix", "&File", DT_EXPANDTABS, nullptr, {"File"}},
        MeasureCase{"NoPrefix", "&File&&", DT_EXPANDTABS | DT_NOPREFIX, nullptr, {"&File&&"}},
        MeasureCase{"TrailingAmpersand", "a&", DT_EXPANDTABS, nullptr, {"a&"}},
        MeasureCase{"LineBreaks", "one\ntwo\r\nthree\rfour", DT_EXPANDTABS, nullptr, {"one", "two", "three", "four"}},
        MeasureCase{"NoWordBreakWithoutTheFlag", "aaa bbb ccc", DT_EXPANDTABS, "aaa", {"aaa bbb ccc"}},
        MeasureCase{"WordBreak", "aaa bbb ccc", DT_EXPANDTABS | DT_WORDBREAK, "aaa bbb", {"aaa bbb", "ccc"}},
        MeasureCase{"BlanksAtTheBreakAreDropped", "aaa    bbb", DT_EXPANDTABS | DT_WORDBREAK, "aaa ", {"aaa", "bbb"}},
        MeasureCase{"LongWordStaysWhole", "aaaaaaaa bb", DT_EXPANDTABS | DT_WORDBREAK, "aaa", {"aaaaaaaa", "bb"}},
        MeasureCase{"JapaneseBreaksBetweenCharacters",
                    "日本語日本語",
                    DT_EXPANDTABS | DT_WORDBREAK,
                    "日本語",
                    {"日本語", "日本語"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Empty text shrinks the box to zero size at its top-left corner, yet still returns one line's
// height.
TEST(DrawTextA, EmptyTextMeasuresAnEmptyBoxAndReturnsALinesHeight) {
  Surface s(10, 10);
  s.canvas->SetFont(Font(20));
  const QFontMetrics fm(qtui::ToQFont(Font(20)));
  TRect r{3, 4, 50, 60};
  EXPECT_EQ(s.canvas->DrawText("", r, DT_EXPANDTABS | port::DT_CALCRECT), fm.ascent() + fm.descent());
  EXPECT_EQ(r, (TRect{3, 4, 3, 4}));
}

// ---- text: drawing ----

QImage Draw(const std::string& text, unsigned flags, TRect r = {0, 0, 200, 40}, int w = 200, int h = 40) {
  // Black 20-pixel text over a clear brush, so only glyph pixels turn dark.
  Surface s(w, h);
  s.canvas->SetFont(Font(20));
  s.canvas->SetBrushClear();
  s.canvas->DrawText(text, r, flags);
  return s.Done();
}

TEST(DrawTextA, APrefixUnderlinesTheNextCharacterUnlessNoPrefix) {
  const QFontMetrics fm(qtui::ToQFont(Font(20)));
  // Rows below the baseline: E has no descender, so only an underline reaches them.
  auto underlined = [&](const QImage& img) {
    // Text drawn from y 0 has its baseline at the ascent. For E, only an underline can be dark
    // from ascent + 1 downwards.
    const QRect below(0, fm.ascent() + 1, img.width(), img.height() - fm.ascent() - 1);
    return Box(img.copy(below), Dark).isValid();
  };
  const QImage prefixed = Draw("&E", DT_EXPANDTABS), plain = Draw("E", DT_EXPANDTABS);
  EXPECT_TRUE(underlined(prefixed));
  EXPECT_FALSE(underlined(plain));
  // The underline spans the E's cell: under its ink, no wider than its advance.
  const QRect e = Box(plain, Dark);
  const QRect line = Box(prefixed.copy(0, fm.ascent() + 1, 200, 40 - fm.ascent() - 1), Dark);
  EXPECT_LE(line.left(), e.left());
  EXPECT_GE(line.right(), e.right());
  // The +1 lets the line run one pixel past the E's advance.
  EXPECT_LE(line.width(), fm.horizontalAdvance(QStringLiteral("E")) + 1);
  // A doubled ampersand prints one & and underlines nothing.
  EXPECT_FALSE(underlined(Draw("&&E", DT_EXPANDTABS)));
  const QImage noPrefix = Draw("&E", DT_EXPANDTABS | DT_NOPREFIX);
  EXPECT_FALSE(underlined(noPrefix));
  // Shown literally, the "&" comes first and the E moves right.
  EXPECT_LT(Box(noPrefix, Dark).left() + 3, Box(Draw("&&E", DT_EXPANDTABS), Dark).right());
  // The ink of a literal & followed by E is more than five pixels wider than E alone.
  EXPECT_GT(Box(noPrefix, Dark).width(), Box(plain, Dark).width() + 5);
}

TEST(DrawTextA, AlignsEachLineInTheRectangle) {
  // Draw's box is 200 × 40. Left-aligned ink starts within 8 pixels of 0, right-aligned ink ends
  // within 8 of 200, and centred ink lies within 4 of x 100.
  const QRect left = Box(Draw("I", port::DT_LEFT), Dark);
  const QRect centre = Box(Draw("I", port::DT_CENTER), Dark);
  const QRect right = Box(Draw("I", port::DT_RIGHT), Dark);
  EXPECT_LT(left.left(), 8);
  EXPECT_GT(right.right(), 200 - 8);
  EXPECT_NEAR(centre.center().x(), 100, 4);
  // Two lines centred each on its own: the short one lies inside the long one's span.
  const QImage two = Draw("WWWWWW\nI", port::DT_CENTER);
  const QFontMetrics fm(qtui::ToQFont(Font(20)));
  const int lh = fm.ascent() + fm.descent();
  // The crop starts one line down, so it measures only "I", which, centred on its own, sits near x
  // 100.
  const QRect second = Box(two.copy(0, lh, 200, 40 - lh), Dark);
  EXPECT_NEAR(second.center().x(), 100, 4);
}

TEST(DrawTextA, TabsMoveTheTextToTheNextStop) {
  const QFontMetrics fm(qtui::ToQFont(Font(20)));
  const int tab = 8 * fm.averageCharWidth();
  // After a leading tab, the I's ink starts at or after the first stop, at 8 average character
  // widths, and less than 8 pixels past it.
  const QImage img = Draw("\tI", DT_EXPANDTABS, {0, 0, 400, 40}, 400, 40);
  EXPECT_GE(Box(img, Dark).left(), tab);
  EXPECT_LT(Box(img, Dark).left(), tab + 8);
}

TEST(DrawTextA, ClipsToTheRectangle) {
  // The rectangle {20, 5, 60, 20} is 40 × 15, and both lines are far too wide for it, yet all ink
  // must stay inside.
  const QImage img = Draw("WWWWWWWWWWWW\nWWWWWWWWWWWW", DT_EXPANDTABS, {20, 5, 60, 20});
  const QRect ink = Box(img, Dark);
  ASSERT_TRUE(ink.isValid());
  EXPECT_TRUE(QRect(20, 5, 40, 15).contains(ink))
      << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
}

TEST(DrawTextA, AnOpaqueBrushFillsTheTextsCellsAndAClearOneDoesNot) {
  // An opaque brush paints red behind the glyph cells. SetBrushClear, called after SetBrushColor,
  // must leave no red at all.
  for (bool clear : {false, true}) {
    Surface s(100, 40);
    s.canvas->SetFont(Font(20));
    s.canvas->SetBrushColor(kRed);
    if (clear) s.canvas->SetBrushClear();
    TRect r{0, 0, 100, 40};
    s.canvas->DrawText("ab", r, DT_EXPANDTABS);
    const QRect red = Box(s.Done(), [](QRgb c) { return c == qRgb(255, 0, 0); });
    EXPECT_EQ(red.isValid(), !clear);
  }
}

// ---- the 3-D label on real widgets ----

class NullSink : public ui::FormEvents {
 public:
  // Discards every form event, so the controls' events do nothing.
  void Invoke(const std::string&) override {}
};

// The about box's first heading on a window of a colour of its own.
struct LabelOnWindow : testing::Test {
  // form is declared after app and sink, so both exist before CreateForm runs.
  LabelOnWindow() : form(app.CreateForm(ui::AboutFormDesc(), sink)) {
    window = static_cast<qtui::QtForm&>(*form).Window();
    QPalette p = window->palette();
    // A green window lets a test tell the parent's pixels from anything the label paints.
    p.setColor(QPalette::Window, parentColour);
    window->setPalette(p);
    // Text without antialiasing, so that each copy of the text has pixels of its exact colour.
    QFont f = window->font();
    f.setStyleStrategy(QFont::NoAntialias);
    window->setFont(f);
    control = &form->Get<ui::ExLabelControl>("ExLabel1");
    widget = static_cast<qtui::QtForm&>(*form).Widget("ExLabel1");
    // With the other controls hidden, grabs show only ExLabel1 over the green window.
    for (const char* other : {"ExLabel2", "ExLabel3", "ProUrlLabel1", "ProUrlImage1", "Button1"})
      form->Find(other)->SetVisible(false);
  }
  // Renders the window cropped to the label's geometry, so (0,0) is the label's top-left pixel.
  QImage Grab() { return window->grab(widget->geometry()).toImage(); }

  const QColor parentColour{0, 200, 0};
  qtui::QtApp app;
  NullSink sink;
  std::unique_ptr<ui::Form> form;
  QWidget* window;
  QWidget* widget;
  ui::ExLabelControl* control;
};

TEST_F(LabelOnWindow, AnOpaqueCircleLeavesTheParentInItsCorners) {
  // The 100 × 40 grab shows that SetBounds takes left, top, width and height, not TRect's right
  // and bottom.
  control->SetBounds({10, 10, 100, 40});
  widgets::TExLabel& l = control->Label();
  l.caption = "";
  l.color = kRed;
  // The circle fills the ellipse of the label's box. The corners keep the parent's green, while
  // the centre and the edge midpoints are red.
  l.SetLabelType(widgets::lbCircle);
  QImage img = Grab();
  ASSERT_EQ(img.size(), QSize(100, 40));
  for (QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 39), QPoint(99, 39)})
    EXPECT_EQ(QColor(img.pixel(corner)), parentColour) << corner.x() << "," << corner.y();
  for (QPoint inside : {QPoint(50, 20), QPoint(50, 0), QPoint(50, 39), QPoint(0, 20), QPoint(99, 20)})
    EXPECT_EQ(QColor(img.pixel(inside)), QColor(255, 0, 0)) << inside.x() << "," << inside.y();

  // The outline shows in its own colour while DrawOutLine is on.
  l.SetOutLineColor(kBlue);
  l.SetDrawOutLine(true);
  img = Grab();
  // The outline's blue replaces red on the edge at (0,20), and the inside stays red.
  EXPECT_EQ(QColor(img.pixel(0, 20)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(img.pixel(50, 20)), QColor(255, 0, 0));

  // A rectangle covers the corners; a transparent label paints no shape at all.
  l.SetLabelType(widgets::lbRectangle);
  // The rectangle's outline reaches the corner, so (0,0) is now blue.
  EXPECT_EQ(QColor(Grab().pixel(0, 0)), QColor(0, 0, 255));
  l.SetTransparent(true);
  img = Grab();
  EXPECT_EQ(QColor(img.pixel(0, 0)), parentColour);
  EXPECT_EQ(QColor(img.pixel(50, 20)), parentColour);
}

// One back-copy case: its style, its depth in pixels and its alignment.
struct DepthCase {
  widgets::TStyle3D style;
  int depth;
  widgets::TAlignment alignment;
};

void PrintTo(const DepthCase& c, std::ostream* os) {
  *os << (c.style == widgets::bsLowered ? "lowered " : "raised ") << c.depth << " alignment " << int(c.alignment);
}

class BackCopy : public LabelOnWindow, public testing::WithParamInterface<DepthCase> {};

// Exact colours suffice, because antialiasing is off and each copy has pure pixels.
bool Reddish(QRgb c) { return c == qRgb(255, 0, 0); }
bool Bluish(QRgb c) { return c == qRgb(0, 0, 255); }

// The text is found by its blue and the back copy by its red. Lowered puts the copy depth pixels
// right and down, so their right and bottom edges differ by depth. Raised puts it up and left, so
// their left and top edges differ by depth.
TEST_P(BackCopy, LiesFontDepthPixelsFromTheTextInItsDirection) {
  const DepthCase& c = GetParam();
  control->SetBounds({5, 5, 160, 44});
  widgets::TExLabel& l = control->Label();
  l.caption = "HE";
  l.color = kWhite;
  l.font = Font(28, kBlue, true);
  l.alignment = c.alignment;
  l.SetBackFont(kRed);
  l.SetFont3D(true);
  l.SetStyle3D(c.style);
  l.SetFontDepth(static_cast<uint8_t>(c.depth));
  const QImage img = Grab();
  const QRect text = Box(img, Bluish), back = Box(img, Reddish);
  ASSERT_TRUE(text.isValid());
  ASSERT_TRUE(back.isValid());
  // The edge of the back copy on its far side is never covered by the text.
  if (c.style == widgets::bsLowered) {
    EXPECT_EQ(back.right() - text.right(), c.depth);
    EXPECT_EQ(back.bottom() - text.bottom(), c.depth);
  } else {
    EXPECT_EQ(text.left() - back.left(), c.depth);
    EXPECT_EQ(text.top() - back.top(), c.depth);
  }
  // The text block is centred vertically in the label.
  EXPECT_NEAR(text.center().y(), 22, 4);
  switch (c.alignment) {
    case widgets::taLeftJustify:
      // Left-justified text starts within 8 pixels of the label's left edge, right-justified text
      // ends within 8 of 160, and centred text lies within 4 of x 80.
      EXPECT_LT(text.left(), 8);
      break;
    case widgets::taRightJustify:
      EXPECT_GT(text.right(), 160 - 8);
      break;
    case widgets::taCenter:
      EXPECT_NEAR(text.center().x(), 80, 4);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, BackCopy,
                         testing::Values(DepthCase{widgets::bsLowered, 2, widgets::taLeftJustify},
                                         DepthCase{widgets::bsRaised, 2, widgets::taLeftJustify},
                                         // Raised, so that the label's edge cuts neither copy of right-aligned text.
                                         DepthCase{widgets::bsRaised, 3, widgets::taRightJustify},
                                         DepthCase{widgets::bsLowered, 1, widgets::taCenter}),
                         [](const auto& param_info) {
                           // Gives names such as Lowered2Left or Raised3Right.
                           return std::string(param_info.param.style == widgets::bsLowered ? "Lowered" : "Raised") +
                                  std::to_string(param_info.param.depth) +
                                  (param_info.param.alignment == widgets::taRightJustify ? "Right"
                                   : param_info.param.alignment == widgets::taCenter     ? "Centre"
                                                                                         : "Left");
                         });

// A disabled label paints a gray copy and a white copy one pixel right and down. It uses neither
// the font colour nor BackFont.
TEST_F(LabelOnWindow, ADisabledLabelPaintsWhiteAndGrayCopiesOnly) {
  control->SetBounds({5, 5, 160, 44});
  widgets::TExLabel& l = control->Label();
  l.caption = "HE";
  l.color = kRed;
  l.font = Font(28, kBlue, true);
  l.SetBackFont(kGreen);
  l.SetFont3D(true);
  control->SetEnabled(false);
  const QImage img = Grab();
  // Returns a pixel test for one exact colour.
  auto is = [](QRgb want) { return [want](QRgb c) { return c == want; }; };
  const QRect white = Box(img, is(qRgb(255, 255, 255))), gray = Box(img, is(qRgb(128, 128, 128)));
  ASSERT_TRUE(gray.isValid());
  EXPECT_EQ(white.right() - gray.right(), 1);
  EXPECT_EQ(white.bottom() - gray.bottom(), 1);
  // Neither the font's colour nor BackFont shows.
  EXPECT_FALSE(Box(img, Bluish).isValid());
  EXPECT_FALSE(Box(img, is(qRgb(0, 200, 0))).isValid());
}

// Counts the paint events that reach the label's widget and the calls to onRepaint, wrapping the
// existing handler so that the window still repaints.
TEST_F(LabelOnWindow, RepaintsWhenTheLabelAsksAndNotOtherwise) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  int paints = 0;
  struct Counter : QObject {
    int& n;
    explicit Counter(int& count) : n(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++n;
      // Returning false lets each paint through to the widget.
      return false;
    }
  } counter(paints);
  widget->installEventFilter(&counter);
  // The repaints the label asks for, counted where it asks.
  int asked = 0;
  widgets::TExLabel& label = control->Label();
  const std::function<void(bool)> repaint = label.onRepaint;
  label.onRepaint = [&](bool transparent) {
    ++asked;
    if (repaint) repaint(transparent);
  };
  // The paints that showing the window asked for are flushed first and the count is then reset, so
  // only the label's own request is counted.
  QCoreApplication::processEvents();  // what showing the window asked for
  paints = 0;
  // A changed depth must ask for exactly one repaint.
  label.SetFontDepth(4);
  EXPECT_EQ(asked, 1);
  // The window paints it (five seconds at most).
  for (int tries = 0; tries < 250 && paints == 0; ++tries) QTest::qWait(20);
  EXPECT_GE(paints, 1);
  asked = 0;
  paints = 0;
  label.SetFontDepth(4);         // the value it already holds
  label.SetOutLineColor(kBlue);  // DrawOutLine is off
  // An unchanged depth, or an outline colour while the outline is off, asks for no repaint.
  EXPECT_EQ(asked, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(paints, 0);
  // Restores the handler and removes the filter before counter and the captured locals go out of
  // scope.
  label.onRepaint = repaint;
  widget->removeEventFilter(&counter);
}

}  // namespace
