/*
 * Runs the line-item chooser as a child process on a worker thread. While the child runs, its id
 * sits in ReckonerProcessId, and ActivateReckonerWindow uses that id to bring the child's window
 * forward. When the child ends, LineUpdateThreadProc clears LineUpdateRunning and, only on exit
 * code 0, posts WM_LINE_UPDATED to the window stored in LineUpdateWindow. The three atomics are
 * shared with the UI thread.
 */
#include "viewer/LineUpdate.h"

#include <optional>
#include <string>

#include "common/ConfigSettings.h"
#include "common/Constants.h"
#include "common/LogMessage.h"
#include "platform/core/ChildProcess.h"
#include "platform/ui/desktop/ExternalWindows.h"

namespace Velunor::Quillon::Ui {

std::atomic<std::uint32_t> ReckonerProcessId{0};
std::atomic<std::uint64_t> LineUpdateWindow{0};
std::atomic<bool> LineUpdateRunning{false};

namespace {

namespace Common = Velunor::Quillon::Common;
namespace Log = Velunor::Quillon::Common::Log;

// The first top-level window of the process, topmost first.
std::optional<platform::TopLevelWindow> FindReckonerWindow(std::uint32_t processId) {
  return platform::FindTopLevelWindowOfProcess(processId);
}

}  // namespace

void LineUpdateThreadProc() {
  int renewed = LineUpdateThread();
  // The flag is cleared before the post, so a new update may already be startable by the time the
  // window handles WM_LINE_UPDATED.
  LineUpdateRunning = false;
  if (renewed == 1) platform::PostMessage(platform::UiWindow(LineUpdateWindow.load()), WM_LINE_UPDATED, 0, 0);
}

int LineUpdateThread() {
  std::wstring commandLine = Common::GetModuleFolder() + Common::kReckonerExeName + L" " + Common::kReckonerArgument;
  std::optional<platform::ChildProcess> child = platform::ChildProcess::Start(commandLine);
  if (!child) {
    ReckonerProcessId = 0;
    Log::WriteLog(L"Velunor::Quillon::Ui::LineUpdateThread", __LINE__, L"cannot start " + commandLine, Log::kError);
    return 0;
  }
  ReckonerProcessId = child->ProcessId();
  child->Wait();
  std::uint32_t exitCode = child->ExitCode();
  ReckonerProcessId = 0;
  // Only exit code 0 counts as renewed; for example, exit code 1 gives 0, and no message is
  // posted.
  return exitCode == 0 ? 1 : 0;
}

int ActivateReckonerWindow() {
  std::uint32_t processId = ReckonerProcessId;
  // An id of 0 means no chooser is running, and callers then go on with their own handling.
  if (processId == 0) return 0;
  std::optional<platform::TopLevelWindow> window = FindReckonerWindow(processId);
  if (!window) return 0;
  platform::SetForegroundWindow(*window);
  return 1;
}

}  // namespace Velunor::Quillon::Ui
