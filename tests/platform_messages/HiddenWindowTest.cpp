/*
 * Checks the hidden-window wrapper through TestWindow, a subclass that records each message its
 * ProcessWindowMessage override receives and each handle passed to OnFinalMessage. The constructor
 * sets the WM_CREATE result and whether WM_CLOSE is claimed. Each test drives Create, SendMessage,
 * Detach or the object's destruction, then compares the recorded sequence with the window's state.
 * The fixture drains the thread's queue after every test, so no posted message or timer reaches
 * the next one.
 */
#include "platform/messages/HiddenWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;

class TestWindow : public HiddenWindow {
 public:
  // createResult is what WM_CREATE returns, and -1 makes creation fail; handleClose true claims
  // WM_CLOSE, so the default close never destroys the window.
  explicit TestWindow(LResult createResult = 0, bool handleClose = false)
      : createResult_(createResult), handleClose_(handleClose) {}
  std::vector<unsigned int> seen;
  std::vector<WindowHandle> finalMessages;
  bool handleDuringCreate = false;

 protected:
  bool ProcessWindowMessage(WindowHandle window, unsigned int message, WParam, LParam, LResult& result) override {
    seen.push_back(message);
    if (message == WM_CREATE) {
      // True only if the handle is already stored and live while WM_CREATE is being handled,
      // before Create has returned.
      handleDuringCreate = Handle() == window && IsWindow(window);
      result = createResult_;
      return true;
    }
    // Returning false leaves WM_CLOSE to the default handling, which destroys the window, as the
    // close test shows.
    if (message == WM_CLOSE) return handleClose_;
    return false;
  }
  void OnFinalMessage(WindowHandle window) override { finalMessages.push_back(window); }

 private:
  LResult createResult_;
  bool handleClose_;
};

// Tests share the thread's queue when run in one process; each leaves it empty.
class HiddenWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::Message message;
    while (platform::PeekMessage(message, platform::WindowHandle(), 0, 0, platform::PM_REMOVE)) {
    }
  }
};

TEST_F(HiddenWindowTest, CreateHandlesCreationBeforeItReturns) {
  TestWindow window;
  const WindowHandle handle = window.Create();
  ASSERT_TRUE(handle);
  EXPECT_EQ(window.seen, std::vector<unsigned int>{WM_CREATE});
  EXPECT_TRUE(window.handleDuringCreate);
  // A second Create on an object that already has a window gives a null handle.
  EXPECT_FALSE(window.Create()) << "one window per object";
}

TEST_F(HiddenWindowTest, ACreateResultOfMinusOneDestroysTheWindowAgain) {
  TestWindow window(-1);
  EXPECT_FALSE(window.Create());
  EXPECT_FALSE(window.Handle());
  // With -1 the window is torn down inside Create, so WM_DESTROY, WM_NCDESTROY and exactly one
  // final message all come before Create returns null.
  EXPECT_EQ(window.seen, (std::vector<unsigned int>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(window.finalMessages.size(), 1u);
}

TEST_F(HiddenWindowTest, AnUnhandledCloseDestroysTheWindowAndAHandledOneDoesNot) {
  TestWindow closing;
  const WindowHandle handle = closing.Create();
  closing.SendMessage(WM_CLOSE);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_FALSE(closing.Handle());
  EXPECT_EQ(closing.seen, (std::vector<unsigned int>{WM_CREATE, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(closing.finalMessages, std::vector<WindowHandle>{handle});

  TestWindow keeping(0, true);
  keeping.Create();
  keeping.SendMessage(WM_CLOSE);
  EXPECT_TRUE(IsWindow(keeping.Handle()));
}

TEST_F(HiddenWindowTest, DetachLeavesTheWindowAndTheObjectsEndRemovesIt) {
  WindowHandle handle;
  {
    TestWindow window;
    window.Create();
    window.SetTimer(1, 10);
    // Detach clears Handle(), yet the window still delivers to this object, as the WM_APP
    // dispatched below reaches its record.
    handle = window.Detach();
    EXPECT_FALSE(window.Handle());
    EXPECT_FALSE(window.PostMessage(WM_APP)) << "a detached object has no window to post to";
    EXPECT_TRUE(PostMessage(handle, WM_APP));
    Message message;
    ASSERT_EQ(GetMessage(message), 1);
    DispatchMessage(message);
    EXPECT_EQ(window.seen.back(), WM_APP);
  }
  // The object is gone: its window with it, and nothing can reach the object any more.
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_FALSE(PostMessage(handle, WM_APP));
  Message message;
  EXPECT_FALSE(PeekMessage(message, WindowHandle(), WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(HiddenWindowTest, MessagesLeftForAGoneWindowAreFetchedButGoNowhere) {
  WindowHandle handle;
  {
    TestWindow window;
    handle = window.Create();
    window.PostMessage(WM_APP);
    window.PostMessage(WM_QUIT);
  }
  Message message;
  // WM_APP was posted before WM_QUIT, so it is fetched first and its dispatch to the gone window
  // returns 0; only then does the quit make GetMessage return 0.
  ASSERT_EQ(GetMessage(message), 1);
  EXPECT_EQ(DispatchMessage(message), 0);
  EXPECT_EQ(GetMessage(message), 0) << "a quit posted before the window went still ends the loop";
}

}  // namespace
