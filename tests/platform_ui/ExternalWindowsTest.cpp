// Top-level windows of another program, found by title and by process on an X display
// that the test starts itself (Xvfb, no window manager).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/core/ChildProcess.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/desktop/ExternalWindows.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/MessageLoop.h"
#include "tests/TestSandbox.h"
#include "tests/VirtualDisplay.h"

namespace {

using namespace platform;
using corvane_test::ReadFile;
using corvane_test::ScopedEnv;
using corvane_test::TempFolder;
using corvane_test::VirtualDisplay;

// The function polls up to 1000 times, 10 ms apart, for about 10 seconds in all. The file counts
// only when it is non-empty and ends in a newline, which keeps a half-written file from being
// accepted. On timeout it returns false, and text keeps the last read.
bool AwaitText(const boost::filesystem::path& path, std::string& text) {
  for (int i = 0; i < 1000; ++i) {
    if (boost::filesystem::exists(path)) {
      text = ReadFile(path);
      if (!text.empty() && text.back() == '\n') return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ExternalWindows, AnotherProgramsWindowIsFoundByTitleAndProcess) {
  TempFolder folder;
  VirtualDisplay display;
  // The test is skipped rather than failed when no virtual display can be started.
  if (!display.Start()) GTEST_SKIP() << corvane_test::kNoXvfb;
  ScopedEnv displayName("DISPLAY", display.Name());

  const std::string title = "ミルカナ ソラネ/ソラネプラス　ノルディカ";
  std::optional<ChildProcess> host;
  {
    // The braces limit this variable to the start of the child, which inherits it. The variable is
    // restored right after. The child receives the title and the path of the file it writes once
    // its window is up.
    ScopedEnv platformName("QT_QPA_PLATFORM", "xcb");
    host = ChildProcess::Start(WINDOW_HOST_PATH, {title, (folder.path() / "ready.txt").string()});
  }
  ASSERT_TRUE(host);
  std::string ready;
  ASSERT_TRUE(AwaitText(folder.path() / "ready.txt", ready)) << "the host window did not come up";

  std::optional<TopLevelWindow> byTitle;
  // The ready file can appear before the window is findable, so the lookup is retried up to 200
  // times, 10 ms apart.
  for (int i = 0; i < 200 && !byTitle; ++i) {
    byTitle = FindTopLevelWindow(Utf8ToWide(title));
    if (!byTitle) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(byTitle);
  EXPECT_EQ(byTitle->processId, host->ProcessId());
  EXPECT_NE(byTitle->x11Window, 0u);
  // own is false for a window of another process. For the test's own window it holds that window's
  // handle.
  EXPECT_FALSE(byTitle->own);

  std::optional<TopLevelWindow> byProcess = FindTopLevelWindowOfProcess(host->ProcessId());
  ASSERT_TRUE(byProcess);
  EXPECT_EQ(byProcess->x11Window, byTitle->x11Window);
  EXPECT_TRUE(SetForegroundWindow(*byProcess));

  // Only the leading part of the title is searched for, and it must not match, so matching is on
  // the whole title. A process id offset by 100000 has no window.
  EXPECT_FALSE(FindTopLevelWindow(L"ミルカナ"));
  EXPECT_FALSE(FindTopLevelWindowOfProcess(host->ProcessId() + 100000));

  ::kill(static_cast<pid_t>(host->ProcessId()), SIGTERM);
  // After SIGTERM the child must exit within the wait. Its window is then polled until it drops
  // out of the lookup.
  ASSERT_TRUE(host->Wait(5000));
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = !FindTopLevelWindow(Utf8ToWide(title));
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

// This dialog handles no message itself, so all of its messages get the default handling.
class TitledDialog : public Dialog {
 protected:
  bool ProcessWindowMessage(UiWindow, unsigned int, WParam, LParam, LResult&) override { return false; }
};

TEST(ExternalWindows, WithoutAnXDisplayOnlyOwnWindowsAreSeen) {
  // The offscreen platform and an empty DISPLAY leave no X display, so only this process's own
  // windows can be found.
  ScopedEnv platformName("QT_QPA_PLATFORM", "offscreen");
  ScopedEnv displayName("DISPLAY", "");
  ResourceModule module;
  DialogTemplate dialog;
  dialog.id = 7;
  dialog.caption = L"自分のウィンドウ";
  dialog.style = WS_POPUP | WS_CAPTION;
  dialog.width = 50;
  dialog.height = 50;
  module.dialogs.push_back(dialog);
  TitledDialog window;
  ASSERT_TRUE(window.Create(&module, 7));
  // Create leaves the window hidden, and hidden windows are not found. After ShowWindow the lookup
  // succeeds and reports this process's id and the window's own handle.
  EXPECT_FALSE(FindTopLevelWindow(L"自分のウィンドウ")) << "a hidden window does not count";
  ShowWindow(window.Handle(), SW_SHOW);
  std::optional<TopLevelWindow> found = FindTopLevelWindow(L"自分のウィンドウ");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->own, window.Handle());
  EXPECT_EQ(found->processId, static_cast<std::uint32_t>(getpid()));
  EXPECT_TRUE(FindTopLevelWindowOfProcess(static_cast<std::uint32_t>(getpid())));
}

}  // namespace
