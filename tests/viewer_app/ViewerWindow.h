/*
 * Wraps the real main window for tests. It builds a message loop and the window, and creates the
 * window from the viewer's dialog resource. Because `loop_` is declared before `window_`, the loop
 * is made first and outlives the window. Each action settles the message queue afterwards, so the
 * tests read state only after the window has handled what the action caused. `Settle` is therefore
 * the step every other helper relies on between acting and checking.
 */
#pragma once
// The real main window on the test's own message loop, with helpers to click, settle
// and capture it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/drawing/GdiImages.h"
#include "tests/support/ui/DrawingInspection.h"
#include "tests/support/ui/InputSimulation.h"
#include "tests/support/ui/MessageProcessing.h"
#include "tests/support/ui/WindowInspection.h"
#include "platform/ui/windows/MessageLoop.h"
#include "resources/viewer/ViewerResources.h"
#include "viewer/MainWnd.h"

namespace viewer_test {

class ViewerWindow {
 public:
  // The window is made and created in the constructor, and a failed create only shows in
  // `Created()`. `Settle` lets the messages queued during creation be handled before the test
  // starts.
  explicit ViewerWindow(int showPreviousMonth = 0) : window_(std::make_unique<Velunor::Quillon::Ui::CMainWnd>(showPreviousMonth)) {
    created_ = window_->Create(Velunor::Quillon::Ui::GetViewerResources(), Velunor::Quillon::Ui::kMainDialogId);
    Settle();
  }
  ~ViewerWindow() {
    // The window is destroyed before settling, so the messages its destruction queues are handled
    // while `loop_` still exists.
    window_.reset();
    Settle();
  }

  bool Created() const { return created_; }
  Velunor::Quillon::Ui::CMainWnd& operator*() { return *window_; }
  Velunor::Quillon::Ui::CMainWnd* operator->() { return window_.get(); }
  platform::UiWindow Handle() const { return window_->Handle(); }
  platform::MessageLoop& Loop() { return loop_; }

  // Four rounds are run, so messages posted while earlier ones are handled are processed too, up
  // to three levels deep.
  static void Settle() {
    for (int i = 0; i < 4; ++i) platform::ProcessPendingMessages();
  }
  // A push button clicked as the user would: nothing happens when it is disabled.
  void Click(int controlId) {
    platform::SendMessage(platform::GetDlgItem(Handle(), controlId), platform::BM_CLICK);
    Settle();
  }
  bool IsEnabled(int controlId) const { return platform::IsWindowEnabled(platform::GetDlgItem(Handle(), controlId)); }
  std::wstring TextOf(int controlId) const { return platform::GetWindowText(platform::GetDlgItem(Handle(), controlId)); }
  void Mouse(unsigned int message, int x, int y, unsigned int keyFlags) {
    platform::SimulateMouse(Handle(), message, x, y, keyFlags);
    Settle();
  }
  // Settles first so pending repaints are on screen. A failed capture gives an empty default
  // `PixelImage` rather than an error.
  platform::PixelImage Capture() {
    Settle();
    std::optional<platform::PixelImage> image = platform::CaptureClientArea(Handle());
    return image ? *image : platform::PixelImage();
  }
  // Read from the window's month model, not from any control text.
  int DisplayedYear() const { return window_->GetMonthUsage().GetMonth().GetYear(); }
  int DisplayedMonth() const { return window_->GetMonthUsage().GetMonth().GetMonth(); }

 private:
  platform::MessageLoop loop_;
  std::unique_ptr<Velunor::Quillon::Ui::CMainWnd> window_;
  bool created_ = false;
};

}  // namespace viewer_test
