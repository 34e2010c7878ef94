/*
 * Binds a derived message map to a message-only window: the window's procedure forwards each
 * message to WindowProc, which tries ProcessWindowMessage and falls back to DefWindowProc.
 * m_handle serves the forwarding calls and m_created the destructor's clean-up; WM_NCDESTROY
 * clears both.
 */
#include "platform/messages/HiddenWindow.h"

namespace platform {

HiddenWindow::~HiddenWindow() {
  if (m_created) DiscardWindow(m_created);
}

WindowHandle HiddenWindow::Create() {
  // A window this object made that still exists blocks a second Create; one discarded elsewhere
  // does not.
  if (m_created && IsWindow(m_created)) return WindowHandle();
  // The procedure captures this, so the window must not outlive the object; the destructor
  // discards it.
  const WindowHandle window = CreateMessageWindow(
      [this](WindowHandle target, unsigned int message, WParam wParam, LParam lParam) {
        return WindowProc(target, message, wParam, lParam);
      });
  m_created = window;
  // Set before WM_CREATE so its handlers can already use Handle, SetTimer and the other forwarding
  // calls.
  m_handle = window;
  if (platform::SendMessage(window, WM_CREATE, 0, 0) == -1) {
    platform::DestroyWindow(window);
    m_handle = WindowHandle();
    return WindowHandle();
  }
  return window;
}

WindowHandle HiddenWindow::Detach() {
  const WindowHandle window = m_handle;
  m_handle = WindowHandle();
  return window;
}

bool HiddenWindow::DestroyWindow() { return m_handle && platform::DestroyWindow(m_handle); }

bool HiddenWindow::PostMessage(unsigned int message, WParam wParam, LParam lParam) {
  return m_handle && platform::PostMessage(m_handle, message, wParam, lParam);
}

LResult HiddenWindow::SendMessage(unsigned int message, WParam wParam, LParam lParam) {
  return m_handle ? platform::SendMessage(m_handle, message, wParam, lParam) : 0;
}

std::uintptr_t HiddenWindow::SetTimer(std::uintptr_t id, unsigned int elapseMs) {
  return m_handle ? platform::SetTimer(m_handle, id, elapseMs) : 0;
}

bool HiddenWindow::KillTimer(std::uintptr_t id) { return m_handle && platform::KillTimer(m_handle, id); }

LResult HiddenWindow::DefWindowProc(WindowHandle window, unsigned int message, WParam, LParam) {
  if (message == WM_CLOSE) platform::DestroyWindow(window);
  return 0;
}

void HiddenWindow::OnFinalMessage(WindowHandle) {}

LResult HiddenWindow::WindowProc(WindowHandle window, unsigned int message, WParam wParam, LParam lParam) {
  LResult result = 0;
  const bool handled = ProcessWindowMessage(window, message, wParam, lParam, result);
  // Members are cleared before OnFinalMessage because it may delete the object; DefWindowProc is
  // not called for this message.
  if (message == WM_NCDESTROY) {
    if (m_handle == window) m_handle = WindowHandle();
    m_created = WindowHandle();
    OnFinalMessage(window);  // nothing of this object is touched after it
    return result;
  }
  return handled ? result : DefWindowProc(window, message, wParam, lParam);
}

}  // namespace platform
