// Dialogs made from a template: controls, commands, menu, geometry, mouse, capture,
// painting.
#include <gtest/gtest.h>

#include "platform/ui/drawing/GdiImages.h"
#include "platform/ui/drawing/GdiObjects.h"
#include "platform/ui/drawing/GdiShapes.h"
#include "tests/support/ui/DrawingInspection.h"
#include "tests/support/ui/InputSimulation.h"
#include "tests/support/ui/MessageProcessing.h"
#include "tests/support/ui/WindowInspection.h"
#include "platform/ui/windows/UiWindow.h"
#include "tests/platform_ui/UiTestSupport.h"

namespace {

using namespace platform;
using ui_test::RecordingDialog;

// Each test gets a fresh dialog built from the test module's template. The dialog is shown, its
// pending messages are drained and its recording is cleared, so that counts such as "exactly one
// WM_COMMAND" include only what the test itself causes.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT_TRUE inside SetUp stops the test before its body runs if the template cannot be
    // created, so no test works with a null handle.
    ASSERT_TRUE(dialog.Create(ui_test::TestModule(), ui_test::kDialogId));
    window = dialog.Handle();
    ShowWindow(window, SW_SHOW);
    // Showing the window queues activation and paint traffic. Draining it here, before the clear
    // on the next line, keeps those messages out of every test's counts.
    ProcessPendingMessages();
    dialog.received.clear();
  }
  // Destroying the dialog also destroys its child controls, as the DestroyWindow test checks for a
  // button.
  void TearDown() override { DestroyWindow(window); }

  // Client coordinates of a control's centre.
  Point CentreOf(int id) {
    Rect rect;
    // GetWindowRect reports screen coordinates, so the midpoint is taken in screen space and
    // converted afterwards. For example, a screen rect of {100, 200, 180, 224} gives (140, 212),
    // which ScreenToClient then shifts by the client origin.
    GetWindowRect(GetDlgItem(window, id), rect);
    Point point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ScreenToClient(window, point);
    return point;
  }

  RecordingDialog dialog;
  UiWindow window;
};

TEST_F(DialogTest, TemplateGivesCaptionControlsAndInitDialog) {
  // A second dialog is used because the fixture's dialog already had its WM_INITDIALOG cleared in
  // SetUp; a fresh Create must record it exactly once.
  RecordingDialog fresh;
  ASSERT_TRUE(fresh.Create(ui_test::TestModule(), ui_test::kDialogId));
  ASSERT_EQ(fresh.Of(WM_INITDIALOG).size(), 1u);
  EXPECT_EQ(GetWindowText(fresh.Handle()), L"テスト ダイアログ");
  EXPECT_EQ(GetWindowText(GetDlgItem(fresh.Handle(), ui_test::kFirstButton)), L"前へ");
  EXPECT_TRUE(GetDlgItem(fresh.Handle(), ui_test::kFrame));
  // An id that is not in the template yields a null handle.
  EXPECT_FALSE(GetDlgItem(fresh.Handle(), 4242));
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(fresh.Handle(), ui_test::kSecondButton)), ui_test::kSecondButton);
  EXPECT_EQ(GetParent(GetDlgItem(fresh.Handle(), ui_test::kSecondButton)), fresh.Handle());

  RecordingDialog missing;
  // A template id that the module lacks makes Create fail and leaves the dialog with no handle.
  EXPECT_FALSE(missing.Create(ui_test::TestModule(), 999));
  EXPECT_FALSE(missing.Handle());
}

TEST_F(DialogTest, PushButtonsSendCommandWithIdAndClickedNotification) {
  Point first = CentreOf(ui_test::kFirstButton);
  // The coordinates are in the dialog's client space, but they land on the child button. The
  // button turns the press and release into one WM_COMMAND to its parent: the low word holds the
  // control id, the high word holds BN_CLICKED, and lParam holds the button's handle.
  SimulateMouse(window, WM_LBUTTONDOWN, first.x, first.y, MK_LBUTTON);
  SimulateMouse(window, WM_LBUTTONUP, first.x, first.y, 0);
  ASSERT_EQ(dialog.Of(WM_COMMAND).size(), 1u);
  ui_test::Received command = dialog.Of(WM_COMMAND)[0];
  EXPECT_EQ(LowWord(command.wParam), static_cast<unsigned int>(ui_test::kFirstButton));
  EXPECT_EQ(HighWord(command.wParam), BN_CLICKED);
  EXPECT_EQ(static_cast<std::uint64_t>(command.lParam), GetDlgItem(window, ui_test::kFirstButton).Value());
  // The press on a child control is the control's, not the dialog's.
  EXPECT_TRUE(dialog.Of(WM_LBUTTONDOWN).empty());

  // A disabled button stays silent, also for BM_CLICK.
  UiWindow second = GetDlgItem(window, ui_test::kSecondButton);
  // EnableWindow returns the previous disabled state. False here means the button was enabled
  // before; the true at the re-enable below means it had been disabled.
  EXPECT_FALSE(EnableWindow(second, false));
  EXPECT_FALSE(IsWindowEnabled(second));
  dialog.received.clear();
  Point point = CentreOf(ui_test::kSecondButton);
  SimulateMouse(window, WM_LBUTTONDOWN, point.x, point.y, MK_LBUTTON);
  SimulateMouse(window, WM_LBUTTONUP, point.x, point.y, 0);
  // Even a programmatic BM_CLICK sends no command while the button is disabled; only after
  // re-enabling does the same message produce one.
  SendMessage(second, BM_CLICK);
  EXPECT_TRUE(dialog.Of(WM_COMMAND).empty());
  EXPECT_TRUE(EnableWindow(second, true));
  SendMessage(second, BM_CLICK);
  ASSERT_EQ(dialog.Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(LowWord(dialog.Of(WM_COMMAND)[0].wParam), static_cast<unsigned int>(ui_test::kSecondButton));
}

TEST_F(DialogTest, MenuItemSendsItsCommand) {
  EXPECT_EQ(GetMenuPopupText(window, 0), L"設定");
  EXPECT_EQ(GetMenuItemText(window, ui_test::kMenuCommand), L"回線品目の設定");
  // A menu command arrives as WM_COMMAND with notification code 0 and lParam 0, which tells it
  // apart from a control's notification. Id 1 is not on the menu, so triggering it fails.
  ASSERT_TRUE(TriggerMenuCommand(window, ui_test::kMenuCommand));
  ASSERT_EQ(dialog.Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(dialog.Of(WM_COMMAND)[0].wParam, MakeWParam(ui_test::kMenuCommand, 0));
  EXPECT_EQ(dialog.Of(WM_COMMAND)[0].lParam, 0);
  EXPECT_FALSE(TriggerMenuCommand(window, 1));
}

TEST_F(DialogTest, ClientSizeFollowsFrameAndControlsMoveInClientCoordinates) {
  Rect outer, client;
  ASSERT_TRUE(GetWindowRect(window, outer));
  ASSERT_TRUE(GetClientRect(window, client));
  // The frame size is the outer size minus the client size, and it includes the caption and the
  // menu bar. For example, if the outer rect is 16 wider and 59 taller than the client, asking for
  // 516x579 gives a client area of exactly 500x520.
  int frameWidth = outer.Width() - client.Width();
  int frameHeight = outer.Height() - client.Height();
  EXPECT_GT(frameHeight, 0) << "the menu bar lies outside the client area";
  // The requested outer size is the measured frame plus the wanted client size. The final false
  // asks for no repaint.
  ASSERT_TRUE(MoveWindow(window, 20, 30, frameWidth + 500, frameHeight + 520, false));
  ASSERT_TRUE(GetClientRect(window, client));
  EXPECT_EQ(client, (Rect{0, 0, 500, 520}));

  UiWindow frame = GetDlgItem(window, ui_test::kFrame);
  // A child's position is given in its parent's client coordinates. It is verified by converting
  // the child's screen rect back with ScreenToClient.
  ASSERT_TRUE(MoveWindow(frame, 5, 65, 490, 180, false));
  Rect frameRect;
  ASSERT_TRUE(GetWindowRect(frame, frameRect));
  Point corner{frameRect.left, frameRect.top};
  ASSERT_TRUE(ScreenToClient(window, corner));
  EXPECT_EQ(corner.x, 5);
  EXPECT_EQ(corner.y, 65);
  // The expected client rect equals the full 490x180 size, so the frame control has no non-client
  // border.
  ASSERT_TRUE(GetClientRect(frame, frameRect));
  EXPECT_EQ(frameRect, (Rect{0, 0, 490, 180}));

  EXPECT_FALSE(IsTopMost(window));
  // SWP_NOMOVE | SWP_NOSIZE make the zero position and size arguments ignored. Only the z-order
  // changes, which the unchanged client rect and visibility confirm.
  ASSERT_TRUE(SetWindowPos(window, ZOrder::TopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(IsTopMost(window));
  EXPECT_TRUE(IsWindowVisible(window));
  ASSERT_TRUE(GetClientRect(window, client));
  EXPECT_EQ(client, (Rect{0, 0, 500, 520}));

  Rect work = GetWorkArea();
  EXPECT_GT(work.Width(), 0);
  EXPECT_GT(work.Height(), 0);
}

TEST_F(DialogTest, MouseMessagesCarryKeyFlagsAndSignedCoordinates) {
  struct Case {
    unsigned int message;
    int x, y;
    unsigned int flags;
  };
  const Case cases[] = {
      {WM_MOUSEMOVE, 200, 150, 0},
      {WM_LBUTTONDOWN, 201, 151, MK_LBUTTON},
      {WM_LBUTTONDOWN, 202, 152, MK_LBUTTON | MK_SHIFT},
      {WM_LBUTTONDOWN, 203, 153, MK_LBUTTON | MK_CONTROL},
      {WM_MOUSEMOVE, 204, 154, MK_LBUTTON | MK_SHIFT | MK_CONTROL},
      {WM_LBUTTONUP, 205, 155, 0},
      {WM_RBUTTONDOWN, 206, 156, MK_RBUTTON},
      {WM_RBUTTONUP, 207, 157, 0},
  };
  // Each case clears the recording first, so exactly one message of that kind is expected. wParam
  // must equal the key flags bit for bit, and the coordinates come back through the lParam
  // decoders.
  for (const Case& c : cases) {
    dialog.received.clear();
    ASSERT_TRUE(SimulateMouse(window, c.message, c.x, c.y, c.flags));
    std::vector<ui_test::Received> got = dialog.Of(c.message);
    ASSERT_EQ(got.size(), 1u) << "message " << c.message;
    EXPECT_EQ(got[0].wParam, c.flags) << "message " << c.message;
    EXPECT_EQ(XFromLParam(got[0].lParam), c.x);
    EXPECT_EQ(YFromLParam(got[0].lParam), c.y);
  }

  // With the capture held, moves outside the window (and over a child control) are the
  // window's, at negative coordinates.
  EXPECT_FALSE(SetCapture(window));
  EXPECT_EQ(GetCapture(), window);
  Point button = CentreOf(ui_test::kFirstButton);
  // These points lie above and left of the client area (negative values), over the child button,
  // and far beyond the right edge. All of them must reach the dialog while it holds the capture.
  const Point outside[] = {{-5, -7}, {button.x, button.y}, {3000, 10}};
  for (Point point : outside) {
    dialog.received.clear();
    SimulateMouse(window, WM_MOUSEMOVE, point.x, point.y, 0);
    ASSERT_EQ(dialog.Of(WM_MOUSEMOVE).size(), 1u);
    EXPECT_EQ(XFromLParam(dialog.Of(WM_MOUSEMOVE)[0].lParam), point.x);
    EXPECT_EQ(YFromLParam(dialog.Of(WM_MOUSEMOVE)[0].lParam), point.y);
  }
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_FALSE(GetCapture());
  dialog.received.clear();
  // After the release, a move at the same point over the button belongs to the button, so the
  // dialog records nothing.
  SimulateMouse(window, WM_MOUSEMOVE, button.x, button.y, 0);
  EXPECT_TRUE(dialog.Of(WM_MOUSEMOVE).empty()) << "without capture the control under the mouse gets it";
}

TEST(MouseLParam, SignedHalvesRoundTrip) {
  // The points cover zero, both 16-bit extremes and mixed signs. For example, (-1, -1) packs to
  // all-ones halves and must decode back to -1, not 65535, which proves that the decoders
  // sign-extend.
  const Point points[] = {{0, 0}, {-1, -1}, {32767, -32768}, {-300, 520}};
  for (Point point : points) {
    LParam value = MakeLParam(point.x, point.y);
    EXPECT_EQ(XFromLParam(value), point.x);
    EXPECT_EQ(YFromLParam(value), point.y);
  }
}

TEST_F(DialogTest, CursorsSwapAndReportThePreviousOne) {
  CursorHandle hand = LoadCursor(IDC_HAND);
  CursorHandle arrow = LoadCursor(IDC_ARROW);
  ASSERT_NE(hand, 0);
  ASSERT_NE(arrow, 0);
  // An unknown cursor id such as 12345 gives 0 rather than a fallback cursor.
  EXPECT_EQ(LoadCursor(12345), 0);
  // This sets a known starting cursor, so the next SetCursor can be checked to return exactly that
  // one.
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(hand), arrow);
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(SetCursor(arrow), hand);
}

TEST_F(DialogTest, CloseBecomesCancelUnlessHandled) {
  // With no answer installed, the dialog's default handling turns WM_CLOSE into a WM_COMMAND with
  // IDCANCEL. ProcessPendingMessages lets that command arrive before the count is checked.
  SendMessage(window, WM_CLOSE);
  ProcessPendingMessages();
  ASSERT_EQ(dialog.Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(LowWord(dialog.Of(WM_COMMAND)[0].wParam), static_cast<unsigned int>(IDCANCEL));

  dialog.received.clear();
  // Returning true for WM_CLOSE marks it as handled. The default conversion to IDCANCEL then does
  // not run, and the window stays alive.
  dialog.answer = [](unsigned int message, WParam, LParam, LResult& result) {
    result = 0;
    return message == WM_CLOSE;
  };
  SendMessage(window, WM_CLOSE);
  ProcessPendingMessages();
  EXPECT_EQ(dialog.Of(WM_CLOSE).size(), 1u);
  EXPECT_TRUE(dialog.Of(WM_COMMAND).empty());
  EXPECT_TRUE(IsWindow(window)) << "closing never destroys by itself";
}

// The window paints red through a memory bitmap; erasing happens only when asked.
TEST_F(DialogTest, PaintIsDoubleBufferedAndEraseOnlyOnRequest) {
  // lastErase starts as true, so a false afterwards proves that a paint ran and reported that no
  // erase was pending.
  int paints = 0;
  bool lastErase = true;
  // The handler fills a client-sized memory bitmap red and copies it to the window in one BitBlt.
  // The old bitmap is selected back before DeleteObject, because a bitmap still selected into a
  // context cannot be deleted, as GdiTest shows.
  dialog.answer = [&](unsigned int message, WParam, LParam, LResult& result) {
    if (message != WM_PAINT) return false;
    ++paints;
    PaintStruct paint;
    DcHandle dc = BeginPaint(window, paint);
    lastErase = paint.erase;
    Rect client;
    GetClientRect(window, client);
    DcHandle memory = CreateCompatibleDC(dc);
    GdiObjectHandle bitmap = CreateCompatibleBitmap(dc, client.Width(), client.Height());
    GdiObjectHandle old = SelectObject(memory, bitmap);
    GdiObjectHandle red = CreateSolidBrush(Rgb(255, 0, 0));
    FillRect(memory, client, red);
    BitBlt(dc, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(red));
    DeleteDC(memory);
    EndPaint(window, paint);
    result = 0;
    return true;
  };
  // Invalidating with erase set to false must produce paints but no WM_ERASEBKGND.
  ASSERT_TRUE(InvalidateRect(window, nullptr, false));
  ASSERT_TRUE(UpdateWindow(window));
  EXPECT_GE(paints, 1);
  EXPECT_TRUE(dialog.Of(WM_ERASEBKGND).empty());

  int before = paints;
  Rect part{0, 0, 10, 10};
  // Only a 10x10 corner is invalidated. RDW_UPDATENOW paints it before RedrawWindow returns, so
  // the count rises without pumping messages.
  ASSERT_TRUE(RedrawWindow(window, &part, RDW_INVALIDATE | RDW_UPDATENOW));
  EXPECT_GT(paints, before) << "RDW_UPDATENOW paints before returning";

  dialog.received.clear();
  // Invalidating with erase set to true sends exactly one WM_ERASEBKGND. The dialog's default
  // handling erases, so BeginPaint then reports erase as false.
  InvalidateRect(window, nullptr, true);
  UpdateWindow(window);
  EXPECT_EQ(dialog.Of(WM_ERASEBKGND).size(), 1u);
  EXPECT_FALSE(lastErase) << "the default WM_ERASEBKGND erased";

  // The bottom-right corner, two pixels in from the edge, is far from the controls, so it shows
  // the handler's red rather than a child.
  std::optional<PixelImage> picture = CaptureClientArea(window);
  ASSERT_TRUE(picture);
  Rect client;
  GetClientRect(window, client);
  EXPECT_EQ(picture->width, client.Width());
  // A corner far from the buttons shows the window's own painting.
  EXPECT_EQ(picture->At(picture->width - 2, picture->height - 2), Rgb(255, 0, 0));
}

TEST_F(DialogTest, EscapeThroughDialogKeyboardHandlingIsCancel) {
  // The filter hands each message to IsDialogMessage. When that returns true, the message counts
  // as used and is not dispatched, so Escape becomes IDCANCEL and the dialog never sees
  // WM_KEYDOWN.
  struct KeyboardFilter : MessageFilter {
    UiWindow dialog;
    bool PreTranslateMessage(UiMessage& message) override { return IsDialogMessage(dialog, message); }
  };
  MessageLoop loop;
  KeyboardFilter filter;
  filter.dialog = window;
  loop.AddMessageFilter(&filter);
  ASSERT_TRUE(SimulateKey(window, VK_ESCAPE));
  ASSERT_EQ(dialog.Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(LowWord(dialog.Of(WM_COMMAND)[0].wParam), static_cast<unsigned int>(IDCANCEL));
  EXPECT_TRUE(dialog.Of(WM_KEYDOWN).empty()) << "used up by the filter";
}

TEST_F(DialogTest, DestroyWindowSendsDestroyAndInvalidatesHandles) {
  UiWindow button = GetDlgItem(window, ui_test::kFirstButton);
  // Destroying the dialog also invalidates its children's handles and clears the dialog's own
  // handle. Posting, sending and setting text on the dead handle then fail, and SendMessage
  // returns 0.
  ASSERT_TRUE(DestroyWindow(window));
  EXPECT_EQ(dialog.Of(WM_DESTROY).size(), 1u);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindow(button));
  EXPECT_FALSE(dialog.Handle());
  EXPECT_FALSE(PostMessage(window, WM_APP + 1));
  EXPECT_EQ(SendMessage(window, WM_APP + 1), 0);
  EXPECT_FALSE(SetWindowText(window, L"x"));
}

}  // namespace
