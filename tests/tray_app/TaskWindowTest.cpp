// The task window in this process, off screen: the icon's click state machine, its
// menu, the commands, closing, and the installation date of summarydata.xml.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/NamedMutex.h"
#include "platform/ui/desktop/PopupMenu.h"
#include "tests/support/ui/InputSimulation.h"
#include "tests/support/ui/MessageProcessing.h"
#include "tests/support/ui/PopupMenuControl.h"
#include "tests/support/ui/WindowInspection.h"
#include "platform/ui/windows/CursorPosition.h"
#include "platform/ui/windows/MessageLoop.h"
#include "resources/tray/TrayResources.h"
#include "tests/DebugOutputCapture.h"
#include "tests/tray_app/TraySandbox.h"
#include "tray/TaskWindow.h"
#include "tray/WinMain.h"

namespace tray_app_test {
namespace {

using Velunor::Quillon::Resident::CTaskWindow;
using Velunor::Quillon::Resident::GetTrayResources;
using Velunor::Quillon::Resident::ID_TRAY_ICON;
using Velunor::Quillon::Resident::WM_TRAY_NOTIFY;

void StartToolkit() {
  // The lambda runs once per process, so every fixture and test in this file shares one toolkit
  // instance.
  static bool started = [] {
    // The offscreen platform needs no display, so the task window and its menus exist without a
    // screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static storage, because Qt keeps argc and argv for as long as the application object lives.
    static int argc = 1;
    static char name[] = "tray_app_window_test";
    static char* argv[] = {name, nullptr};
    platform::StartUi(argc, argv);
    return true;
  }();
  (void)started;
}

class TaskWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartToolkit();
    // Create returns 1 on success; every test below needs the hidden window and its handle.
    ASSERT_EQ(window_.Create(), 1);
    // TrackPopupMenu blocks while its menu is open. The hook records the menu, then either chooses
    // chooseInMenu_ or closes the menu, so the call returns and the test can go on.
    platform::SetPopupMenuHook([this](const platform::OpenPopupMenu& menu) {
      menus_.push_back(menu);
      if (chooseInMenu_ != 0) {
        platform::ChoosePopupMenuCommand(chooseInMenu_);
      } else {
        platform::ClosePopupMenu();
      }
    });
  }
  // The hook captures this fixture, so it must be cleared before the fixture is destroyed.
  void TearDown() override { platform::SetPopupMenuHook(nullptr); }

  // Sent synchronously: the icon id travels in wParam and the mouse message in lParam, as the
  // notification area would deliver them.
  void Notify(unsigned int mouseMessage, unsigned int iconId = ID_TRAY_ICON) {
    platform::SendMessage(window_.Handle(), WM_TRAY_NOTIFY, iconId, static_cast<platform::LParam>(mouseMessage));
  }

  // The launches since the last call. A marker launch follows them; the stand-ins run
  // side by side, so the wait is for the marker and for every launch the test expects
  // (a busy machine may run the marker's stand-in first), then a short while for any
  // unexpected one to land.
  std::vector<std::string> TakeLaunches(const std::vector<std::string>& expected) {
    platform::ProcessPendingMessages();
    // ShowGraph(1) is what launches the "viewer -PreviousMonth" marker looked for below.
    window_.ShowGraph(1);
    EXPECT_TRUE(WaitFor([&] {
      std::vector<std::string> lines = sandbox_.Launched();
      if (std::find(lines.begin(), lines.end(), "viewer -PreviousMonth") == lines.end()) return false;
      for (const std::string& launch : expected) {
        // Counts are compared per distinct string: for expected {"viewer", "viewer"}, two "viewer"
        // lines must have arrived.
        if (std::count(lines.begin(), lines.end(), launch) < std::count(expected.begin(), expected.end(), launch)) {
          return false;
        }
      }
      return true;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::string> lines = sandbox_.Launched();
    sandbox_.ClearLaunched();
    // The marker is the fixture's own launch, so it is removed and the caller sees only the
    // launches it caused.
    lines.erase(std::remove(lines.begin(), lines.end(), "viewer -PreviousMonth"), lines.end());
    return lines;
  }

  TraySandbox sandbox_;
  // Members are built in declaration order, so the sandbox is in place before the window is
  // constructed.
  CTaskWindow window_{GetTrayResources()};
  // Each menu the hook saw, in order. Tests clear it before each case.
  std::vector<platform::OpenPopupMenu> menus_;
  // 0 means the hook closes the menu without a choice.
  int chooseInMenu_ = 0;
};

TEST_F(TaskWindowTest, ButtonSequencesOnTheIconStartTheViewerOrOpenTheMenu) {
  using namespace platform;
  struct Case {
    const char* name;
    std::vector<unsigned int> messages;
    unsigned int iconId;
    std::size_t viewerStarts;
    std::size_t menus;
  };
  const Case cases[] = {
      {"left press, move, release", {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}, ID_TRAY_ICON, 1, 0},
      {"double click", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, ID_TRAY_ICON, 1, 0},
      {"right press, left release", {WM_RBUTTONDOWN, WM_LBUTTONUP}, ID_TRAY_ICON, 0, 0},
      {"right press, move, right release", {WM_RBUTTONDOWN, WM_MOUSEMOVE, WM_RBUTTONUP}, ID_TRAY_ICON, 0, 1},
      {"left press, right release", {WM_LBUTTONDOWN, WM_RBUTTONUP}, ID_TRAY_ICON, 0, 0},
      {"middle button between press and release", {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_LBUTTONUP}, ID_TRAY_ICON, 0, 0},
      {"right double click", {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP}, ID_TRAY_ICON, 0, 0},
      {"releases without presses", {WM_LBUTTONUP, WM_RBUTTONUP}, ID_TRAY_ICON, 0, 0},
      {"another icon's clicks", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}, ID_TRAY_ICON + 1, 0, 0},
  };
  // All cases run on one window, so each relies on the one before it having left both presses
  // disarmed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menus_.clear();
    for (unsigned int message : c.messages) Notify(message, c.iconId);
    // viewerStarts copies of "viewer" are awaited, so a case with 0 waits only for the marker.
    std::vector<std::string> launches = TakeLaunches(std::vector<std::string>(c.viewerStarts, "viewer"));
    EXPECT_EQ(std::count(launches.begin(), launches.end(), "viewer"), static_cast<long>(c.viewerStarts));
    // The total equals the viewer count, so any other launch, such as the uninstaller, fails the
    // case.
    EXPECT_EQ(launches.size(), c.viewerStarts);
    EXPECT_EQ(menus_.size(), c.menus);
    // Every sequence ends disarmed, so none leaks into the next.
    EXPECT_EQ(window_.IsLeftArmed(), 0);
    EXPECT_EQ(window_.IsRightArmed(), 0);
  }
}

TEST_F(TaskWindowTest, AnotherIconsCallbackLeavesTheArmedPressAlone) {
  Notify(platform::WM_LBUTTONDOWN);
  // The right press belongs to another icon and must not cancel the left press armed just before.
  Notify(platform::WM_RBUTTONDOWN, ID_TRAY_ICON + 1);
  EXPECT_EQ(window_.IsLeftArmed(), 1);
  // The release now completes the click armed at the start, giving exactly one viewer launch.
  Notify(platform::WM_LBUTTONUP);
  EXPECT_EQ(TakeLaunches({"viewer"}), std::vector<std::string>{"viewer"});
}

TEST_F(TaskWindowTest, MenuOpensAtTheCursorAndItsItemsStartTheViewerAndTheUninstaller) {
  struct Case {
    int command;
    std::vector<std::string> launches;
  };
  const Case cases[] = {{Velunor::Quillon::Resident::ID_SHOW_GRAPH, {"viewer"}},
                        {Velunor::Quillon::Resident::ID_UNINSTALL, {"uninstaller"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    menus_.clear();
    chooseInMenu_ = c.command;
    // The cursor is placed first, because the menu is opened at the cursor position.
    ASSERT_TRUE(platform::SetCursorPos(600, 400));
    Notify(platform::WM_RBUTTONDOWN);
    Notify(platform::WM_RBUTTONUP);
    ASSERT_EQ(menus_.size(), 1u);
    const platform::OpenPopupMenu& menu = menus_[0];
    EXPECT_EQ(menu.texts, (std::vector<std::wstring>{L"通信料診断画面の表示", L"アンインストール"}));
    // These are the ids of ID_SHOW_GRAPH and ID_UNINSTALL, the same numbers sent directly in the
    // command test.
    EXPECT_EQ(menu.commandIds, (std::vector<int>{210, 220}));
    // Right-aligned: the menu's right edge and top at the cursor.
    EXPECT_EQ(menu.rect.right, 600);
    EXPECT_EQ(menu.rect.top, 400);
    EXPECT_EQ(TakeLaunches(c.launches), c.launches);
  }
}

TEST_F(TaskWindowTest, CommandsOfTheMenuActAndEveryOtherCommandDoesNothing) {
  struct Case {
    unsigned int command;
    std::vector<std::string> launches;
  };
  // 211 is next to a real id, and IDOK and IDCANCEL are common dialog commands; none of the three
  // may launch anything.
  const Case cases[] = {{210, {"viewer"}}, {220, {"uninstaller"}}, {platform::IDOK, {}}, {platform::IDCANCEL, {}},
                        {211, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The notification code is BN_CLICKED, as a button would send it; only the low word, the id,
    // selects the action.
    platform::SendMessage(window_.Handle(), platform::WM_COMMAND, platform::MakeWParam(c.command, platform::BN_CLICKED));
    EXPECT_EQ(TakeLaunches(c.launches), c.launches);
  }
}

TEST_F(TaskWindowTest, TheWindowStaysHiddenAndCloseEndsTheLoopWithZero) {
  platform::UiWindow handle = window_.Handle();
  EXPECT_FALSE(platform::IsWindowVisible(handle));
  EXPECT_EQ(platform::GetWindowText(handle), L"CorvaneTray");
  platform::MessageLoop loop;
  // The close is posted, not sent, so it is handled inside loop.Run and the loop's exit code can
  // be checked.
  platform::PostMessage(handle, platform::WM_CLOSE);
  EXPECT_EQ(loop.Run(), 0);
  // The object has let go of its window; commands reach nobody now.
  EXPECT_FALSE(window_.Handle());
  // The old handle no longer reaches the object, so even the viewer's id, 210, launches nothing.
  platform::SendMessage(handle, platform::WM_COMMAND, platform::MakeWParam(210, 0));
  EXPECT_TRUE(TakeLaunches({}).empty());
}

TEST(TrayWinMainTest, SecondCopyEndsAtOnceWithZero) {
  StartToolkit();
  corvane_test::Sandbox sandbox;
  std::unique_ptr<platform::NamedMutex> first =
      platform::NamedMutex::Create(Velunor::Quillon::Resident::kTrayMutexName, false);
  ASSERT_TRUE(first);
  // Had it gone past the mutex, it would sit in its message loop and never return.
  EXPECT_EQ(Velunor::Quillon::Resident::WinMain(GetTrayResources(), nullptr, L"", platform::SW_SHOWDEFAULT), 0);
}

TEST(TrayWinMainTest, AMutexThatCanBeMadeInNoFolderEndsItWithOneNotAsASecondCopy) {
  StartToolkit();
  corvane_test::Sandbox sandbox;
  // The runtime folder's lock folder is open to others, and so is the state folder that
  // the private one would go into.
  const boost::filesystem::path refused = sandbox.RuntimeFolder() / "corvane";
  const boost::filesystem::path openState = sandbox.Root() / "open-state";
  for (const boost::filesystem::path& folder : {refused, openState}) {
    boost::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), folder == refused ? 0755 : 0777);
  }
  // XDG_STATE_HOME is set only for this scope and points at the world-writable folder made above.
  corvane_test::ScopedEnv stateHome("XDG_STATE_HOME", openState.string());
  // With the lock unavailable in both folders, WinMain must fail with 1 instead of quitting with 0
  // as a second copy would.
  EXPECT_EQ(Velunor::Quillon::Resident::WinMain(GetTrayResources(), nullptr, L"", platform::SW_SHOWDEFAULT), 1);
}

// summarydata.xml's install_date.
class InstallDateTest : public ::testing::Test {
 protected:
  void WriteSummary(const std::string& bytes) { sandbox_.WriteData("summarydata.xml", bytes); }

  corvane_test::Sandbox sandbox_;
  // Collects the debug output lines, which tell the non-numeric case apart from the others.
  corvane_test::DebugOutputCapture capture_;
};

TEST_F(InstallDateTest, ARealDayGivesThatDayAtMidnightAndEverythingElseGivesZero) {
  struct Case {
    const char* name;
    const char* summary;  // nullptr: no file
    int result;
    platform::DateTime date;
    bool debugLine;
  };
  // An arbitrary sentinel: a failed read must leave the caller's date exactly as it was.
  const platform::DateTime untouched(2001, 2, 3, 4, 5, 6);
  const Case cases[] = {
      {"a real day", "<summary><install_date>20240315</install_date></summary>", 1, platform::DateTime(2024, 3, 15), false},
      {"any root name, other children first",
       "<?xml version=\"1.0\" ?><x><year/><install_date>20000229</install_date></x>", 1, platform::DateTime(2000, 2, 29), false},
      {"the first install_date counts",
       "<s><install_date>20231201</install_date><install_date>20991231</install_date></s>", 1, platform::DateTime(2023, 12, 1), false},
      {"7 characters", "<s><install_date>2024031</install_date></s>", 0, untouched, false},
      {"9 characters", "<s><install_date>202403150</install_date></s>", 0, untouched, false},
      {"a part that is not a number", "<s><install_date>2024ab15</install_date></s>", 0, untouched, true},
      {"month 13", "<s><install_date>20241315</install_date></s>", 0, untouched, false},
      {"29 February of a common year", "<s><install_date>20230229</install_date></s>", 0, untouched, false},
      {"year before 100", "<s><install_date>00990101</install_date></s>", 0, untouched, false},
      {"empty element", "<s><install_date/></s>", 0, untouched, false},
      {"install_date below another element", "<s><x><install_date>20240315</install_date></x></s>", 0, untouched, false},
      {"not XML", "install_date 20240315", 0, untouched, false},
      {"empty file", "", 0, untouched, false},
      {"no file", nullptr, 0, untouched, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is removed first, so the "no file" case sees none left over from the case before.
    boost::filesystem::remove(sandbox_.DataFolder() / "summarydata.xml");
    if (c.summary != nullptr) WriteSummary(c.summary);
    capture_.Clear();
    // A fresh window per case, so nothing read in an earlier case carries over.
    CTaskWindow window(GetTrayResources());
    platform::DateTime date = untouched;
    EXPECT_EQ(window.GetInstallDate(date), c.result);
    EXPECT_EQ(date, c.date);
    // Only the non-numeric part case is expected to write a debug line; every other failure stays
    // silent.
    EXPECT_EQ(!capture_.Texts().empty(), c.debugLine);
  }
}

}  // namespace
}  // namespace tray_app_test
