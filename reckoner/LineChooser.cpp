/*
 * Builds a dialog template in memory that lists price lines as push buttons, each with its
 * description beneath, and lets the user pick one. The constructor finds the starting choice by
 * name and puts the template and icon into a resource module, and Run shows that module modally.
 * WM_INITDIALOG sets the owner window and the icon and fills the button texts through Choose. Each
 * later click calls Choose again, and OK saves the choice through CPriceFiles.
 */
#include "reckoner/LineChooser.h"

#include <optional>

#include "common/Constants.h"
#include "platform/core/Process.h"
#include "platform/ui/desktop/ExternalWindows.h"
#include "platform/ui/drawing/GdiImages.h"
#include "platform/ui/windows/MessageBox.h"

extern const unsigned char kEmbeddedIcon109[];
extern const std::size_t kEmbeddedIcon109Size;

namespace Velunor::Quillon::Reckoner {

namespace {

namespace Common = Velunor::Quillon::Common;
using platform::ControlClass;
using platform::ControlTemplate;

constexpr int kIconId = 1;
constexpr int kLabelId = 1001;
constexpr int kFirstDescriptionId = 1200;
constexpr int kMargin = 7;
constexpr int kWidth = 300;
constexpr int kLineHeight = 14;
constexpr int kDescriptionHeight = 18;  // two lines of the dialog font
constexpr int kGap = 4;
constexpr int kButtonWidth = 60;

// Lays controls out top to bottom in dialog units, 37 units per line. With two lines the buttons
// land at y = 7 + 14 + 2 * 37 + 4 = 99 and the dialog is 120 high; OK sits at x 166 and cancel at
// x 233.
platform::DialogTemplate MakeTemplate(const std::vector<LineEntry>& lines) {
  platform::DialogTemplate dialog;
  dialog.id = CLineChooser::kDialogId;
  dialog.caption = L"回線品目の設定";
  // Top-most like the viewer it answers, so it never opens behind it.
  dialog.style = platform::WS_POPUP | platform::WS_CAPTION | platform::WS_SYSMENU | platform::DS_CENTER |
                 platform::DS_SETFONT | platform::WS_VISIBLE;
  dialog.extendedStyle = platform::WS_EX_TOPMOST;
  dialog.fontFace = L"ＭＳ Ｐゴシック";
  dialog.fontPointSize = 9;
  const std::uint32_t button = platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP;
  const std::uint32_t text = platform::WS_CHILD | platform::WS_VISIBLE | platform::SS_LEFT;
  const int inner = kWidth - 2 * kMargin;
  int y = kMargin;
  dialog.controls.push_back(
      ControlTemplate{ControlClass::Static, kLabelId, L"ご利用の回線品目を選んでください。", text, kMargin, y, inner, 10});
  y += 10 + kGap;
  // Button i gets id kFirstLineButtonId + i, so WM_COMMAND maps a click back to the index by
  // subtraction; buttons start with empty text, which Choose fills in.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The mark stands at the left of the name, where a long name cannot push it out.
    dialog.controls.push_back(ControlTemplate{ControlClass::Button, CLineChooser::kFirstLineButtonId + static_cast<int>(i),
                                              L"", button | platform::BS_LEFT, kMargin, y, inner, kLineHeight});
    y += kLineHeight + 1;
    dialog.controls.push_back(ControlTemplate{ControlClass::Static, kFirstDescriptionId + static_cast<int>(i),
                                              lines[i].description, text, kMargin + 8, y, inner - 8, kDescriptionHeight});
    y += kDescriptionHeight + kGap;
  }
  y += kGap;
  dialog.controls.push_back(ControlTemplate{ControlClass::Button, platform::IDOK, L"OK", button | platform::BS_DEFPUSHBUTTON,
                                            kWidth - 2 * (kButtonWidth + kMargin), y, kButtonWidth, 14});
  dialog.controls.push_back(ControlTemplate{ControlClass::Button, platform::IDCANCEL, L"キャンセル", button,
                                            kWidth - kButtonWidth - kMargin, y, kButtonWidth, 14});
  dialog.width = kWidth;
  dialog.height = y + 14 + kMargin;
  return dialog;
}

// The window of the program that started this one (the viewer), when it shows one.
std::optional<platform::TopLevelWindow> StarterWindow() {
  return platform::FindTopLevelWindowOfProcess(platform::ParentProcessId());
}

}  // namespace

CLineChooser::CLineChooser(std::vector<LineEntry> lines, const std::wstring& selectedName) : m_lines(std::move(lines)) {
  // When no line's name equals selectedName, m_choice stays -1 and OK starts disabled.
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    if (m_lines[i].name == selectedName) {
      m_choice = static_cast<int>(i);
      break;
    }
  }
  m_module.name = L"CorvaneReckoner";
  m_module.dialogs.push_back(MakeTemplate(m_lines));
  // The icon is registered under kIconId so WM_INITDIALOG can load it from the same module.
  m_module.icons.push_back(platform::ImageResource{kIconId, kEmbeddedIcon109, kEmbeddedIcon109Size});
}

CLineChooser::~CLineChooser() {
  // The icon is loaded only at WM_INITDIALOG; if the dialog never opened it is still null and
  // nothing is freed.
  if (m_icon != nullptr) platform::DestroyIcon(m_icon);
}

// Any modal result other than kChosen, a failed run included, comes back as kCancelled.
int CLineChooser::Run() { return static_cast<int>(DoModal(Module(), kDialogId)) == kChosen ? kChosen : kCancelled; }

std::wstring CLineChooser::LineButtonText(std::size_t index) const {
  const LineEntry& line = m_lines[index];
  return (static_cast<int>(index) == m_choice ? L"● " : L"　 ") + line.name;
}

void CLineChooser::Choose(int index) {
  m_choice = index;
  // Every button is rewritten, not only the new one, so the mark leaves the previously chosen
  // line.
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    platform::SetWindowText(platform::GetDlgItem(Handle(), kFirstLineButtonId + static_cast<int>(i)), LineButtonText(i));
  }
  platform::EnableWindow(platform::GetDlgItem(Handle(), platform::IDOK), m_choice >= 0);
}

void CLineChooser::OnOk() {
  if (m_choice < 0) return;
  if (!CPriceFiles::WriteSelectedName(m_lines[static_cast<std::size_t>(m_choice)].name)) {
    // A failed write ends the dialog as cancelled after telling the user, so Run never reports
    // kChosen without a written file.
    platform::MessageBox(Handle(), Common::kMsgUpdateFailedRestart, Common::kProductName,
                         platform::MB_OK | platform::MB_ICONERROR);
    EndDialog(kCancelled);
    return;
  }
  EndDialog(kChosen);
}

bool CLineChooser::ProcessWindowMessage(platform::UiWindow, unsigned int message, platform::WParam wParam,
                                        platform::LParam, platform::LResult& result) {
  result = 0;
  switch (message) {
    case platform::WM_INITDIALOG:
      // Stacked over the viewer, whose input is blocked while this window is up.
      if (std::optional<platform::TopLevelWindow> starter = StarterWindow()) {
        platform::SetExternalOwner(Handle(), *starter);
      }
      // One icon serves as both small and big window icon; the handle is kept in m_icon for the
      // destructor.
      m_icon = platform::LoadIcon(Module(), kIconId);
      platform::SendMessage(Handle(), platform::WM_SETICON, platform::ICON_SMALL, reinterpret_cast<platform::LParam>(m_icon));
      platform::SendMessage(Handle(), platform::WM_SETICON, platform::ICON_BIG, reinterpret_cast<platform::LParam>(m_icon));
      // Called with the starting index, Choose fills the empty button texts and sets whether OK is
      // enabled.
      Choose(m_choice);
      // A nonzero answer to WM_INITDIALOG lets the system put focus on the first tab stop.
      result = 1;
      return true;
    case platform::WM_COMMAND: {
      // The low word of wParam carries the control id; ids other than OK, cancel and the
      // line-button range are consumed with no effect.
      int id = static_cast<int>(platform::LowWord(wParam));
      if (id == platform::IDOK) {
        OnOk();
      } else if (id == platform::IDCANCEL) {
        EndDialog(kCancelled);
      } else if (id >= kFirstLineButtonId && id < kFirstLineButtonId + static_cast<int>(m_lines.size())) {
        Choose(id - kFirstLineButtonId);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace Velunor::Quillon::Reckoner
