// The main window's behaviour on real windows drawn off screen: month stepping and the
// button states at both bounds, the reload rules, the pages it opens (xdg-open is a
// recorder on PATH), the comparison address, clicks with Shift or Ctrl, and closing.
#include <gtest/gtest.h>

#include "common/PathUtil.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/drawing/GdiImages.h"
#include "platform/ui/drawing/GdiObjects.h"
#include "tests/support/ui/InputSimulation.h"
#include "tests/support/ui/WindowInspection.h"
#include "tests/viewer_app/ViewerSandbox.h"
#include "tests/viewer_app/ViewerWindow.h"

namespace Velunor::Quillon::Ui {
namespace {

using viewer_test::Sandbox;
using viewer_test::ViewerWindow;
using viewer_test::WaitFor;

// Bytes in one mebibyte (1024 × 1024). Usage totals and expected volumes are built from it; for
// example, 2600 * kMiB + 1 is one byte past 2600 MiB.
constexpr std::uint64_t kMiB = 1048576;

// The initializer runs during static initialization of this file, before any test builds a window.
// It sets QT_QPA_PLATFORM to offscreen, replacing any value already in the environment, so the
// windows are drawn without a display.
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();

// Each case pins the clock to 20 March 2016 and counts Previous clicks until the button disables.
// From March 2016 back to October 2015 is five steps (Feb, Jan, Dec, Nov, Oct), and back to March
// 2015 is twelve, giving thirteen months. Next clicks must then undo exactly as many steps.
TEST(MainWndTest, StepsWithinTheThirteenMonthsAndTheInstallMonth) {
  struct Case {
    const char* fixture;
    int earliestYear, earliestMonth;
    int stepsBack;
  };
  const Case cases[] = {
      // Installed in October 2015: the install month is the first one shown.
      {"summary_in_progress.xml", 2015, 10, 5},
      // Installed in 2014: March of the year before is the thirteenth and last month.
      {"summary_long.xml", 2015, 3, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Sandbox sandbox;
    sandbox.PinClock(2016, 3, 20);
    sandbox.CopyFixture(c.fixture, "summarydata.xml");
    sandbox.InstallDefaultPriceFiles();
    ViewerWindow window;
    ASSERT_TRUE(window.Created());
    EXPECT_EQ(window.DisplayedYear(), 2016);
    EXPECT_EQ(window.DisplayedMonth(), 3);
    EXPECT_FALSE(window.IsEnabled(kNextMonthButtonId)) << "the last-data month has no next month";
    EXPECT_TRUE(window.IsEnabled(kUpdateButtonId));
    // The labels name the months on either side of the shown one, 2 and 4 around March, even while
    // the Next button is disabled.
    EXPECT_EQ(window.TextOf(kPrevMonthButtonId), L"<< 2月の通信料");
    EXPECT_EQ(window.TextOf(kNextMonthButtonId), L"4月の通信料 >>");

    int steps = 0;
    // The cap of 20 stops the loop if the button never disables, so the count check below fails
    // instead of the test hanging.
    while (window.IsEnabled(kPrevMonthButtonId) && steps < 20) {
      window.Click(kPrevMonthButtonId);
      ++steps;
    }
    EXPECT_EQ(steps, c.stepsBack);
    EXPECT_EQ(window.DisplayedYear(), c.earliestYear);
    EXPECT_EQ(window.DisplayedMonth(), c.earliestMonth);
    EXPECT_TRUE(window.IsEnabled(kNextMonthButtonId));
    // A disabled button does nothing when clicked.
    window.Click(kPrevMonthButtonId);
    EXPECT_EQ(window.DisplayedMonth(), c.earliestMonth);

    // Stepping forward decrements the same counter, so reaching zero shows that each backward step
    // is undone by exactly one forward step.
    while (window.IsEnabled(kNextMonthButtonId) && steps > -20) {
      window.Click(kNextMonthButtonId);
      --steps;
    }
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(window.DisplayedYear(), 2016);
    EXPECT_EQ(window.DisplayedMonth(), 3);
  }
}

// The summary is rewritten while the window shows January. Only moving onto the current month,
// March, reloads it, and that reload also covers February, which then shows 105 MiB instead of
// 100.
TEST(MainWndTest, OnlySteppingOntoTheCurrentMonthAndTheUpdateButtonReread) {
  Sandbox sandbox;
  sandbox.PinClock(2016, 3, 20);
  sandbox.CopyFixture("summary_in_progress.xml", "summarydata.xml");
  sandbox.InstallDefaultPriceFiles();
  ViewerWindow window;
  ASSERT_TRUE(window.Created());
  const std::uint64_t march = window->GetMonthUsage().GetMonthTotal();
  // One byte over 2600 MiB, which the display rounds up to 2601 MB.
  EXPECT_EQ(march, 2600 * kMiB + 1);
  window.Click(kPrevMonthButtonId);
  window.Click(kPrevMonthButtonId);
  ASSERT_EQ(window.DisplayedMonth(), 1);

  // The collector writes again: 5 MiB more on 3 February and on 20 March.
  std::string summary = viewer_test::ReadFile(boost::filesystem::path(VIEWER_APP_FIXTURES) / "summary_in_progress.xml");
  // Replaces the first occurrence of a size entry. An ASSERT inside the lambda returns only from
  // the lambda, so a missing entry fails the test and skips the replace.
  auto grow = [&summary](const std::string& unit, const std::string& grown) {
    std::size_t at = summary.find(unit);
    ASSERT_NE(at, std::string::npos) << unit;
    summary.replace(at, unit.size(), grown);
  };
  // 41943040 (40 MiB) becomes 47185920 (45 MiB), and 157286400 (150 MiB) becomes 162529280 (155
  // MiB), so each month grows by 5 MiB.
  grow("<datetime>031200</datetime><send_size>41943040<", "<datetime>031200</datetime><send_size>47185920<");
  grow("<datetime>201200</datetime><send_size>157286400<", "<datetime>201200</datetime><send_size>162529280<");
  sandbox.WriteData("summarydata.xml", summary);

  window.Click(kNextMonthButtonId);
  ASSERT_EQ(window.DisplayedMonth(), 2);
  EXPECT_EQ(window->GetMonthUsage().GetMonthTotal(), 100 * kMiB) << "stepping to a past month rereads nothing";
  window.Click(kPrevMonthButtonId);
  window.Click(kNextMonthButtonId);
  EXPECT_EQ(window->GetMonthUsage().GetMonthTotal(), 100 * kMiB) << "stepping back rereads nothing";

  window.Click(kNextMonthButtonId);
  ASSERT_EQ(window.DisplayedMonth(), 3);
  EXPECT_EQ(window->GetMonthUsage().GetMonthTotal(), march + 5 * kMiB) << "the current month shows the newest data";
  window.Click(kPrevMonthButtonId);
  // After the reread on March, February shows its grown total of 100 + 5 MiB without any further
  // reload.
  EXPECT_EQ(window->GetMonthUsage().GetMonthTotal(), 105 * kMiB);

  // The update button rereads and returns to the last-data month from anywhere.
  window.Click(kPrevMonthButtonId);
  // The trailing newline makes the file's content differ from what was last read. The update click
  // must then move from February back to March 2016.
  sandbox.WriteData("summarydata.xml", summary + "\n");
  window.Click(kUpdateButtonId);
  EXPECT_EQ(window.DisplayedYear(), 2016);
  EXPECT_EQ(window.DisplayedMonth(), 3);
}

// The constructor argument 1 is the flag named in the test. The expected month is the one before
// the pinned date's month, and in January it wraps to December of the year before. Next stays
// enabled because a later month exists.
TEST(MainWndTest, PreviousMonthFlagShowsTheMonthBeforeTheLastDataMonth) {
  struct Case {
    int day, month, year;
    int shownYear, shownMonth;
  };
  const Case cases[] = {
      {20, 3, 2016, 2016, 2},
      {10, 1, 2016, 2015, 12},  // January: December of the year before
  };
  for (const Case& c : cases) {
    Sandbox sandbox;
    sandbox.PinClock(c.year, c.month, c.day);
    sandbox.CopyFixture("summary_in_progress.xml", "summarydata.xml");
    ViewerWindow window(1);
    ASSERT_TRUE(window.Created());
    EXPECT_EQ(window.DisplayedYear(), c.shownYear);
    EXPECT_EQ(window.DisplayedMonth(), c.shownMonth);
    EXPECT_TRUE(window.IsEnabled(kNextMonthButtonId));
  }
}

// The test steps to January first so that the comparison click can be seen returning to March. The
// third line of the address file gives the comparison page's base.
TEST(MainWndTest, PlainLeftClicksOpenThePagesAndTheComparisonQuery) {
  Sandbox sandbox;
  sandbox.PinClock(2016, 3, 20);
  sandbox.CopyFixture("summary_in_progress.xml", "summarydata.xml");
  sandbox.InstallDefaultPriceFiles();
  // The developer override of the comparison address, read when the window starts.
  viewer_test::WriteFile(sandbox.InstallFolder() / "DebugUrlTest.txt",
                         "http://download.test.invalid/\nhttp://version.test.invalid/\nhttp://compare.test.invalid/hikaku.php\n");
  ViewerWindow window;
  ASSERT_TRUE(window.Created());
  window.Click(kPrevMonthButtonId);
  window.Click(kPrevMonthButtonId);

  const platform::Rect download = window->GetDownloadButton().GetRect();
  const platform::Rect comparison = window->GetComparisonButton().GetRect();
  const platform::Rect link = window->GetLinkButton().GetRect();
  // A point inside the download button's rectangle, used for the modified presses below.
  const int x = download.left + 20;
  const int y = download.top + 10;
  // Shift, Ctrl or a second button change the button's look but open nothing.
  for (unsigned int extra : {platform::MK_SHIFT, platform::MK_CONTROL, platform::MK_RBUTTON}) {
    window.Mouse(platform::WM_MOUSEMOVE, x, y, 0);
    window.Mouse(platform::WM_LBUTTONDOWN, x, y, platform::MK_LBUTTON | extra);
    EXPECT_EQ(window->GetDownloadButton().GetMouseState(), CDrawButton::kPressed);
    window.Mouse(platform::WM_MOUSEMOVE, x, y, 0);
  }

  struct Click {
    platform::Rect rect;
    std::size_t lines;
  };
  // Each click must add one line to the recorder, so the running counts are 1, 2 and 3 in click
  // order.
  const Click clicks[] = {{link, 1}, {download, 2}, {comparison, 3}};
  for (const Click& click : clicks) {
    // The centre of the button rectangle; for example, left 10 and right 180 give x 95.
    int cx = (click.rect.left + click.rect.right) / 2;
    int cy = (click.rect.top + click.rect.bottom) / 2;
    window.Mouse(platform::WM_MOUSEMOVE, cx, cy, 0);
    window.Mouse(platform::WM_LBUTTONDOWN, cx, cy, platform::MK_LBUTTON);
    window.Mouse(platform::WM_LBUTTONUP, cx, cy, 0);
    EXPECT_TRUE(WaitFor([&] { return sandbox.Opened().size() >= click.lines; })) << "page " << click.lines;
  }
  // Waits a little longer so that any late extra open shows up before the count is checked as
  // exactly three.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<std::string> opened = sandbox.Opened();
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], "https://www.zembrolite.example/");
  EXPECT_EQ(opened[1], "http://www.zembrolite.example/sorane/mervix_v2/download.html");
  // March: 2601 MiB used, 4031 MiB with the projection, priced in the open zone;
  // February and January are complete and lie in the first zone.
  EXPECT_EQ(opened[2],
            "http://compare.test.invalid/hikaku.php?pm_traffic=2601&pm_est_traffic=4031&pm_price=32480"
            "&lm_traffic=100&lm_est_traffic=100&lm_price=2480&blm_traffic=30&blm_est_traffic=30&blm_price=2480"
            "&line_id=sorane");
  EXPECT_EQ(window.DisplayedMonth(), 3) << "the comparison button returns to the last-data month";
}

// The test finds the first pixel where the normal and hover bitmaps differ. It then checks that
// pixel in a capture taken right after each mouse move, with no wait, so a deferred repaint fails.
TEST(MainWndTest, HoverRepaintsTheButtonAtOnce) {
  Sandbox sandbox;
  sandbox.PinClock(2016, 3, 20);
  sandbox.InstallDefaultPriceFiles();
  ViewerWindow window;
  ASSERT_TRUE(window.Created());
  const platform::Rect download = window->GetDownloadButton().GetRect();
  // Loads a bitmap resource, copies its pixels and frees the handle. A failed copy yields an empty
  // image, which the width check below catches.
  auto pictureAt = [](int bitmapId) {
    platform::GdiObjectHandle bitmap = platform::LoadBitmap(GetViewerResources(), bitmapId);
    std::optional<platform::PixelImage> pixels = platform::GetBitmapPixels(bitmap);
    platform::DeleteObject(bitmap);
    return pixels ? *pixels : platform::PixelImage();
  };
  const platform::PixelImage normal = pictureAt(kDownloadBitmapId);
  const platform::PixelImage hover = pictureAt(kDownloadHoverBitmapId);
  ASSERT_EQ(normal.width, 170);
  // A pixel where the two pictures differ.
  int px = -1;
  int py = -1;
  // The outer condition px < 0 ends the scan after the inner break has recorded a pixel, so the
  // first difference in row order is used.
  for (int y = 0; y < normal.height && px < 0; ++y) {
    for (int x = 0; x < normal.width; ++x) {
      if (normal.At(x, y) != hover.At(x, y)) {
        px = x;
        py = y;
        break;
      }
    }
  }
  ASSERT_GE(px, 0) << "hover picture equals the normal one";
  EXPECT_EQ(window.Capture().At(download.left + px, download.top + py), normal.At(px, py));
  window.Mouse(platform::WM_MOUSEMOVE, download.left + 5, download.top + 5, 0);
  EXPECT_EQ(window.Capture().At(download.left + px, download.top + py), hover.At(px, py));
  // The test expects (2, 2) to lie off the button, so the normal picture must return.
  window.Mouse(platform::WM_MOUSEMOVE, 2, 2, 0);
  EXPECT_EQ(window.Capture().At(download.left + px, download.top + py), normal.At(px, py));
}

// Checks the title, the top-most state and a 500 × 520 client area. It then shows that Escape
// leaves the window open, while a posted WM_CLOSE makes the loop return 0.
TEST(MainWndTest, CloseEndsTheLoopWithZero) {
  Sandbox sandbox;
  sandbox.PinClock(2016, 3, 20);
  ViewerWindow window;
  ASSERT_TRUE(window.Created());
  EXPECT_EQ(platform::GetWindowText(window.Handle()), L"ミルカナ ソラネ/ソラネプラス　ノルディカ");
  EXPECT_TRUE(platform::IsTopMost(window.Handle()));
  platform::Rect client;
  platform::GetClientRect(window.Handle(), client);
  EXPECT_EQ(client.Width(), 500);
  EXPECT_EQ(client.Height(), 520);
  // Escape goes to the dialog manager as a cancel command, which the window ignores.
  platform::SimulateKey(window.Handle(), platform::VK_ESCAPE);
  ViewerWindow::Settle();
  // Escape must not close the window: the object still holds its handle.
  EXPECT_TRUE(window->Handle());
  platform::PostMessage(window.Handle(), platform::WM_CLOSE);
  // Run blocks until the queued WM_CLOSE ends the loop, which is why the close is posted first.
  EXPECT_EQ(window.Loop().Run(), 0);
  EXPECT_FALSE(window->Handle()) << "the object parts from its window";
}

// FormatGrouped puts a comma every three digits from the right, up to the int maximum.
// FormatUsedVolume rounds bytes up to whole MiB (1 byte gives 1MB, kMiB + 1 gives 2MB) and caps at
// 2,147,483,647MB.
TEST(MainWndText, GroupedNumbersAndUsedVolume) {
  struct Grouped {
    int value;
    const wchar_t* text;
  };
  const Grouped grouped[] = {{0, L"0"}, {999, L"999"}, {1000, L"1,000"}, {1001, L"1,001"}, {1234567, L"1,234,567"},
                             {2147483647, L"2,147,483,647"}};
  for (const Grouped& g : grouped) EXPECT_EQ(CMainWnd::FormatGrouped(g.value), g.text) << g.value;

  struct Volume {
    std::uint64_t bytes;
    const wchar_t* text;
  };
  const Volume volumes[] = {
      {0, L"0MB"},
      {1, L"1MB"},
      {kMiB, L"1MB"},
      {kMiB + 1, L"2MB"},
      {1234567 * kMiB, L"1,234,567MB"},
      {2147483647ull * kMiB + 1, L"2,147,483,647MB"},  // one more MiB than fits
      {~0ull, L"2,147,483,647MB"},
  };
  for (const Volume& v : volumes) EXPECT_EQ(CMainWnd::FormatUsedVolume(v.bytes), v.text) << v.bytes;
}

// Both price files must lie under Hoxa\Zembrolite in the machine-wide app data folder. The
// backslash separators are part of the expected strings.
TEST(MainWndPaths, ThePriceFilesLieInTheMachineWideDataFolder) {
  const std::wstring folder = Common::GetCommonAppDataFolder() + L"Hoxa\\Zembrolite\\";
  EXPECT_EQ(CMainWnd::GetLineSelectFilePath(), folder + L"lineselect.xml");
  EXPECT_EQ(CMainWnd::GetLinePriceFilePath(), folder + L"lineprice.xml");
}

}  // namespace
}  // namespace Velunor::Quillon::Ui
