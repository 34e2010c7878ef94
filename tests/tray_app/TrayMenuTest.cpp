// The task window's icon on a real notification area, used by hand: a right-click where
// the host shows the icon opens one menu with the program's two items, keys choose one
// and it runs its command; a left click starts the viewer. Built once against an XEmbed
// tray (trayer), where the program shows the menu, and once against a
// StatusNotifierItem host (xfce4-panel's status tray), which draws the menu itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/StringUtil.h"
#include "tests/support/ui/MessageProcessing.h"
#include "tests/support/ui/NotifyIconInspection.h"
#include "tests/support/ui/PopupMenuControl.h"
#include "platform/ui/windows/MessageLoop.h"
#include "resources/tray/TrayResources.h"
#include "tests/tray_app/TrayHosts.h"
#include "tray/TaskWindow.h"

namespace tray_app_test {
namespace {

using Velunor::Quillon::Resident::CTaskWindow;
using Velunor::Quillon::Resident::GetTrayResources;
using Velunor::Quillon::Resident::ID_TRAY_ICON;

#if TRAY_MENU_ON_STATUS_TRAY
using Desktop = StatusTrayDesktop;
#else
using Desktop = XEmbedTrayDesktop;
#endif

constexpr char kClassName[] = "tray_app_menu_test";
// The tray menu's items, in order.
const std::vector<std::string> kItems = {"通信料診断画面の表示", "アンインストール"};

struct Desk {
  VirtualDisplay display;
  Desktop desktop;
  bool started = false;
};

Desk*& StartedDesk() {
  static Desk* desk = nullptr;
  return desk;
}

// The display and its host go when the tests are done, not with the static objects.
class DeskEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    delete StartedDesk();
    StartedDesk() = nullptr;
  }
};
::testing::Environment* const deskEnvironment = ::testing::AddGlobalTestEnvironment(new DeskEnvironment());

// One display, host and session bus for the whole program: the toolkit binds to them
// once.
Desk* TheDesk() {
  static Desk* desk = StartedDesk() = [] {
    auto* made = new Desk();
    made->started = made->display.Start() && made->desktop.Start(made->display.Name());
    if (!made->started) return made;
    setenv("DISPLAY", made->display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", made->desktop.BusAddress().c_str(), 1);
    static int argc = 1;
    static char name[] = "tray_app_menu_test";
    static char* argv[] = {name, nullptr};
    platform::StartUi(argc, argv);
    return made;
  }();
  return desk;
}

void Pump() { platform::ProcessPendingMessages(); }

bool WaitPumping(const std::function<bool()>& condition, int timeoutMs = 30000) {
  return WaitFor(condition, timeoutMs, Pump);
}

std::wstring Wide(const std::string& text) {
  return Velunor::Quillon::Common::ToWideString(text, Velunor::Quillon::Common::kUtf8CodePageFlag);
}

// What one right-click on the icon brought up.
struct Opened {
  bool programs = false;                   // the program's menu opened (its own or the host's)
  std::size_t menusOnScreen = 0;           // pop-up menus shown at once
  int ownMenus = 0;                        // menus the program showed itself
  std::vector<std::wstring> ownTexts;      // the texts of the last of them
};

// The menu that opened held the program's items: its own menu, or the host's alone,
// drawn from what the program registered.
template <typename Host>
void ExpectTheProgramsItems(const Host& host, const Opened& seen) {
  if constexpr (Host::kHostDrawsMenu) {
    EXPECT_EQ(seen.ownMenus, 0) << "the program opened a menu of its own beside the host's";
    const std::vector<std::string> items = host.RegisteredItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(host.MenuLabels(items[0], Pump), kItems);
  } else {
    std::vector<std::wstring> texts;
    for (const std::string& item : kItems) texts.push_back(Wide(item));
    EXPECT_EQ(seen.ownMenus, 1);
    EXPECT_EQ(seen.ownTexts, texts);
  }
}

class TrayMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TheDesk()->started) << "no " << Desktop::kName << " could be started (packages " << Desktop::kPackages
                                    << ")";
    ASSERT_EQ(window_->Create(), 1);
    ASSERT_TRUE(WaitPumping([&] { return Icon().has_value(); })) << Desktop::kName << " shows no icon";
  }
  void TearDown() override {
    platform::SetPopupMenuHook(nullptr);
    platform::SetNotifyIconHostMenuHook(window_->Handle(), ID_TRAY_ICON, nullptr);
  }
  const std::string& Display() const { return TheDesk()->display.Name(); }
  std::optional<platform::Rect> Icon() const { return TheDesk()->desktop.IconRect(screen_, kClassName); }
  // Clicks on the icon a pause apart, as a hand makes them, so that two are never taken
  // for one double click.
  bool ClickIcon(int button) {
    WaitPumping([&] { return std::chrono::steady_clock::now() >= lastClick_ + kClickPause; });
    std::optional<platform::Rect> icon = Icon();
    const bool clicked =
        icon && ClickWithButton(Display(), button, (icon->left + icon->right) / 2, (icon->top + icon->bottom) / 2, Pump);
    lastClick_ = std::chrono::steady_clock::now();
    return clicked;
  }
  // The menus opened since the windows before were there.
  std::size_t NewMenus(const std::set<xcb_window_t>& before) const {
    std::size_t count = 0;
    for (const xcb_window_t window : screen_.Unmanaged()) count += before.count(window) == 0 ? 1 : 0;
    return count;
  }
  bool WaitForLaunches(std::size_t count) {
    return WaitPumping([&] { return sandbox_.Launched().size() >= count; });
  }

  // Right-clicks the icon until the program's menu opens, then presses the keys in it. A
  // host that draws the menu itself shows its own panel menu instead at a click that
  // comes before it has read the program's; that one is closed and the click made again.
  Opened RightClickAndPress(const std::string& keys) {
    Opened seen;
    const std::set<xcb_window_t> before = screen_.Unmanaged();
    auto press = [&] {
      seen.programs = WaitPumping([&] { return NewMenus(before) > 0; });
      seen.menusOnScreen = NewMenus(before);
      EXPECT_TRUE(Xdotool(Display(), "key " + keys));
    };
    // The program's own menu runs a loop of its own, from where the keys are pressed.
    platform::SetPopupMenuHook([&](const platform::OpenPopupMenu& menu) {
      ++seen.ownMenus;
      seen.ownTexts = menu.texts;
      press();
    });
    int hostOpenings = 0;
    platform::SetNotifyIconHostMenuHook(window_->Handle(), ID_TRAY_ICON, [&] { ++hostOpenings; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!seen.programs && std::chrono::steady_clock::now() < deadline) {
      const int openedBefore = hostOpenings;
      if (!ClickIcon(3) || !WaitPumping([&] { return seen.ownMenus > 0 || NewMenus(before) > 0; })) continue;
      if (seen.ownMenus > 0) break;
      if (WaitPumping([&] { return hostOpenings > openedBefore; }, 10000)) {
        press();
      } else {
        Xdotool(Display(), "key Escape");
      }
      WaitPumping([&] { return NewMenus(before) == 0; });
    }
    EXPECT_TRUE(WaitPumping([&] { return NewMenus(before) == 0; })) << "the menu stayed open";
    platform::SetPopupMenuHook(nullptr);
    platform::SetNotifyIconHostMenuHook(window_->Handle(), ID_TRAY_ICON, nullptr);
    return seen;
  }

  static constexpr std::chrono::seconds kClickPause{1};

  TraySandbox sandbox_;
  std::chrono::steady_clock::time_point lastClick_;
  ScreenWindows screen_{TheDesk()->display.Name()};
  std::unique_ptr<CTaskWindow> window_ = std::make_unique<CTaskWindow>(GetTrayResources());
};

TEST_F(TrayMenuTest, ARightClickOpensTheProgramsMenuOnceAndItsItemsRunTheirCommands) {
  // The icon took the host's road: a docked window of its own, or an item registered
  // with the host.
  EXPECT_EQ(screen_.TakenIn(kClassName).size(), Desktop::kHostDrawsMenu ? 0u : 1u);

  Opened first = RightClickAndPress("Down Return");
  ASSERT_TRUE(first.programs) << "the program's menu did not open";
  EXPECT_EQ(first.menusOnScreen, 1u);
  ExpectTheProgramsItems(TheDesk()->desktop, first);
  ASSERT_TRUE(WaitForLaunches(1));
  EXPECT_EQ(sandbox_.Launched(), (std::vector<std::string>{"viewer"}));

  Opened second = RightClickAndPress("Down Down Return");
  ASSERT_TRUE(second.programs) << "the program's menu did not open";
  EXPECT_EQ(second.menusOnScreen, 1u);
  ASSERT_TRUE(WaitForLaunches(2));
  EXPECT_EQ(sandbox_.Launched().back(), "uninstaller");

  ASSERT_TRUE(ClickIcon(1));
  ASSERT_TRUE(WaitForLaunches(3));
  EXPECT_EQ(sandbox_.Launched(), (std::vector<std::string>{"viewer", "uninstaller", "viewer"}));
}

}  // namespace
}  // namespace tray_app_test

