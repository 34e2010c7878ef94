// Bitmap items, text items and the two font selectors, drawn into memory canvases and
// checked at pixels.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/drawing/GdiObjects.h"
#include "platform/ui/drawing/GdiText.h"
#include "tests/support/ui/DrawingInspection.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/DrawText.h"
#include "widgets/FitFontSelector.h"
#include "widgets/FontSelector.h"

namespace {

using namespace widget_test;
using Velunor::Quillon::Ui::CDrawBmp;
using Velunor::Quillon::Ui::CDrawText;
using Velunor::Quillon::Ui::CFitFontSelector;
using Velunor::Quillon::Ui::CFontSelector;
using platform::Rect;

// Face used by every text item and font selector in these tests.
const wchar_t kFace[] = L"ＭＳ Ｐゴシック";
const platform::ColorRef kBlack = platform::Rgb(0, 0, 0);

class DrawTextTest : public ::testing::Test {
 protected:
  // Every test builds drawing objects, so the toolkit must be running first.
  void SetUp() override { StartToolkit(); }
};

TEST_F(DrawTextTest, BitmapIsCopiedUnstretchedAndCutToTheRectangle) {
  platform::MemoryCanvas canvas(100, 60);
  CDrawBmp item;
  // SetBitmapRect returns the item itself, so calls can be chained.
  EXPECT_EQ(&item.SetBitmapRect(10, 10, 40, 30, kHalvesPicture), &item);
  // The 60 x 30 halves picture is drawn into 10,10 to 40,30, which is 30 x 20. Only the yellow
  // left 30 columns and the top 20 rows fit, so both corners are yellow and the ink fills exactly
  // the rectangle.
  item.Draw(TestModule(), platform::UiWindow(), canvas.dc());
  EXPECT_EQ(canvas.At(10, 10), kYellow);
  EXPECT_EQ(canvas.At(39, 29), kYellow);
  EXPECT_FALSE(canvas.HasPixel(Rect{0, 0, 100, 60}, kMagenta)) << "the right half lies outside 30 pixels";
  EXPECT_EQ(canvas.Ink(Rect{0, 0, 100, 60}), (Rect{10, 10, 40, 30}));

  // No bitmap, or one the module lacks, draws nothing.
  for (int id : {0, 4711}) {
    // A fresh canvas for each id, so ink from one case cannot count for the next.
    platform::MemoryCanvas empty(100, 60);
    CDrawBmp none;
    none.SetBitmapRect(0, 0, 100, 60, id);
    none.Draw(TestModule(), platform::UiWindow(), empty.dc());
    EXPECT_EQ(empty.Ink(Rect{0, 0, 100, 60}), Rect{}) << id;
  }
}

// Rectangle 10,10 to 50,30: 49,29 is inside and 50,20 or 30,30 are outside. HitTest answers 1 or
// 0.
TEST_F(DrawTextTest, HitTestTakesLeftAndTopInsideRightAndBottomOutside) {
  CDrawBmp item;
  item.SetBitmapRect(10, 10, 50, 30, 0);
  struct Case {
    int x, y, inside;
  };
  const Case cases[] = {{10, 10, 1}, {49, 29, 1}, {30, 20, 1}, {50, 20, 0}, {30, 30, 0},
                        {9, 20, 0},  {30, 9, 0},  {-1, -1, 0}, {-30000, 20, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(item.HitTest(c.x, c.y), c.inside) << c.x << "," << c.y;
  }
}

// The three operations and their multi-line argument pick the alignment, wrapping and
// vertical placement; the text keeps five pixels off the rectangle's sides.
TEST_F(DrawTextTest, DrawOperationsAlignTheText) {
  using Draw = std::function<void(CDrawText&, platform::DcHandle, int)>;
  // Each wrapper passes the test module and a default window, so the cases differ only in
  // operation and multi-line value.
  const Draw left = [](CDrawText& t, platform::DcHandle dc, int m) { t.DrawLeft(TestModule(), {}, dc, m); };
  const Draw centre = [](CDrawText& t, platform::DcHandle dc, int m) { t.DrawCenter(TestModule(), {}, dc, m); };
  const Draw right = [](CDrawText& t, platform::DcHandle dc, int m) { t.DrawRight(TestModule(), {}, dc, m); };
  enum Horizontal { kLeft, kCentre, kRight };
  struct Case {
    const char* what;
    Draw draw;
    // Only 1 word-wraps and puts the text at the top; 0, 2 and -1 draw one line centred
    // vertically.
    int multiLine;
    Horizontal horizontal;
    bool top;
  };
  const Case cases[] = {
      {"left, word-wrapped", left, 1, kLeft, true},      {"left, one line", left, 0, kLeft, false},
      {"centre, word-wrapped", centre, 1, kCentre, true}, {"centre, one line (2)", centre, 2, kCentre, false},
      {"right, word-wrapped", right, 1, kRight, true},    {"right, one line (-1)", right, -1, kRight, false},
  };
  // Inset by five pixels, the text runs from x 25 to 275, with its centre at x 150 and y 40.
  const Rect area{20, 10, 280, 70};
  for (const Case& c : cases) {
    platform::MemoryCanvas canvas(300, 80);
    CDrawText text;
    text.SetText(L"通信料", kBlack, kFace, 14, 400, area, 0);
    c.draw(text, canvas.dc(), c.multiLine);
    Rect ink = canvas.Ink(Rect{0, 0, 300, 80});
    // Checks that something was drawn before its position is judged.
    ASSERT_LT(ink.left, ink.right) << c.what;
    switch (c.horizontal) {
      case kLeft:
        EXPECT_GE(ink.left, 25) << c.what;
        EXPECT_LE(ink.left, 28) << c.what;
        break;
      // The centre is (20 + 280) / 2 = 150, with two pixels' slack.
      case kCentre: EXPECT_NEAR((ink.left + ink.right) / 2, 150, 2) << c.what; break;
      case kRight:
        EXPECT_LE(ink.right, 275) << c.what;
        EXPECT_GE(ink.right, 272) << c.what;
        break;
    }
    if (c.top) {
      EXPECT_LE(ink.top, 13) << c.what;
    } else {
      // The vertical centre is (10 + 70) / 2 = 40.
      EXPECT_NEAR((ink.top + ink.bottom) / 2, 40, 3) << c.what;
    }
  }

  // Only 1 wraps a text that is too long for the rectangle.
  for (int multiLine : {1, 2}) {
    platform::MemoryCanvas canvas(100, 80);
    CDrawText text;
    // The 70-pixel rectangle narrows to 5..65, too little for this text on one line.
    text.SetText(L"回線品目の設定を行います", kBlack, kFace, 14, 400, Rect{0, 0, 70, 80}, 0);
    text.DrawLeft(TestModule(), {}, canvas.dc(), multiLine);
    Rect ink = canvas.Ink(Rect{0, 0, 100, 80});
    if (multiLine == 1) {
      EXPECT_GT(ink.Height(), 20) << "several lines";
    } else {
      EXPECT_LE(ink.Height(), 14) << "one line";
    }
    // The text is cut at the narrowed right edge 70 - 5 = 65, whichever mode is used.
    EXPECT_LE(ink.right, 65) << "cut at the narrowed rectangle";
  }
}

TEST_F(DrawTextTest, TextIsDrawnInItsColourOverItsBitmap) {
  platform::MemoryCanvas canvas(100, 60);
  CDrawText title;
  // The 60 x 30 rectangle matches the picture, so the whole picture shows: yellow at the top left,
  // magenta at 69,39.
  title.SetText(L"月", kWhite, kFace, 20, 900, Rect{10, 10, 70, 40}, kHalvesPicture);
  title.DrawCenter(TestModule(), {}, canvas.dc(), 0);
  EXPECT_EQ(canvas.At(10, 10), kYellow);
  EXPECT_EQ(canvas.At(69, 39), kMagenta);
  EXPECT_TRUE(canvas.HasPixel(Rect{25, 12, 55, 38}, kWhite)) << "white text on the picture";

  platform::MemoryCanvas plain(100, 60);
  CDrawText text;
  text.SetText(L"月", kBlue, kFace, 20, 900, Rect{10, 10, 70, 40}, 0);
  text.DrawCenter(TestModule(), {}, plain.dc(), 0);
  EXPECT_TRUE(plain.HasPixel(Rect{10, 10, 70, 40}, kBlue));
  Rect ink = plain.Ink(Rect{0, 0, 100, 60});
  // With no bitmap, the only ink is the text, which stays within the rectangle narrowed to 15..65.
  EXPECT_GE(ink.left, 15);
  EXPECT_LE(ink.right, 65);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 40);
}

// Spaces leave no ink of their own, so any ink under them is the underline.
bool DrawsUnderline(int height, int weight) {
  platform::MemoryCanvas canvas(200, 60);
  CDrawText text;
  text.SetText(L"        ", kBlack, kFace, height, weight, Rect{0, 0, 200, 60}, 0);
  text.DrawLeft(TestModule(), {}, canvas.dc(), 0);
  return canvas.Ink(Rect{0, 0, 200, 60}) != Rect{};
}

TEST_F(DrawTextTest, WeightThousandUnderlinesOnlyAFixedHeightFont) {
  EXPECT_TRUE(DrawsUnderline(18, 1000));
  EXPECT_FALSE(DrawsUnderline(18, 900));
  // Height 0 picks a fitted font, and that path gives weight 1000 no underline.
  EXPECT_FALSE(DrawsUnderline(0, 1000)) << "a fitted font takes the weight as it is";

  // The fixed selector gives the underlined font while it lives and puts the old one back.
  platform::MemoryCanvas canvas(10, 10);
  // Metrics before, during and after show whether the selector put its font into the context and
  // then restored the old one.
  platform::TextMetrics before, during, after;
  platform::GetTextMetrics(canvas.dc(), before);
  {
    CFontSelector selector(canvas.dc(), kFace, 30, 1000);
    ASSERT_NE(selector.GetFont(), nullptr);
    platform::GetTextMetrics(canvas.dc(), during);
    // The platform refuses to delete a font still selected into a context, so failure here shows
    // the font is in use.
    EXPECT_FALSE(platform::DeleteObject(selector.GetFont())) << "in use";
  }
  platform::GetTextMetrics(canvas.dc(), after);
  EXPECT_LE(during.height, 30);
  EXPECT_GE(during.height, 28);
  // Once the selector is destroyed, the context's original font is back.
  EXPECT_EQ(after.height, before.height);
}

// The start height is twice the rectangle's height in points; then five less at a time
// while the one-line measure does not fit, down to 11.
TEST_F(DrawTextTest, FittedFontIsTheFirstHeightThatFits) {
  struct Case {
    const wchar_t* text;
    Rect rect;
    int height;  // 0: no font made
  };
  // For the rectangle 30 high, heights 44, 39 and 34 are tried and 29 is the first that fits. A
  // start below 11 makes no font at all. A zero-height rectangle also yields 0.
  const Case cases[] = {
      {L"A", Rect{0, 0, 400, 30}, 29},       // 44, 39, 34 too high
      {L"A", Rect{0, 0, 400, 20}, 20},       // from 30
      {L"A", Rect{0, 0, 400, 40}, 40},       // from 60
      {L"A\nB", Rect{0, 0, 400, 30}, 14},    // both lines are measured
      {L"ミルカナ 光のご案内、お申し込み", Rect{0, 0, 30, 30}, 14},  // fits nowhere: the last try
      {L"A", Rect{0, 0, 400, 8}, 12},        // one try only, kept though too high
      {L"A", Rect{0, 0, 400, 7}, 0},         // starts at 10
      {L"A", Rect{5, 50, 405, 50}, 0},
  };
  for (const Case& c : cases) {
    platform::MemoryCanvas canvas(10, 10);
    platform::TextMetrics before, during, after;
    platform::GetTextMetrics(canvas.dc(), before);
    {
      CFitFontSelector selector(canvas.dc(), kFace, c.text, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom,
                                400);
      EXPECT_EQ(selector.GetFontHeight(), c.height) << c.rect.Height();
      EXPECT_EQ(selector.GetFont() != nullptr, c.height != 0);
      platform::GetTextMetrics(canvas.dc(), during);
      if (c.height == 0) {
        EXPECT_EQ(during.height, before.height) << "the context keeps its font";
      } else {
        // Measured heights may fall up to two pixels below the chosen height.
        EXPECT_LE(during.height, c.height);
        EXPECT_GE(during.height, c.height - 2);
      }
    }
    platform::GetTextMetrics(canvas.dc(), after);
    // Restoration holds in every case, including those where no font was made.
    EXPECT_EQ(after.height, before.height);
  }
}

// Height 0 in a text item fits the font to the narrowed rectangle.
TEST_F(DrawTextTest, FittedTextFillsItsRectangle) {
  platform::MemoryCanvas canvas(200, 40);
  CDrawText text;
  // Height 0 fits the font to the 200 x 40 rectangle, so the glyphs stand more than 28 pixels tall
  // and stay above y 40.
  text.SetText(L"通信料", kBlack, kFace, 0, 400, Rect{0, 0, 200, 40}, 0);
  text.DrawCenter(TestModule(), {}, canvas.dc(), 0);
  Rect ink = canvas.Ink(Rect{0, 0, 200, 40});
  EXPECT_GT(ink.Height(), 28) << "a font of 40 pixels";
  EXPECT_LE(ink.bottom, 40);

  platform::MemoryCanvas narrow(200, 40);
  // SetText replaces everything set before, so the same item is reused with a 50-pixel rectangle,
  // narrowed to 5..45.
  text.SetText(L"通信料", kBlack, kFace, 0, 400, Rect{0, 0, 50, 40}, 0);
  text.DrawCenter(TestModule(), {}, narrow.dc(), 0);
  Rect small = narrow.Ink(Rect{0, 0, 200, 40});
  EXPECT_LT(small.Height(), ink.Height()) << "40 pixels wide leave room for a smaller font only";
  EXPECT_LE(small.right, 45);
}

}  // namespace
