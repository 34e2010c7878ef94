/*
 * Shared helpers for the widget and graph tests. StartToolkit starts the UI once, on the offscreen
 * platform, and TestModule builds a resource module once and keeps it for the rest of the run.
 * That module holds four PNG-encoded pictures and the template for the host window. TestModule
 * calls StartToolkit itself, so a test may ask for the module first. ButtonHost opens that
 * template and passes mouse and paint messages on to the buttons a test has put into it.
 */
#pragma once
// What the widget and graph tests share: the toolkit started off screen, a module of plain-coloured test pictures and a window that hosts buttons the
// way the programs' windows do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "platform/ui/drawing/GdiImages.h"
#include "platform/ui/drawing/GdiObjects.h"
#include "platform/ui/drawing/GdiShapes.h"
#include "platform/ui/drawing/Resources.h"
#include "tests/support/ui/DrawingInspection.h"
#include "tests/support/ui/MemoryCanvas.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/MessageLoop.h"
#include "widgets/DrawButton.h"

namespace widget_test {

// These colours both build the test pictures and serve as the expected values when tests check
// pixels.
inline const platform::ColorRef kWhite = platform::Rgb(255, 255, 255);
inline const platform::ColorRef kRed = platform::Rgb(255, 0, 0);
inline const platform::ColorRef kGreen = platform::Rgb(0, 255, 0);
inline const platform::ColorRef kBlue = platform::Rgb(0, 0, 255);
inline const platform::ColorRef kYellow = platform::Rgb(255, 255, 0);
inline const platform::ColorRef kMagenta = platform::Rgb(255, 0, 255);

// Test pictures: 40 x 20 in one colour each, and a 60 x 30 one whose left half is
// yellow and right half magenta (to see that nothing is stretched).
inline constexpr int kRedPicture = 1;
inline constexpr int kGreenPicture = 2;
inline constexpr int kBluePicture = 3;
inline constexpr int kHalvesPicture = 4;
// Template id of the host window; ButtonHost::Open creates its window from it.
inline constexpr int kHostDialogId = 300;

// Started before any test touches a drawing object.
inline void StartToolkit() {
  // The static's initializer runs only on the first call, so the toolkit starts once however many
  // tests call this. The environment variable is set before StartUi so the offscreen platform is
  // picked up; argc and argv are static so that they outlive this call.
  static bool started = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "viewer_widgets_test";
    static char* argv[] = {name, nullptr};
    platform::StartUi(argc, argv);
    return true;
  }();
  (void)started;
}

// Saves the image as a PNG under a fresh random temporary name, reads the file back as bytes and
// removes it. The error_code overload of remove reports failure instead of throwing. If saving
// fails, the test is marked failed and the bytes come back empty.
inline std::vector<unsigned char> EncodePng(const platform::PixelImage& image) {
  boost::filesystem::path file =
      boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("widget-picture-%%%%-%%%%.png");
  EXPECT_TRUE(image.SavePng(file.string()));
  std::ifstream in(file.string(), std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  boost::system::error_code error;
  boost::filesystem::remove(file, error);
  return bytes;
}

// Pixels are row-major with width * height entries; the size_t cast happens before the multiply so
// the product is not computed in int.
inline platform::PixelImage SolidPicture(int width, int height, platform::ColorRef color) {
  platform::PixelImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, color);
  return image;
}

inline platform::ModuleHandle TestModule() {
  StartToolkit();
  // The PNG bytes live in a static vector because each ImageResource stores only a pointer and a
  // size into them. They are filled once, before those pointers are taken, and never changed
  // afterwards, so the pointers stay valid.
  static std::vector<std::vector<unsigned char>> pictures;
  static const platform::ResourceModule module = [] {
    // Columns 30 to 59 of every row are painted magenta at index y * 60 + x, leaving a yellow left
    // half 30 pixels wide.
    platform::PixelImage halves = SolidPicture(60, 30, kYellow);
    for (int y = 0; y < 30; ++y) {
      for (int x = 30; x < 60; ++x) halves.pixels[static_cast<std::size_t>(y) * 60 + x] = kMagenta;
    }
    pictures = {EncodePng(SolidPicture(40, 20, kRed)), EncodePng(SolidPicture(40, 20, kGreen)),
                EncodePng(SolidPicture(40, 20, kBlue)), EncodePng(halves)};
    platform::ResourceModule built;
    built.name = L"WidgetTest";
    // The ids line up with the order of pictures, so resource id 4 is the halves picture; any
    // other id, such as 0, has no bitmap.
    const int ids[] = {kRedPicture, kGreenPicture, kBluePicture, kHalvesPicture};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      built.bitmaps.push_back(platform::ImageResource{ids[i], pictures[i].data(), pictures[i].size()});
    }
    platform::DialogTemplate host;
    host.id = kHostDialogId;
    host.caption = L"ボタン";
    host.style = platform::WS_POPUP | platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_VISIBLE;
    host.width = 200;
    host.height = 120;
    host.fontFace = L"ＭＳ Ｐゴシック";
    built.dialogs.push_back(host);
    return built;
  }();
  // The handle is the address of the static module, so it stays valid for the whole run.
  return &module;
}

// A window with picture buttons: mouse moves and left-button presses go to every
// button in order, and each paint draws the buttons double-buffered and notes the
// painted rectangle.
class ButtonHost : public platform::Dialog {
 public:
  // Tests fill these directly before opening the window or sending it messages.
  std::vector<Velunor::Quillon::Ui::CDrawButton> buttons;
  // One entry for each WM_PAINT handled, holding the rectangle the paint asked for.
  std::vector<platform::Rect> painted;

  bool Open() { return Create(TestModule(), kHostDialogId); }

 protected:
  bool ProcessWindowMessage(platform::UiWindow window, unsigned int message, platform::WParam wParam,
                            platform::LParam lParam, platform::LResult& result) override {
    // x and y are taken from lParam and the key flags from wParam. Each button sees the event, in
    // vector order, and the message counts as handled.
    if (message == platform::WM_MOUSEMOVE || message == platform::WM_LBUTTONDOWN) {
      for (auto& button : buttons) {
        button.OnMouse(window, platform::XFromLParam(lParam), platform::YFromLParam(lParam),
                       static_cast<unsigned int>(wParam));
      }
      result = 0;
      return true;
    }
    if (message == platform::WM_PAINT) {
      Paint(window);
      result = 0;
      return true;
    }
    // Any other message is left to the base dialog.
    return false;
  }

 private:
  // Drawing goes into a memory context holding a bitmap the size of the client area, filled white,
  // then copied to the window in one BitBlt. The old bitmap is selected back before the new one is
  // deleted, and the paint rectangle is noted before EndPaint.
  void Paint(platform::UiWindow window) {
    platform::PaintStruct paint;
    platform::DcHandle dc = platform::BeginPaint(window, paint);
    platform::Rect client;
    platform::GetClientRect(window, client);
    platform::DcHandle memory = platform::CreateCompatibleDC(dc);
    platform::GdiObjectHandle bitmap = platform::CreateCompatibleBitmap(dc, client.Width(), client.Height());
    platform::GdiObjectHandle previous = platform::SelectObject(memory, bitmap);
    platform::FillRect(memory, client, platform::GetStockObject(platform::WHITE_BRUSH));
    for (auto& button : buttons) button.Draw(TestModule(), window, memory);
    platform::BitBlt(dc, 0, 0, client.Width(), client.Height(), memory, 0, 0, platform::SRCCOPY);
    platform::SelectObject(memory, previous);
    platform::DeleteObject(bitmap);
    platform::DeleteDC(memory);
    painted.push_back(paint.paint);
    platform::EndPaint(window, paint);
  }
};

}  // namespace widget_test
