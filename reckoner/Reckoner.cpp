/*
 * Routes the arguments: exactly the chooser argument opens the line chooser, and anything else
 * checks the price files. Each failure is shown in a top-most error box before its code is
 * returned.
 */
#include "reckoner/Reckoner.h"

#include <vector>

#include "common/Constants.h"
#include "platform/ui/windows/MessageBox.h"
#include "reckoner/LineChooser.h"
#include "reckoner/PriceFiles.h"

namespace Velunor::Quillon::Reckoner {

namespace {

namespace Common = Velunor::Quillon::Common;

// Top-most: the viewer that started the chooser is, and would hide a box of ours.
void ShowError(const wchar_t* text) {
  platform::MessageBox(platform::UiWindow(), text, Common::kProductName,
                       platform::MB_OK | platform::MB_ICONERROR | platform::MB_TOPMOST);
}

int CheckFiles() {
  switch (CPriceFiles::Check()) {
    case PriceFileState::Ready: return kReady;
    case PriceFileState::Missing:
      ShowError(Common::kMsgStartFailedReinstall);
      return kFilesMissing;
    case PriceFileState::Unreadable:
      ShowError(Common::kMsgUpdateFailedRestart);
      return kFilesUnreadable;
  }
  // Reached only for a value outside the enumeration, which is treated as unreadable.
  return kFilesUnreadable;
}

int ChooseLine() {
  std::vector<LineEntry> lines;
  // An empty list is treated like a failed read, since the chooser would have nothing to offer.
  if (!CPriceFiles::ReadLines(lines) || lines.empty()) {
    ShowError(Common::kMsgCannotStartUpdate);
    return kCancelled;
  }
  CLineChooser chooser(std::move(lines), CPriceFiles::ReadSelectedName());
  return chooser.Run() == CLineChooser::kChosen ? kReady : kCancelled;
}

}  // namespace

int ReckonerMain(const std::wstring& arguments) {
  if (arguments == Common::kReckonerArgument) return ChooseLine();
  return CheckFiles();
}

}  // namespace Velunor::Quillon::Reckoner
