// The programs' windows on the desktops users run: openbox with trayer, xfwm4 with
// xfce4-panel, metacity and icewm, each on an X server of the test's own. What counts is
// what the X server and the window manager say, and what a real keyboard and pointer
// do: every window is an ordinary one (framed, with a title bar, in the task list,
// movable, closed through the window manager by the program's own close path), of a
// fixed size, top-most where the program makes it so, and placed by its whole frame.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "common/Constants.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/desktop/ExternalWindows.h"
#include "tests/desktop/DesktopSandbox.h"
#include "tests/desktop/TestDesktop.h"
#include "tests/desktop/X11Probe.h"
#include "tests/platform_net/LoopbackHttpServer.h"
#include "tests/platform_net/OwnNetworkNamespace.h"

namespace desktop_test {
namespace {

using corvane_test::ScopedEnv;
using corvane_test::WaitFor;
namespace Common = Velunor::Quillon::Common;

// Bounds for a busy machine under the sanitizers, not figures the tests measure.
constexpr int kStartBound = 90000;
constexpr int kStepBound = 30000;

constexpr char kChooserTitle[] = "回線品目の設定";
constexpr char kPopupTitle[] = "ミルカナ ソラネ/ソラネプラス　ノルディカからのご案内";

struct WindowManagerCase {
  const char* name;
  WindowManagerKind kind;
  // What the window manager offers a window of a fixed size whose title bar has a close
  // box only, whatever its Motif hints say (_NET_WM_ALLOWED_ACTIONS).
  std::vector<std::string> offeredAnyway;
};

void PrintTo(const WindowManagerCase& manager, std::ostream* out) { *out << manager.name; }

const WindowManagerCase kWindowManagers[] = {
    {"openbox", WindowManagerKind::Openbox, {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_FULLSCREEN"}},
    {"xfwm4", WindowManagerKind::Xfwm4, {"_NET_WM_ACTION_FULLSCREEN"}},
    {"metacity", WindowManagerKind::Metacity, {}},
    {"icewm", WindowManagerKind::IceWm, {"_NET_WM_ACTION_FULLSCREEN"}},
};

bool ProcessRuns(std::uint32_t processId) { return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH; }

// An installation of the viewer, the reckoner and the tray with the shipped price files,
// and a desktop the test starts for it.
class ProgramsOnADesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    installation_.AddProgram(CORVANE_VIEWER_PATH, "CorvaneViewer");
    installation_.AddProgram(CORVANE_RECKONER_PATH, "CorvaneReckoner");
    for (const char* name : {"lineselect.xml", "lineprice.xml"}) {
      installation_.AddDataFile(name, ReadFile(fs::path(PACKAGING_FOLDER) / "defaults" / name), 0, 0666);
    }
    installation_.AddWriterLock("lineselect.xml", 0, 0666);
  }
  void TearDown() override {
    for (std::optional<platform::ChildProcess>* program : {&viewer_, &tray_}) {
      if (*program && !(*program)->HasEnded() && probe_ != nullptr) {
        // Closed as a user would, so nothing is left for the next test.
        for (xcb_window_t window : WindowsOf((*program)->ProcessId())) probe_->RequestClose(window);
        (*program)->Wait(10000);
      }
      Stop(*program);
    }
  }

  // The desktop, or a failure: a window manager that cannot start fails the test.
  void StartDesktop(WindowManagerKind kind, const std::string& screenSize = "1280x1024",
                    PanelEdge panel = PanelEdge::Bottom) {
    std::string failure;
    ASSERT_TRUE(desktop_.Start(kind, screenSize, panel, failure)) << failure;
    ASSERT_TRUE(corvane_test::FindOnPath("xdotool").size() > 0) << "xdotool is missing (package xdotool)";
    probe_ = &desktop_.Probe();
    displayEnv_.emplace("DISPLAY", desktop_.Display());
  }

  // A program of the installation in the desktop's session.
  std::optional<platform::ChildProcess> StartProgram(const std::string& name) {
    platform::ChildProcess::StartOptions options;
    options.environment = desktop_.SessionEnvironment();
    options.environment.push_back("QT_QPA_PLATFORM=xcb");
    platform::ChildProcess::StartFailure failure;
    auto program =
        platform::ChildProcess::Start((installation_.ProgramFolder() / name).string(), {}, options, failure);
    EXPECT_TRUE(program) << failure.reason;
    return program;
  }

  // The viewer's window once the window manager has framed it.
  void StartViewer() {
    viewer_ = StartProgram("CorvaneViewer");
    ASSERT_TRUE(viewer_);
    std::optional<platform::TopLevelWindow> window;
    const bool shown = WaitFor(
        [&] { return (window = Find(viewer_->ProcessId(), Common::kProductName)).has_value() || viewer_->HasEnded(); },
        kStartBound);
    ASSERT_TRUE(shown && !viewer_->HasEnded())
        << "no viewer window: " << (viewer_->HasEnded() ? "it ended with " + std::to_string(viewer_->ExitCode()) : "it runs");
    viewerWindow_ = window->x11Window;
    ASSERT_TRUE(WaitUntilFramed(viewerWindow_)) << "the window manager did not frame the viewer";
    // The viewer places itself again once its frame is known: the tests that click into
    // it go on from there (the placement tests see to the place).
    WaitFor([&] { return ViewerCentred(); }, kStepBound);
  }
  // The viewer's frame where its rule puts it: half the work area's size less half the
  // frame's, the work area's own left and top not added.
  bool ViewerCentred() const {
    const std::optional<platform::Rect> work = probe_->WorkArea();
    const platform::Rect outer = OuterRect(viewerWindow_);
    return work && outer.left == (work->right - work->left) / 2 - outer.Width() / 2 &&
           outer.top == (work->bottom - work->top) / 2 - outer.Height() / 2;
  }

  // The chooser from the viewer's menu, once the window manager has framed it.
  xcb_window_t OpenChooser() {
    ChooseLineFromMenu();
    if (HasFatalFailure()) return 0;
    std::optional<platform::TopLevelWindow> chooser;
    EXPECT_TRUE(WaitFor([&] { return (chooser = Find(0, platform::Utf8ToWide(kChooserTitle))).has_value(); }, kStepBound))
        << "no chooser";
    if (!chooser || !WaitUntilFramed(chooser->x11Window)) {
      ADD_FAILURE() << "the window manager did not frame the chooser";
      return 0;
    }
    return chooser->x11Window;
  }

  // The menu "設定" at the left end of the menu bar, then its one item.
  void ChooseLineFromMenu() {
    const platform::Rect viewer = probe_->Geometry(viewerWindow_);
    ASSERT_TRUE(ClickAt(desktop_.Display(), viewer.left + 15, viewer.top + 8));
    std::optional<platform::Rect> menu;
    ASSERT_TRUE(WaitFor([&] { return (menu = probe_->PopupRect()).has_value(); }, kStepBound)) << "the menu did not open";
    ASSERT_TRUE(ClickAt(desktop_.Display(), (menu->left + menu->right) / 2, (menu->top + menu->bottom) / 2));
  }

  static std::optional<platform::TopLevelWindow> Find(std::uint32_t processId, const std::wstring& title) {
    for (const platform::TopLevelWindow& window : platform::EnumTopLevelWindows()) {
      if ((processId == 0 || window.processId == processId) && window.title == title) return window;
    }
    return std::nullopt;
  }
  std::vector<xcb_window_t> WindowsOf(std::uint32_t processId) const {
    std::vector<xcb_window_t> windows;
    for (std::uint32_t window : probe_->Values(probe_->Root(), "_NET_CLIENT_LIST")) {
      if (probe_->ProcessOf(window) == processId) windows.push_back(window);
    }
    return windows;
  }

  bool Shows(std::uint32_t processId, xcb_window_t window) const {
    const std::vector<xcb_window_t> windows = WindowsOf(processId);
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  }

  // Reparented into a frame, with the frame announced, listed among the clients and,
  // for a window of the programs, offered its actions: a window manager publishes these
  // one after the other.
  bool WaitUntilFramed(xcb_window_t window, bool withActions = true) const {
    return WaitFor([&] {
      const std::vector<std::uint32_t> clients = probe_->Values(probe_->Root(), "_NET_CLIENT_LIST");
      return probe_->FrameWindow(window) != window && probe_->Values(window, "_NET_FRAME_EXTENTS").size() == 4 &&
             std::find(clients.begin(), clients.end(), window) != clients.end() &&
             (!withActions || !probe_->Values(window, "_NET_WM_ALLOWED_ACTIONS").empty());
    }, kStepBound);
  }
  bool WaitUntilActive(xcb_window_t window) const {
    return WaitFor([&] { return probe_->ActiveWindow() == window; }, kStepBound);
  }
  // What the window covers with its frame, as the window manager announces the frame.
  platform::Rect OuterRect(xcb_window_t window) const {
    const platform::Rect client = probe_->Geometry(window);
    const std::vector<std::uint32_t> extents = probe_->Values(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    if (extents.size() != 4) return client;
    return platform::Rect{client.left - static_cast<int>(extents[0]), client.top - static_cast<int>(extents[2]),
                          client.right + static_cast<int>(extents[1]), client.bottom + static_cast<int>(extents[3])};
  }

  // An ordinary window of a fixed size whose title bar has a close box only: a managed
  // window of the normal or dialog type in a frame with a title bar, listed in the task
  // list and the window switcher, bearing the program's icon (a message box has none),
  // movable and closable, and offered no resize, maximise, minimise or full screen unless
  // the window manager offers them whatever the Motif hints say.
  void ExpectOrdinaryWindow(xcb_window_t window, bool topMost, bool withIcon = true) {
    const WindowManagerCase& manager = Manager();
    const std::vector<std::uint32_t> types = probe_->Values(window, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(types.empty());
    for (std::uint32_t type : types) {
      EXPECT_TRUE(type == probe_->Atom("_NET_WM_WINDOW_TYPE_NORMAL") || type == probe_->Atom("_NET_WM_WINDOW_TYPE_DIALOG"))
          << "a window type other than normal or dialog";
    }
    EXPECT_NE(probe_->FrameWindow(window), window) << "not reparented into a frame";
    const std::vector<std::uint32_t> extents = probe_->Values(window, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_GT(extents[2], 0u) << "no title bar";
    const std::vector<std::uint32_t> clients = probe_->Values(probe_->Root(), "_NET_CLIENT_LIST");
    EXPECT_NE(std::find(clients.begin(), clients.end(), window), clients.end()) << "not in _NET_CLIENT_LIST";
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
      EXPECT_FALSE(probe_->HasAtom(window, "_NET_WM_STATE", state)) << state;
    }
    EXPECT_EQ(probe_->HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"), topMost) << "_NET_WM_STATE_ABOVE";
    if (withIcon) {
      EXPECT_FALSE(probe_->Values(window, "_NET_WM_ICON").empty()) << "no icon";
    }

    const std::vector<std::uint32_t> hints = probe_->Values(window, "WM_NORMAL_HINTS");
    const platform::Rect area = probe_->Geometry(window);
    ASSERT_GE(hints.size(), 9u);
    EXPECT_EQ(hints[0] & 0x30, 0x30u) << "minimum and maximum size given";
    const auto width = static_cast<std::uint32_t>(area.Width());
    const auto height = static_cast<std::uint32_t>(area.Height());
    EXPECT_EQ((std::vector<std::uint32_t>{hints[5], hints[6], hints[7], hints[8]}),
              (std::vector<std::uint32_t>{width, height, width, height}))
        << "minimum and maximum are the window's size";

    // What the program tells the window manager: move and close, a border, a title and
    // the window menu (Motif's functions 4 | 32, decorations 2 | 8 | 16).
    const std::vector<std::uint32_t> motif = probe_->Values(window, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ((std::vector<std::uint32_t>{motif[0] & 3, motif[1], motif[2]}), (std::vector<std::uint32_t>{3, 36, 26}))
        << "the Motif hints: flags, functions, decorations";
    for (const char* action : {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"}) {
      EXPECT_TRUE(probe_->HasAtom(window, "_NET_WM_ALLOWED_ACTIONS", action)) << action;
    }
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN",
                               "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MINIMIZE"}) {
      const bool anyway = std::find(manager.offeredAnyway.begin(), manager.offeredAnyway.end(), action) !=
                          manager.offeredAnyway.end();
      EXPECT_EQ(probe_->HasAtom(window, "_NET_WM_ALLOWED_ACTIONS", action), anyway) << action;
    }
  }

  virtual const WindowManagerCase& Manager() const = 0;

  Installation installation_;
  TestDesktop desktop_;
  X11Probe* probe_ = nullptr;
  std::optional<ScopedEnv> displayEnv_;
  std::optional<platform::ChildProcess> viewer_;
  std::optional<platform::ChildProcess> tray_;
  xcb_window_t viewerWindow_ = 0;
};

class OnEachWindowManager : public ProgramsOnADesktop, public ::testing::WithParamInterface<WindowManagerCase> {
 protected:
  const WindowManagerCase& Manager() const override { return GetParam(); }
};

TEST_P(OnEachWindowManager, TheViewerIsAnOrdinaryWindowThatTakesTheFocusAndClosesByTheWindowManager) {
  StartDesktop(GetParam().kind);
  if (HasFatalFailure()) return;
  // The user works in another window when the viewer starts.
  const xcb_window_t other = probe_->MapWindow(300, 200, "other");
  ASSERT_TRUE(WaitUntilFramed(other, false));
  probe_->RequestActivation(other);
  ASSERT_TRUE(WaitUntilActive(other)) << "the other window did not take the focus";

  probe_->WatchTopLevelWindows();
  StartViewer();
  if (HasFatalFailure()) return;
  ExpectOrdinaryWindow(viewerWindow_, true);
  EXPECT_EQ(probe_->UnmapsSinceWatch(), 0) << "becoming top-most must not take the shown window off the screen";
  EXPECT_TRUE(WaitUntilActive(viewerWindow_)) << "the newly started viewer did not get the focus";

  // A pager asks to maximise it, the program to make it larger: the size stays.
  const platform::Rect before = probe_->Geometry(viewerWindow_);
  EXPECT_EQ(before.Width(), 500);
  probe_->RequestState(viewerWindow_, "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT");
  probe_->RequestSize(viewerWindow_, 900, 700);
  // Both requests are answered before the window manager activates the other window;
  // a window manager that grants the larger size sees the viewer take its own back.
  probe_->RequestActivation(other);
  ASSERT_TRUE(WaitUntilActive(other));
  EXPECT_FALSE(probe_->HasAtom(viewerWindow_, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"));
  platform::Rect after;
  EXPECT_TRUE(WaitFor([&] {
    after = probe_->Geometry(viewerWindow_);
    return after.Width() == before.Width() && after.Height() == before.Height();
  }, kStepBound)) << "the viewer stays " << after.Width() << "x" << after.Height();

  // Alt+F4 to the active viewer: its own close path ends it with 0.
  probe_->RequestActivation(viewerWindow_);
  ASSERT_TRUE(WaitUntilActive(viewerWindow_));
  ASSERT_TRUE(PressKeys(desktop_.Display(), "alt+F4"));
  ASSERT_TRUE(viewer_->Wait(kStepBound)) << "Alt+F4 did not close the viewer";
  EXPECT_EQ(viewer_->ExitCode(), 0u);
}

TEST_P(OnEachWindowManager, TheChooserIsActiveAboveTheViewerAndClosesByTheWindowManager) {
  StartDesktop(GetParam().kind);
  if (HasFatalFailure()) return;
  StartViewer();
  if (HasFatalFailure()) return;
  const std::string lineSelect = ReadFile(installation_.DataFolder() / "lineselect.xml");
  const xcb_window_t chooser = OpenChooser();
  if (chooser == 0) return;
  ExpectOrdinaryWindow(chooser, true);
  const std::vector<std::uint32_t> owner = probe_->Values(chooser, "WM_TRANSIENT_FOR");
  EXPECT_EQ(owner.empty() ? 0u : owner[0], viewerWindow_) << "transient for the viewer";
  EXPECT_TRUE(probe_->IsUncovered(chooser)) << "the chooser must not open behind the top-most viewer";
  EXPECT_TRUE(WaitUntilActive(chooser)) << "the chooser was not activated when it opened";

  // The viewer, activated from the task list, passes the activation on to the chooser
  // (with the pointer away from both, whose moves over the viewer would do the same). A
  // state asked for a window of the test's own after the activation shows once the
  // window manager has carried out both requests.
  const xcb_window_t marker = probe_->MapWindow(16, 16, "marker");
  ASSERT_TRUE(WaitUntilFramed(marker, false));
  ASSERT_TRUE(MovePointerTo(desktop_.Display(), 2, probe_->WorkArea().value_or(platform::Rect{}).top + 100));
  probe_->RequestActivation(viewerWindow_);
  probe_->RequestState(marker, "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_ABOVE");
  ASSERT_TRUE(WaitFor([&] { return probe_->HasAtom(marker, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }, kStepBound));
  EXPECT_TRUE(WaitUntilActive(chooser)) << "the viewer kept the activation";

  // Closed through the window manager: the chooser's process ends without a choice.
  const std::uint32_t reckoner = probe_->ProcessOf(chooser);
  ASSERT_NE(reckoner, 0u);
  probe_->RequestClose(chooser);
  EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(reckoner); }, kStepBound)) << "closing did not end the chooser";
  EXPECT_EQ(ReadFile(installation_.DataFolder() / "lineselect.xml"), lineSelect);
  probe_->RequestClose(viewerWindow_);
  ASSERT_TRUE(viewer_->Wait(kStepBound)) << "closing did not end the viewer";
  EXPECT_EQ(viewer_->ExitCode(), 0u);
}

TEST_P(OnEachWindowManager, TheChooserIsPaintedAndTakesAClick) {
  StartDesktop(GetParam().kind);
  if (HasFatalFailure()) return;
  StartViewer();
  if (HasFatalFailure()) return;
  const xcb_window_t chooser = OpenChooser();
  if (chooser == 0) return;
  // The template in dialog units: 300 wide, 120 high with the two shipped lines; the
  // label at (7, 7)-(293, 17), the second line's button at y 58-72, OK at (166, 99)-(226, 113).
  const platform::Rect area = probe_->Geometry(chooser);
  const auto at = [&](double x, double y) {
    return platform::Point{area.left + static_cast<int>(x * area.Width() / 300), area.top + static_cast<int>(y * area.Height() / 120)};
  };
  const platform::Point labelTopLeft = at(7, 7), labelBottomRight = at(150, 17), blankLeft = at(2, 1), blankRight = at(298, 5);
  std::vector<std::uint32_t> blank;
  int text = 0;
  // Painted once the background above the label is one light colour and the label's
  // text stands out from it.
  WaitFor([&] {
    blank = probe_->Pixels(platform::Rect{blankLeft.x, blankLeft.y, blankRight.x, blankRight.y});
    if (blank.empty() || std::count(blank.begin(), blank.end(), blank.front()) != static_cast<long>(blank.size())) {
      return false;
    }
    text = 0;
    for (std::uint32_t pixel :
         probe_->Pixels(platform::Rect{labelTopLeft.x, labelTopLeft.y, labelBottomRight.x, labelBottomRight.y})) {
      if (pixel != blank.front()) ++text;
    }
    return ((blank.front() >> 16) & 0xFF) > 200 && text > 50;
  }, kStepBound);
  ASSERT_FALSE(blank.empty());
  const std::uint32_t background = blank.front();
  for (std::uint32_t pixel : blank) ASSERT_EQ(pixel, background) << "one background above the label";
  EXPECT_GT((background >> 16) & 0xFF, 200u) << "the background is painted, not left black";
  EXPECT_GT(text, 50) << "the label's text is drawn";

  const platform::Point second = at(150, 65), ok = at(196, 106);
  ASSERT_TRUE(ClickAt(desktop_.Display(), second.x, second.y));
  ASSERT_TRUE(ClickAt(desktop_.Display(), ok.x, ok.y));
  EXPECT_TRUE(WaitFor([&] { return !Find(0, platform::Utf8ToWide(kChooserTitle)).has_value(); }, kStepBound))
      << "OK did not end it";
  EXPECT_NE(ReadFile(installation_.DataFolder() / "lineselect.xml").find("ソラネプラス　"), std::string::npos)
      << "the clicked line was written";
}

TEST_P(OnEachWindowManager, TheChoosersErrorBoxIsOrdinaryAboveTheViewerAndClosesByTheWindowManager) {
  StartDesktop(GetParam().kind);
  if (HasFatalFailure()) return;
  StartViewer();
  if (HasFatalFailure()) return;
  // A price file without lines: the chooser has nothing to offer and says so.
  installation_.AddDataFile("lineprice.xml", "<?xml version=\"1.0\" ?>\n<price_logic />\n", 0, 0666);
  ChooseLineFromMenu();
  if (HasFatalFailure()) return;
  xcb_window_t box = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (std::uint32_t window : probe_->Values(probe_->Root(), "_NET_CLIENT_LIST")) {
      if (window != viewerWindow_ && probe_->Text(window, "_NET_WM_NAME") == platform::WideToUtf8(Common::kProductName)) {
        box = window;
      }
    }
    return box != 0 && WaitUntilFramed(box);
  }, kStepBound)) << "no error box";
  EXPECT_TRUE(probe_->IsUncovered(box)) << "the box must not open behind the top-most viewer";
  ExpectOrdinaryWindow(box, true, false);
  const std::uint32_t reckoner = probe_->ProcessOf(box);
  ASSERT_NE(reckoner, 0u);
  ASSERT_TRUE(WaitUntilActive(box));
  ASSERT_TRUE(PressKeys(desktop_.Display(), "alt+F4"));
  EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(reckoner); }, kStepBound)) << "Alt+F4 did not answer the box";
}

// The tray as root, an administrator, in a network namespace of the test's own where
// the version file on 127.0.0.1 names a newer version: the update popup, then the
// monthly guidance.
class TrayPopups {
 public:
  static constexpr char kSummary[] = "<xml><install_date>20150101</install_date></xml>";
  static constexpr char kSysInfo[] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<system_info>\r\n    <version>1.0.0</version>\r\n</system_info>\r\n";

  // False, with the reason, where the test cannot have its own network namespace.
  static bool Possible(std::string& reason) {
    if (geteuid() != 0) {
      reason = "not root";
      return false;
    }
    return corvane_test::EnterOwnNetworkNamespace(reason);
  }
  void Install(const Installation& installation) {
    installation.AddProgram(CORVANE_TRAY_PATH, "CorvaneTray");
    installation.AddProgramFile("config.ini", "[Config]\r\nLogLevel=4\r\nGuidNotificationWndText01=案内\r\n"
                                              "UpdateNotificationWndText01=更新\r\n");
    installation.AddProgramFile("DebugUrlTest.txt", "http://download.example/\nhttp://127.0.0.1/version.xml\n");
    // What the guidance's show button would start.
    corvane_test::WriteScript(installation.ProgramFolder() / "CorvaneViewer",
                              "echo \"$@\" >>\"" + (installation.Root() / "viewer-started").string() + "\"\n");
    installation.AddDataFile("sysinfo.xml", kSysInfo, 0, 0644);
    installation.AddDataFile("summarydata.xml", kSummary, 0, 0644);
    server_ = std::make_unique<corvane_test::LoopbackHttpServer>([](const std::string&) {
      return corvane_test::Response("HTTP/1.1 200 OK", "<version_info><version>1.0.4</version></version_info>");
    });
    std::string error;
    ASSERT_TRUE(server_->Start(80, error)) << error;
  }
  ~TrayPopups() {
    if (server_) server_->Stop();
  }

 private:
  std::unique_ptr<corvane_test::LoopbackHttpServer> server_;
};

TEST_P(OnEachWindowManager, BothTrayPopupsAreOrdinaryTopMostWindowsThatEndWithZeroWhenClosed) {
  std::string reason;
  if (!TrayPopups::Possible(reason)) GTEST_SKIP() << "needs root and a network namespace of its own: " << reason;
  TrayPopups popups;
  popups.Install(installation_);
  if (HasFatalFailure()) return;
  StartDesktop(GetParam().kind);
  if (HasFatalFailure()) return;
  tray_ = StartProgram("CorvaneTray");
  ASSERT_TRUE(tray_);
  const fs::path log = installation_.Home() / ".local/state/Hoxa/Zembrolite/Log";
  const auto guidanceRecords = [&] {
    const std::string text = corvane_test::ReadLogText(log);
    std::size_t count = 0;
    for (std::size_t at = text.find("Set Notification Date OK"); at != std::string::npos;
         at = text.find("Set Notification Date OK", at + 1)) {
      ++count;
    }
    return count;
  };
  struct Popup {
    const char* name;
    int width;
    bool byKeyboard;  // Alt+F4, else the window manager's close request
  } const shown[] = {{"update", 450, false}, {"guidance", 480, true}};
  for (const Popup& popup : shown) {
    SCOPED_TRACE(popup.name);
    xcb_window_t window = 0;
    ASSERT_TRUE(WaitFor([&] {
      for (xcb_window_t candidate : WindowsOf(tray_->ProcessId())) {
        if (probe_->Text(candidate, "_NET_WM_NAME") == kPopupTitle && probe_->Geometry(candidate).Width() == popup.width) {
          window = candidate;
        }
      }
      return window != 0 && WaitUntilFramed(window);
    }, kStartBound)) << "the popup did not come up";
    ExpectOrdinaryWindow(window, true);
    if (popup.byKeyboard) {
      probe_->RequestActivation(window);
      ASSERT_TRUE(WaitUntilActive(window));
      ASSERT_TRUE(PressKeys(desktop_.Display(), "alt+F4"));
    } else {
      probe_->RequestClose(window);
    }
    ASSERT_TRUE(WaitFor([&] { return !Shows(tray_->ProcessId(), window); }, kStepBound)) << "closing did not end the popup";
  }
  // The guidance is recorded before it opens and again with its result.
  EXPECT_TRUE(WaitFor([&] { return guidanceRecords() == 2; }, kStepBound));
  EXPECT_FALSE(tray_->HasEnded()) << "the tray goes on after its popups";
  EXPECT_EQ(ReadFile(installation_.UserDataFolder() / "userinfo.xml").find("<show"), std::string::npos)
      << "the guidance ended with 1";
  EXPECT_FALSE(fs::exists(installation_.Root() / "viewer-started")) << "the guidance ended with 1";
  EXPECT_TRUE(installation_.Opened().empty()) << "the update popup ended with 1";
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnEachWindowManager, ::testing::ValuesIn(kWindowManagers),
                         [](const ::testing::TestParamInfo<WindowManagerCase>& info) { return info.param.name; });

// Placement at two screen sizes with the panel at the bottom and at the top: the rule
// of each window is met by its whole frame, against the work area the window manager
// publishes.
struct PlacementCase {
  WindowManagerCase manager;
  std::string screenSize;
  PanelEdge panel;
};
std::string Name(const PlacementCase& placement) {
  return std::string(placement.manager.name) + "_" + placement.screenSize + "_panel_" +
         (placement.panel == PanelEdge::Top ? "top" : "bottom");
}
void PrintTo(const PlacementCase& placement, std::ostream* out) { *out << Name(placement); }

std::vector<PlacementCase> PlacementCases() {
  std::vector<PlacementCase> cases;
  for (const WindowManagerCase& manager : kWindowManagers) {
    for (const char* screenSize : {"1280x1024", "1920x1080"}) {
      for (PanelEdge panel : {PanelEdge::Bottom, PanelEdge::Top}) cases.push_back(PlacementCase{manager, screenSize, panel});
    }
  }
  return cases;
}

class PlacementOnEachWindowManager : public ProgramsOnADesktop, public ::testing::WithParamInterface<PlacementCase> {
 protected:
  const WindowManagerCase& Manager() const override { return GetParam().manager; }
  void StartPlacedDesktop() { StartDesktop(Manager().kind, GetParam().screenSize, GetParam().panel); }
  platform::Rect WorkArea() const {
    const std::optional<platform::Rect> work = probe_->WorkArea();
    EXPECT_TRUE(work) << "no _NET_WORKAREA";
    return work.value_or(probe_->Geometry(probe_->Root()));
  }
};

TEST_P(PlacementOnEachWindowManager, TheViewersFrameIsCentredByTheRule) {
  StartPlacedDesktop();
  if (HasFatalFailure()) return;
  StartViewer();
  if (HasFatalFailure()) return;
  const platform::Rect work = WorkArea();
  EXPECT_TRUE(WaitFor([&] { return ViewerCentred(); }, kStepBound)) << [&] {
    const platform::Rect outer = OuterRect(viewerWindow_);
    return "frame at " + std::to_string(outer.left) + "," + std::to_string(outer.top) + " size " +
           std::to_string(outer.Width()) + "x" + std::to_string(outer.Height()) + " in the work area " +
           std::to_string(work.left) + "," + std::to_string(work.top) + " to " + std::to_string(work.right) + "," +
           std::to_string(work.bottom);
  }();
  EXPECT_EQ(probe_->Geometry(viewerWindow_).Width(), 500);
}

TEST_P(PlacementOnEachWindowManager, TheTrayPopupsFramesSitInTheWorkAreasCornerByTheTray) {
  std::string reason;
  if (!TrayPopups::Possible(reason)) GTEST_SKIP() << "needs root and a network namespace of its own: " << reason;
  TrayPopups popups;
  popups.Install(installation_);
  if (HasFatalFailure()) return;
  StartPlacedDesktop();
  if (HasFatalFailure()) return;
  tray_ = StartProgram("CorvaneTray");
  ASSERT_TRUE(tray_);
  const platform::Rect work = WorkArea();
  // Every panel spans the screen with its notification area at the right end, so the
  // popup's right edge is the work area's; its bottom is the work area's.
  for (int width : {450, 480}) {
    SCOPED_TRACE(width);
    xcb_window_t window = 0;
    platform::Rect outer;
    const bool placed = WaitFor([&] {
      window = 0;
      for (xcb_window_t candidate : WindowsOf(tray_->ProcessId())) {
        if (probe_->Geometry(candidate).Width() == width) window = candidate;
      }
      if (window == 0 || probe_->Values(window, "_NET_FRAME_EXTENTS").size() != 4) return false;
      outer = OuterRect(window);
      return outer.right == work.right && outer.bottom == work.bottom;
    }, kStartBound);
    EXPECT_TRUE(placed) << "frame " << outer.left << "," << outer.top << " to " << outer.right << "," << outer.bottom
                        << " in the work area " << work.left << "," << work.top << " to " << work.right << ","
                        << work.bottom;
    if (window == 0) return;
    probe_->RequestClose(window);
    ASSERT_TRUE(WaitFor([&] { return !Shows(tray_->ProcessId(), window); }, kStepBound)) << "closing did not end the popup";
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlacementOnEachWindowManager, ::testing::ValuesIn(PlacementCases()),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) { return Name(info.param); });

}  // namespace
}  // namespace desktop_test
