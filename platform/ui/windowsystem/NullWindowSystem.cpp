/*
 * Answers the desktop window system's questions when there is no X11 display. Each call on
 * windows, frames, docking or screen places reports nothing found (false or an empty list), and
 * DescribeWindow writes nothing, so callers use the toolkit's own view instead. Only TrayHost asks
 * anything, the toolkit's report of a tray.
 */
#include "platform/ui/windowsystem/NullWindowSystem.h"

#include <QSystemTrayIcon>

namespace platform::ui_detail {

namespace {

class NullWindowSystem : public DesktopWindowSystem {
 public:
  std::vector<OtherWindow> OtherProgramsWindows() override { return {}; }
  bool BringToFront(std::uint32_t) override { return false; }
  bool RequestClose(std::uint32_t) override { return false; }
  bool SetTransientOwner(QWidget&, std::unique_ptr<QWindow>&, std::uint32_t) override { return false; }
  void DescribeWindow(QWidget&, const TitleBar&) override {}
  bool GetFrameExtents(std::uint64_t, FrameExtents&) override { return false; }
  // No host to name: 1 stands for one while the toolkit reports a tray.
  std::uint64_t TrayHost() override { return QSystemTrayIcon::isSystemTrayAvailable() ? 1 : 0; }
  bool IsDocked(std::uint64_t) override { return false; }
  bool ScreenRect(std::uint64_t, Rect&) override { return false; }
  bool NotificationAreaRect(const std::vector<std::uint64_t>&, Rect&) override { return false; }
};

}  // namespace

// Each call makes a new object; it holds no state.
std::unique_ptr<DesktopWindowSystem> MakeNullWindowSystem() { return std::make_unique<NullWindowSystem>(); }

}  // namespace platform::ui_detail
