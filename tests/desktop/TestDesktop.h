#pragma once
// A desktop of the test's own, as users have one: an X server at a screen size, one of
// the window managers the programs are tried under, and a panel along the bottom or top
// edge that reserves its strip of the screen and holds a notification area:
//   openbox and metacity  with trayer as the panel
//   xfwm4                 with xfce4-panel (task list and status tray), both in a D-Bus
//                         session of the desktop's own; focus stealing prevention on
//   icewm                 with its own task bar and tray
// Each program runs with a home of the desktop's own, so no setting of the machine or
// of another test counts. Gone with the object.
#include <signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ChildProcess.h"
#include "tests/TestSandbox.h"
#include "tests/VirtualDisplay.h"
#include "tests/desktop/X11Probe.h"

namespace desktop_test {

namespace fs = boost::filesystem;

enum class WindowManagerKind { Openbox, Xfwm4, Metacity, IceWm };
enum class PanelEdge { None, Bottom, Top };

inline const char* WindowManagerName(WindowManagerKind kind) {
  switch (kind) {
    case WindowManagerKind::Openbox: return "openbox";
    case WindowManagerKind::Xfwm4: return "xfwm4";
    case WindowManagerKind::Metacity: return "metacity";
    case WindowManagerKind::IceWm: return "icewm";
  }
  return "";
}

// The window manager of a kind and its panel on a display that runs already.
class DesktopSession {
 public:
  DesktopSession() = default;
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;
  ~DesktopSession() { Stop(); }

  // Starts the window manager, waits until it frames new windows, then the panel (none
  // for PanelEdge::None) and waits until the panel has its strip of the work area and a
  // tray host runs. False, with failure saying what did not start and what the programs
  // wrote, when any of it fails within generous bounds.
  bool Start(WindowManagerKind kind, const std::string& display, PanelEdge panel, std::string& failure) {
    display_ = display;
    kind_ = kind;
    WriteSettings(panel);
    if (kind == WindowManagerKind::Xfwm4 && !StartSessionBus(failure)) return false;
    const char* windowManager = WindowManagerName(kind);
    std::vector<std::string> arguments;
    if (kind == WindowManagerKind::Xfwm4) arguments = {"--compositor=off"};
    if (!Run(windowManager, arguments, failure)) return false;
    X11Probe probe(display);
    const bool managing =
        probe.Connected() &&
        corvane_test::WaitFor([&] { return !probe.Values(probe.Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }, 60000) &&
        probe.WindowManagerTakesNewWindows();
    if (!managing) return Failed(std::string(windowManager) + " did not take windows in", failure);
    if (panel == PanelEdge::None) return true;
    switch (kind) {
      case WindowManagerKind::Openbox:
      case WindowManagerKind::Metacity:
        if (!Run("trayer", {"--edge", panel == PanelEdge::Top ? "top" : "bottom", "--align", "right", "--widthtype",
                            "percent", "--width", "100", "--heighttype", "pixel", "--height", "24", "--SetDockType",
                            "true", "--SetPartialStrut", "true", "--expand", "false"},
                 failure)) {
          return false;
        }
        break;
      case WindowManagerKind::Xfwm4:
        if (!Run("xfce4-panel", {}, failure)) return false;
        break;
      case WindowManagerKind::IceWm: break;  // its task bar comes with it
    }
    const bool panelReady = corvane_test::WaitFor([&] { return PanelHasItsStrip(probe, panel) && HasTrayHost(probe); },
                                                  60000);
    if (!panelReady) return Failed("the panel did not take its strip of the screen with a notification area", failure);
    return true;
  }

  // NAME=value entries a program of this desktop's session runs with: the display and,
  // where the desktop has one, its D-Bus session (a status notifier host listens there).
  std::vector<std::string> SessionEnvironment() const {
    std::vector<std::string> environment{"DISPLAY=" + display_};
    if (!busAddress_.empty()) environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    return environment;
  }

  void Stop() {
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
      if (it->HasEnded()) continue;
      ::kill(static_cast<pid_t>(it->ProcessId()), SIGTERM);
      if (!it->Wait(10000)) {
        ::kill(static_cast<pid_t>(it->ProcessId()), SIGKILL);
        it->Wait(10000);
      }
    }
    processes_.clear();
  }

 private:
  // The window managers' and panels' settings, in the desktop's own home.
  void WriteSettings(PanelEdge panel) const {
    const fs::path channels = ConfigFolder() / "xfce4/xfconf/xfce-perchannel-xml";
    // One panel the whole width of the screen: its task list, then its status tray at
    // the right end, as Xfce's own panel has them.
    corvane_test::WriteFile(channels / "xfce4-panel.xml",
                            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<channel name=\"xfce4-panel\" version=\"1.0\">\n"
                                        " <property name=\"configver\" type=\"int\" value=\"2\"/>\n"
                                        " <property name=\"panels\" type=\"array\">\n"
                                        "  <value type=\"int\" value=\"1\"/>\n"
                                        "  <property name=\"panel-1\" type=\"empty\">\n"
                                        "   <property name=\"position\" type=\"string\" value=\"p=") +
                                (panel == PanelEdge::Top ? "6" : "8") +
                                ";x=0;y=0\"/>\n"
                                "   <property name=\"length\" type=\"uint\" value=\"100\"/>\n"
                                "   <property name=\"position-locked\" type=\"bool\" value=\"true\"/>\n"
                                "   <property name=\"size\" type=\"uint\" value=\"30\"/>\n"
                                "   <property name=\"plugin-ids\" type=\"array\">\n"
                                "    <value type=\"int\" value=\"1\"/>\n"
                                "    <value type=\"int\" value=\"2\"/>\n"
                                "    <value type=\"int\" value=\"3\"/>\n"
                                "   </property>\n"
                                "  </property>\n"
                                " </property>\n"
                                " <property name=\"plugins\" type=\"empty\">\n"
                                "  <property name=\"plugin-1\" type=\"string\" value=\"tasklist\"/>\n"
                                "  <property name=\"plugin-2\" type=\"string\" value=\"separator\">\n"
                                "   <property name=\"expand\" type=\"bool\" value=\"true\"/>\n"
                                "   <property name=\"style\" type=\"uint\" value=\"0\"/>\n"
                                "  </property>\n"
                                "  <property name=\"plugin-3\" type=\"string\" value=\"systray\"/>\n"
                                " </property>\n"
                                "</channel>\n");
    // A window may take the focus from the one the user works in only with a later
    // user time.
    corvane_test::WriteFile(channels / "xfwm4.xml",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<channel name=\"xfwm4\" version=\"1.0\">\n"
                            " <property name=\"general\" type=\"empty\">\n"
                            "  <property name=\"prevent_focus_stealing\" type=\"bool\" value=\"true\"/>\n"
                            " </property>\n"
                            "</channel>\n");
    corvane_test::WriteFile(IceWmFolder() / "preferences",
                            std::string("TaskBarAtTop=") + (panel == PanelEdge::Top ? "1" : "0") + "\n");
  }

  bool StartSessionBus(std::string& failure) {
    const fs::path socket = folder_.path() / "bus";
    busAddress_ = "unix:path=" + socket.string();
    if (!Run("dbus-daemon", {"--session", "--nofork", "--nosyslog", "--address=" + busAddress_}, failure)) return false;
    if (!corvane_test::WaitFor([&] { return fs::exists(socket); }, 60000)) {
      return Failed("the D-Bus session did not start", failure);
    }
    return true;
  }

  // Starts one program of the desktop, its output into the desktop's log.
  bool Run(const std::string& program, const std::vector<std::string>& arguments, std::string& failure) {
    platform::ChildProcess::StartOptions options;
    options.searchPath = true;
    options.outputFile = LogFile().string();
    const fs::path home = folder_.path() / "home";
    fs::create_directories(home);
    options.environment = {"DISPLAY=" + display_,
                           "HOME=" + home.string(),
                           "XDG_CONFIG_HOME=" + ConfigFolder().string(),
                           "XDG_DATA_HOME=" + (home / ".local/share").string(),
                           "XDG_CACHE_HOME=" + (home / ".cache").string(),
                           "ICEWM_PRIVCFG=" + IceWmFolder().string(),
                           // Settings in memory, and no accessibility bus to start.
                           "GSETTINGS_BACKEND=memory",
                           "NO_AT_BRIDGE=1",
                           "DBUS_SESSION_BUS_ADDRESS=" + (busAddress_.empty() ? "disabled:" : busAddress_)};
    platform::ChildProcess::StartFailure startFailure;
    std::optional<platform::ChildProcess> process =
        platform::ChildProcess::Start(program, arguments, options, startFailure);
    if (!process) return Failed(program + " did not start: " + startFailure.reason, failure);
    processes_.push_back(std::move(*process));
    return true;
  }

  bool Failed(const std::string& what, std::string& failure) const {
    std::string log = corvane_test::ReadFile(LogFile());
    if (log.size() > 4000) log = "..." + log.substr(log.size() - 4000);
    failure = std::string(WindowManagerName(kind_)) + " desktop on " + display_ + ": " + what + "; its output:\n" + log;
    return false;
  }

  // The work area leaves the panel's strip out, as the window manager counts it.
  static bool PanelHasItsStrip(const X11Probe& probe, PanelEdge panel) {
    const std::optional<platform::Rect> work = probe.WorkArea();
    const platform::Rect screen = probe.Geometry(probe.Root());
    if (!work) return false;
    return panel == PanelEdge::Top ? work->top > screen.top : work->bottom < screen.bottom;
  }
  static bool HasTrayHost(const X11Probe& probe) { return probe.SelectionOwner("_NET_SYSTEM_TRAY_S0") != 0; }

  fs::path ConfigFolder() const { return folder_.path() / "home/.config"; }
  fs::path IceWmFolder() const { return folder_.path() / "home/icewm"; }
  fs::path LogFile() const { return folder_.path() / "desktop.log"; }

  corvane_test::TempFolder folder_;
  std::string display_;
  WindowManagerKind kind_ = WindowManagerKind::Openbox;
  std::string busAddress_;
  std::vector<platform::ChildProcess> processes_;
};

// A desktop on an X server of its own.
class TestDesktop {
 public:
  bool Start(WindowManagerKind kind, const std::string& screenSize, PanelEdge panel, std::string& failure) {
    if (!display_.Start(screenSize)) {
      failure = corvane_test::kNoXvfb;
      return false;
    }
    if (!session_.Start(kind, display_.Name(), panel, failure)) return false;
    probe_.emplace(display_.Name());
    return probe_->Connected();
  }
  const std::string& Display() const { return display_.Name(); }
  X11Probe& Probe() { return *probe_; }
  std::vector<std::string> SessionEnvironment() const { return session_.SessionEnvironment(); }

 private:
  corvane_test::VirtualDisplay display_;
  DesktopSession session_;
  std::optional<X11Probe> probe_;
};

}  // namespace desktop_test
