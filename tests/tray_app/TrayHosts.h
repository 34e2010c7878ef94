#pragma once
// The two kinds of notification area, each with its window manager on a display of the
// test's own and in a D-Bus session of its own: trayer, an XEmbed tray, under openbox;
// and xfce4-panel's status tray, a StatusNotifierItem host (which docks XEmbed icons
// too), under xfwm4. In that session the toolkit finds a StatusNotifierItem host only
// where xfce4-panel runs, so the icon takes the road of the host the test chose.
#include <signal.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/desktop/TestDesktop.h"
#include "tests/desktop/X11Probe.h"
#include "tests/tray_app/TraySandbox.h"

namespace tray_app_test {

// The shell line that runs a program with the environment given as NAME=value words.
inline std::string ShellRun(const std::string& environment, const std::string& program, const std::string& arguments,
                            const fs::path& output = "/dev/null") {
  return "exec env " + environment + " \"" + program + "\" " + arguments + " >\"" + output.string() + "\" 2>/dev/null";
}

inline void EndProcess(std::optional<platform::ChildProcess>& process) {
  if (process && !process->HasEnded()) {
    ::kill(static_cast<pid_t>(process->ProcessId()), SIGTERM);
    if (!process->Wait(10000)) ::kill(static_cast<pid_t>(process->ProcessId()), SIGKILL);
    process->Wait(10000);
  }
  process.reset();
}

// A session bus of its own (dbus-daemon); the services it starts get its environment.
// Its clients that live by it (xfconfd, the panel, xfwm4) end when it goes.
class SessionBus {
 public:
  bool Start(const std::string& environment, const fs::path& folder) {
    const std::string daemon = FindOnPath("dbus-daemon");
    if (daemon.empty()) return false;
    const fs::path addressFile = folder / "bus-address.txt";
    daemon_ = platform::ChildProcess::Start(
        "/bin/sh", {"-c", ShellRun(environment, daemon, "--session --nofork --print-address=1", addressFile)});
    return daemon_ && WaitFor([&] {
             const std::string text = fs::exists(addressFile) ? ReadFile(addressFile) : std::string();
             if (text.empty() || text.back() != '\n') return false;
             address_ = text.substr(0, text.size() - 1);
             return true;
           }, 30000);
  }
  const std::string& Address() const { return address_; }
  ~SessionBus() { EndProcess(daemon_); }

 private:
  std::optional<platform::ChildProcess> daemon_;
  std::string address_;
};

// Runs xdotool on the display (input through the XTEST extension, as a hand gives it);
// false when it cannot run or fails.
inline bool Xdotool(const std::string& display, const std::string& arguments,
                    const std::function<void()>& whileWaiting = nullptr) {
  const std::string xdotool = FindOnPath("xdotool");
  if (xdotool.empty()) return false;
  std::optional<platform::ChildProcess> run =
      platform::ChildProcess::Start("/bin/sh", {"-c", ShellRun("DISPLAY=" + display, xdotool, arguments)});
  return run && WaitFor([&] { return run->Wait(0); }, 30000, whileWaiting) && run->ExitCode() == 0;
}

// A click of the button (1 left, 3 right) at the point. The server takes the input in
// order, so the pointer is there first; the release follows the press at once, so it
// comes before anything the press opens.
inline bool ClickWithButton(const std::string& display, int button, int x, int y,
                            const std::function<void()>& whileWaiting = nullptr) {
  const std::string b = std::to_string(button);
  return Xdotool(display, "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " + b, whileWaiting);
}

// What the X server shows, as a test reads it off the screen.
class ScreenWindows {
 public:
  explicit ScreenWindows(const std::string& display)
      : probe_(display), connection_(xcb_connect(display.c_str(), nullptr)) {}
  ~ScreenWindows() { xcb_disconnect(connection_); }
  ScreenWindows(const ScreenWindows&) = delete;
  ScreenWindows& operator=(const ScreenWindows&) = delete;

  // The windows shown now that no window manager handles (override-redirect): pop-up
  // menus, whoever made them, and whatever else of the kind the desktop keeps up (a
  // test compares with what was there before). Tool tips and the helper windows programs
  // keep, tiny or off the screen, are left out. (The toolkit gives its menus the normal
  // window type.)
  std::set<xcb_window_t> Unmanaged() const {
    std::set<xcb_window_t> found;
    for (const xcb_window_t window : ShownChildren(probe_.Root())) {
      if (!AttributesOf(window).overrideRedirect || probe_.HasAtom(window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_TOOLTIP")) {
        continue;
      }
      const platform::Rect rect = probe_.Geometry(window);
      if (rect.Width() > kHelperSize && rect.Height() > kHelperSize && rect.right > 0 && rect.bottom > 0) {
        found.insert(window);
      }
    }
    return found;
  }
  // The shown windows of a program (by the instance part of their X class) that another
  // program's window has taken in (a tray host's icons, a panel's plugins): nested below
  // a top-level window, which is not the program's own.
  std::vector<platform::Rect> TakenIn(const std::string& instance) const {
    std::vector<platform::Rect> found;
    std::vector<xcb_window_t> pending;
    for (const xcb_window_t top : ShownChildren(probe_.Root())) {
      if (Instance(top) != instance) pending.push_back(top);
    }
    while (!pending.empty()) {
      const xcb_window_t at = pending.back();
      pending.pop_back();
      for (const xcb_window_t child : ShownChildren(at)) {
        if (Instance(child) == instance) found.push_back(probe_.Geometry(child));
        pending.push_back(child);
      }
    }
    return found;
  }

 private:
  static constexpr int kHelperSize = 2;

  struct Attributes {
    bool shown = false;
    bool overrideRedirect = false;
  };
  Attributes AttributesOf(xcb_window_t window) const {
    Attributes result;
    auto* reply = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    if (reply != nullptr) result = {reply->map_state == XCB_MAP_STATE_VIEWABLE, reply->override_redirect != 0};
    std::free(reply);
    return result;
  }
  std::vector<xcb_window_t> ShownChildren(xcb_window_t parent) const {
    std::vector<xcb_window_t> shown;
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr);
    if (tree == nullptr) return shown;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      if (AttributesOf(children[i]).shown) shown.push_back(children[i]);
    }
    std::free(tree);
    return shown;
  }
  // WM_CLASS holds the instance and the class, each ended by a zero byte.
  std::string Instance(xcb_window_t window) const { return probe_.Text(window, "WM_CLASS").c_str(); }

  desktop_test::X11Probe probe_;
  xcb_connection_t* connection_;
};

// trayer (TraySandbox.h) under openbox, in a session with no StatusNotifierItem host.
class XEmbedTrayDesktop {
 public:
  static constexpr char kName[] = "trayer under openbox";
  static constexpr char kPackages[] = "xvfb, openbox, trayer, dbus-daemon, x11-utils";
  // The host docks the program's icon window and reports clicks on it; the program
  // shows its menu itself.
  static constexpr bool kHostDrawsMenu = false;

  bool Start(const std::string& display) {
    std::string failure;
    return bus_.Start("HOME=" + folder_.path().string(), folder_.path()) &&
           windowManager_.Start(desktop_test::WindowManagerKind::Openbox, display, desktop_test::PanelEdge::None,
                                failure) &&
           trayer_.Start(display);
  }
  const std::string& BusAddress() const { return bus_.Address(); }
  // Where the host shows the program's one icon (by its X class): the docked icon window.
  std::optional<platform::Rect> IconRect(const ScreenWindows& screen, const std::string& className) const {
    const std::vector<platform::Rect> icons = screen.TakenIn(className);
    if (icons.size() != 1) return std::nullopt;
    return icons.front();
  }

 private:
  TempFolder folder_;
  SessionBus bus_;
  desktop_test::DesktopSession windowManager_;
  TrayHost trayer_;
};

// xfce4-panel at the bottom of the screen, 30 pixels high, holding only its status tray
// plugin, under xfwm4. The panel reads its layout through xfconf (xfconfd, started by
// the bus) from the configuration folder written here, so it starts without asking.
class StatusTrayDesktop {
 public:
  static constexpr char kName[] = "xfce4-panel's status tray under xfwm4";
  static constexpr char kPackages[] = "xvfb, xfwm4, xfce4-panel, xfconf, dbus-daemon, dbus-bin, x11-utils";
  // The host draws the icon and its menu itself, from what the program registers.
  static constexpr bool kHostDrawsMenu = true;

  bool Start(const std::string& display) {
    const fs::path channels = folder_.path() / "config" / "xfce4" / "xfconf" / "xfce-perchannel-xml";
    fs::create_directories(channels);
    WriteFile(channels / "xfce4-panel.xml", kPanelLayout);
    const std::string own = "HOME=" + folder_.path().string() + " XDG_CONFIG_HOME=" + (folder_.path() / "config").string() +
                            " XDG_CACHE_HOME=" + (folder_.path() / "cache").string() +
                            " XDG_DATA_HOME=" + (folder_.path() / "data").string() + " NO_AT_BRIDGE=1";
    if (!bus_.Start(own, folder_.path())) return false;
    environment_ = own + " DISPLAY=" + display + " DBUS_SESSION_BUS_ADDRESS=" + bus_.Address();
    const std::string xfwm4 = FindOnPath("xfwm4");
    const std::string panel = FindOnPath("xfce4-panel");
    if (xfwm4.empty() || panel.empty()) return false;
    windowManager_ = platform::ChildProcess::Start("/bin/sh", {"-c", ShellRun(environment_, xfwm4, "--compositor=off")});
    desktop_test::X11Probe probe(display);
    if (!windowManager_ || !probe.Connected() ||
        !WaitFor([&] { return !probe.Values(probe.Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }, 30000) ||
        !probe.WindowManagerTakesNewWindows()) {
      return false;
    }
    panel_ = platform::ChildProcess::Start("/bin/sh", {"-c", ShellRun(environment_, panel, "")});
    return panel_ && WaitFor([&] { return BusReply(kWatcherProperty + "IsStatusNotifierHostRegistered").find("true") !=
                                          std::string::npos; },
                             60000);
  }
  ~StatusTrayDesktop() {
    EndProcess(panel_);
    EndProcess(windowManager_);
  }
  const std::string& BusAddress() const { return bus_.Address(); }

  // Where the host shows the program's one icon: the status tray plugin (the panel's
  // only one, a window of its own process), once it has grown from its empty width to
  // hold an icon.
  std::optional<platform::Rect> IconRect(const ScreenWindows& screen, const std::string&) const {
    const std::vector<platform::Rect> plugins = screen.TakenIn("wrapper-2.0");
    if (plugins.size() != 1 || plugins.front().Width() < kSmallestIcon) return std::nullopt;
    return plugins.front();
  }
  // The items registered with the host ("<bus name>/<object path>").
  std::vector<std::string> RegisteredItems() const {
    return Strings(BusReply(kWatcherProperty + "RegisteredStatusNotifierItems"));
  }
  // The labels of the menu the host shows for the item, as it reads them
  // (com.canonical.dbusmenu). The item answers from its own loop, which whileWaiting
  // runs when the item is this process.
  std::vector<std::string> MenuLabels(const std::string& item, const std::function<void()>& whileWaiting) const {
    const std::size_t slash = item.find('/');
    if (slash == std::string::npos) return {};
    const std::string name = item.substr(0, slash);
    const std::vector<std::string> menu = Paths(BusReply(
        "--dest=" + name + " " + item.substr(slash) +
            " org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:Menu",
        whileWaiting));
    if (menu.size() != 1) return {};
    std::vector<std::string> labels;
    const std::vector<std::string> texts = Strings(BusReply(
        "--dest=" + name + " " + menu[0] + " com.canonical.dbusmenu.GetLayout int32:0 int32:-1 array:string:label",
        whileWaiting));
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
      if (texts[i] == "label") labels.push_back(texts[++i]);
    }
    return labels;
  }

 private:
  static constexpr int kSmallestIcon = 16;
  inline static const std::string kWatcherProperty =
      "--dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get "
      "string:org.kde.StatusNotifierWatcher string:";
  static constexpr char kPanelLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

  // What dbus-send prints for a call on the session bus; empty when it fails.
  std::string BusReply(const std::string& call, const std::function<void()>& whileWaiting = nullptr) const {
    const std::string dbusSend = FindOnPath("dbus-send");
    if (dbusSend.empty()) return std::string();
    const fs::path output = folder_.path() / "reply.txt";
    std::optional<platform::ChildProcess> run = platform::ChildProcess::Start(
        "/bin/sh", {"-c", ShellRun(environment_, dbusSend, "--session --print-reply " + call, output)});
    if (!run || !WaitFor([&] { return run->Wait(0); }, 60000, whileWaiting) || run->ExitCode() != 0) {
      return std::string();
    }
    return ReadFile(output);
  }
  // The quoted values of dbus-send's lines of the kind (`string "..."`, `object path "..."`).
  static std::vector<std::string> Quoted(const std::string& reply, const std::string& kind) {
    std::vector<std::string> values;
    const std::string marker = kind + " \"";
    for (std::size_t at = reply.find(marker); at != std::string::npos; at = reply.find(marker, at + 1)) {
      const std::size_t start = at + marker.size();
      const std::size_t end = reply.find("\"\n", start);
      if (end == std::string::npos) break;
      values.push_back(reply.substr(start, end - start));
    }
    return values;
  }
  static std::vector<std::string> Strings(const std::string& reply) { return Quoted(reply, "string"); }
  static std::vector<std::string> Paths(const std::string& reply) { return Quoted(reply, "object path"); }

  TempFolder folder_;
  SessionBus bus_;
  std::string environment_;
  std::optional<platform::ChildProcess> windowManager_;
  std::optional<platform::ChildProcess> panel_;
};

}  // namespace tray_app_test
