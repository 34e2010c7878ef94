// Picture buttons: the mouse state machine on a real window (capture, cursor, repaint
// of the button's rectangle) and the picture each state draws.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/ui/drawing/GdiImages.h"
#include "tests/support/ui/DrawingInspection.h"
#include "tests/support/ui/InputSimulation.h"
#include "tests/support/ui/MessageProcessing.h"
#include "tests/support/ui/WindowInspection.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace {

using namespace widget_test;
using Velunor::Quillon::Ui::CDrawButton;
using platform::MK_CONTROL;
using platform::MK_LBUTTON;
using platform::MK_SHIFT;
using platform::Rect;
using platform::WM_LBUTTONDOWN;
using platform::WM_MOUSEMOVE;

// In the steps below, x = 50 falls in `kSecond` only, so a button's right edge lies outside it.
const Rect kFirst{10, 10, 50, 30};
const Rect kSecond{50, 10, 90, 30};  // shares the first one's right edge

// Compares repaints as sets, so order and repeats do not matter: `{kFirst, kFirst}` equals
// `{kFirst}`.
std::set<std::tuple<int, int, int, int>> Distinct(const std::vector<Rect>& rects) {
  std::set<std::tuple<int, int, int, int>> result;
  for (const Rect& r : rects) result.insert({r.left, r.top, r.right, r.bottom});
  return result;
}

class DrawButtonTest : public ::testing::Test {
 protected:
  // The second button has no pressed picture. Both are set before `Open` so the host draws them
  // from its first paint, and the repaints recorded while showing are cleared so the steps see
  // only their own.
  void SetUp() override {
    StartToolkit();
    host_.buttons.resize(2);
    host_.buttons[0].SetButton(kFirst, kRedPicture, kGreenPicture, kBluePicture);
    host_.buttons[1].SetButton(kSecond, kRedPicture, kGreenPicture, 0);
    ASSERT_TRUE(host_.Open());
    platform::ShowWindow(host_.Handle(), platform::SW_SHOW);
    platform::ProcessPendingMessages();
    host_.painted.clear();
  }
  // Releases capture first, so a capture held when an assertion stopped a test midway does not
  // carry over to the next test.
  void TearDown() override {
    platform::ReleaseCapture();
    platform::DestroyWindow(host_.Handle());
    platform::ProcessPendingMessages();
  }

  ButtonHost host_;
};

// Every row is one mouse message on the real road (capture, then the window) and what
// must hold afterwards. cursor 0: not looked at.
TEST_F(DrawButtonTest, MouseStateMachineFollowsThePointer) {
  // `first` and `second` are the expected states of the two buttons: 0 normal, 1 hover, 2 pressed.
  // `repainted` lists the button rectangles invalidated by that step.
  struct Step {
    const char* what;
    unsigned int message;
    int x, y;
    unsigned int keys;
    int first, second;
    bool captured;
    int cursor;
    std::vector<Rect> repainted;
  };
  const int hand = platform::IDC_HAND, arrow = platform::IDC_ARROW;
  // Traced: a press on a normal button only makes it hover, and a second press makes it pressed. A
  // move without the button held turns pressed back to hover. Moving to x = 50 leaves the first
  // button and enters the second, so both repaint. Leaving the window drops capture and shows the
  // arrow. Coming back at 89,29, the last pixel inside `kSecond`, takes the capture again.
  const Step steps[] = {
      {"outside both", WM_MOUSEMOVE, 5, 5, 0, 0, 0, false, 0, {}},
      {"a press from normal only hovers", WM_LBUTTONDOWN, 20, 20, MK_LBUTTON, 1, 0, true, hand, {kFirst}},
      {"moving within", WM_MOUSEMOVE, 25, 20, 0, 1, 0, true, hand, {}},
      {"press", WM_LBUTTONDOWN, 25, 20, MK_LBUTTON, 2, 0, true, hand, {kFirst}},
      {"dragging within", WM_MOUSEMOVE, 26, 21, MK_LBUTTON, 2, 0, true, hand, {}},
      {"released", WM_MOUSEMOVE, 27, 21, 0, 1, 0, true, hand, {kFirst}},
      {"press with Shift", WM_LBUTTONDOWN, 27, 21, MK_LBUTTON | MK_SHIFT, 2, 0, true, hand, {kFirst}},
      {"straight onto the neighbour", WM_MOUSEMOVE, 50, 20, 0, 0, 1, true, hand, {kFirst, kSecond}},
      {"press with Ctrl", WM_LBUTTONDOWN, 60, 20, MK_LBUTTON | MK_CONTROL, 0, 2, true, hand, {kSecond}},
      {"pressed and leaving the window", WM_MOUSEMOVE, -20, -7, MK_LBUTTON, 0, 0, false, arrow, {kSecond}},
      {"back in from outside", WM_MOUSEMOVE, 89, 29, 0, 0, 1, true, hand, {kSecond}},
      {"hovered and leaving the window", WM_MOUSEMOVE, 300, 300, 0, 0, 0, false, arrow, {kSecond}},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(platform::SimulateMouse(host_.Handle(), step.message, step.x, step.y, step.keys)) << step.what;
    platform::ProcessPendingMessages();
    EXPECT_EQ(host_.buttons[0].GetMouseState(), step.first) << step.what;
    EXPECT_EQ(host_.buttons[1].GetMouseState(), step.second) << step.what;
    EXPECT_EQ(platform::GetCapture() == host_.Handle(), step.captured) << step.what;
    if (step.cursor != 0) {
      EXPECT_EQ(platform::GetCursor(), step.cursor) << step.what;
    }
    // `painted` is cleared after each row, so every row checks only the repaints its own message
    // caused.
    EXPECT_EQ(Distinct(host_.painted), Distinct(step.repainted)) << step.what;
    host_.painted.clear();
  }
}

// The capture the window already holds is kept, not taken again, and a window without
// the capture does not release someone else's.
TEST_F(DrawButtonTest, CaptureIsTakenAndReleasedOnlyForItsOwnWindow) {
  // A second window, used to hold the capture while the first one's button handles the mouse.
  ButtonHost other;
  ASSERT_TRUE(other.Open());
  CDrawButton& button = host_.buttons[0];

  // The host already holds the capture before hovering. The check after it shows the capture is
  // still the host's.
  platform::SetCapture(host_.Handle());
  button.OnMouse(host_.Handle(), 20, 20, 0);
  EXPECT_EQ(button.GetMouseState(), CDrawButton::kHover);
  EXPECT_EQ(platform::GetCapture(), host_.Handle());

  // The capture moves to `other`. Leaving the button still resets it to normal, but the capture
  // `other` holds is left as it is.
  platform::SetCapture(other.Handle());
  button.OnMouse(host_.Handle(), 200, 20, 0);
  EXPECT_EQ(button.GetMouseState(), CDrawButton::kNormal);
  EXPECT_EQ(platform::GetCapture(), other.Handle()) << "another window's capture stays";
  // Released here because `TearDown` knows only `host_`.
  platform::ReleaseCapture();
  platform::DestroyWindow(other.Handle());
}

// Which picture each state draws, for each way of leaving pictures out.
TEST_F(DrawButtonTest, EachStateDrawsItsPicture) {
  struct Case {
    int normal, hover, pressed;
    platform::ColorRef inNormal, inHover, inPressed;
  };
  // A missing hover picture falls back to the normal one. A missing pressed picture falls back to
  // whatever hover shows, so `{Red, 0, 0}` is red in every state. Without any picture nothing is
  // drawn and the canvas stays white.
  const Case cases[] = {
      {kRedPicture, kGreenPicture, kBluePicture, kRed, kGreen, kBlue},
      {kRedPicture, kGreenPicture, 0, kRed, kGreen, kGreen},
      {kRedPicture, 0, kBluePicture, kRed, kRed, kBlue},
      {kRedPicture, 0, 0, kRed, kRed, kRed},
      {0, 0, 0, kWhite, kWhite, kWhite},
  };
  for (const Case& c : cases) {
    CDrawButton button;
    button.SetButton(kFirst, c.normal, c.hover, c.pressed);
    const platform::ColorRef expected[] = {c.inNormal, c.inHover, c.inPressed};
    // Normal as made, then hover, then pressed.
    const unsigned int keys[] = {0, 0, MK_LBUTTON};
    for (int state = 0; state < 3; ++state) {
      // Hover comes from a move with no keys, and pressed from a press while hovering. A press on
      // a normal button would only hover.
      if (state > 0) button.OnMouse(host_.Handle(), 20, 20, keys[state]);
      ASSERT_EQ(button.GetMouseState(), state);
      platform::MemoryCanvas canvas(100, 40);
      button.Draw(TestModule(), host_.Handle(), canvas.dc());
      // Corners 10,10 and 49,29 lie inside `kFirst`, while 50,30 and 9,9 lie just outside it, so
      // the right and bottom edges are not drawn.
      EXPECT_EQ(canvas.At(10, 10), expected[state]) << "normal " << c.normal << " state " << state;
      EXPECT_EQ(canvas.At(49, 29), expected[state]) << "normal " << c.normal << " state " << state;
      EXPECT_EQ(canvas.At(50, 30), kWhite) << "nothing beyond the rectangle";
      EXPECT_EQ(canvas.At(9, 9), kWhite);
    }
    // The state still changes and the cursor is set without any picture.
    button.OnMouse(host_.Handle(), 0, 0, 0);
    EXPECT_EQ(button.GetMouseState(), CDrawButton::kNormal);
    EXPECT_EQ(platform::GetCursor(), platform::IDC_ARROW);
  }
}

// What a state change shows on the window itself, painted through its own WM_PAINT.
TEST_F(DrawButtonTest, HoverShowsOnTheWindow) {
  // The first paint after showing has the first button in its normal, red picture.
  std::optional<platform::PixelImage> before = platform::CaptureClientArea(host_.Handle());
  ASSERT_TRUE(before);
  EXPECT_EQ(before->At(20, 20), kRed);
  ASSERT_TRUE(platform::SimulateMouse(host_.Handle(), WM_MOUSEMOVE, 20, 20, 0));
  platform::ProcessPendingMessages();
  std::optional<platform::PixelImage> after = platform::CaptureClientArea(host_.Handle());
  ASSERT_TRUE(after);
  EXPECT_EQ(after->At(20, 20), kGreen);
  // 60,20 lies in `kSecond`, which the move at 20,20 does not touch.
  EXPECT_EQ(after->At(60, 20), kRed) << "the neighbour stays normal";
}

}  // namespace
