// CorvaneReckoner's own parts: the price-file check, the lines it offers, the in-place
// rewrite of lineselect.xml, and the chooser window (drawn off screen). The installed
// default price files are priced through the viewer's own model here too.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "common/Constants.h"
#include "platform/ui/drawing/GdiImages.h"
#include "tests/support/ui/DrawingInspection.h"
#include "tests/support/ui/MessageProcessing.h"
#include "tests/support/ui/WindowInspection.h"
#include "platform/ui/windows/MessageLoop.h"
#include "prices/PriceLogic.h"
#include "reckoner/LineChooser.h"
#include "reckoner/PriceFiles.h"
#include "reckoner/Reckoner.h"
#include "tests/OtherUserLock.h"
#include "tests/TestSandbox.h"

namespace Velunor::Quillon::Reckoner {
namespace {

using corvane_test::Sandbox;

// Set during static initialization, before any test makes a window, so Qt takes its offscreen
// platform and the chooser draws without a display.
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();

// Names the second installed line, with version 7 so a rewrite can be checked for keeping the rest
// of the file.
const char kSelectPlus[] = "<?xml version=\"1.0\" ?><lineselect><version>7</version><lineselect name=\"ソラネプラス　\"/></lineselect>";

// The message starts with the product name and holds the shown full stop, CRLF and following
// words.
TEST(ReckonerMessages, MissingFilesNameTheProductFirst) {
  EXPECT_EQ(std::wstring(Common::kMsgStartFailedReinstall).find(Common::kProductName), 0u);
  EXPECT_NE(std::wstring(Common::kMsgStartFailedReinstall).find(L"。\r\n再度"), std::wstring::npos);
}

// A fresh sandbox per case: a missing file is Missing, one present but without price_logic, cut
// short or not XML is Unreadable, and a lineselect.xml naming no line is still Ready.
TEST(ReckonerCheck, ReadyMissingOrUnreadable) {
  struct Case {
    const char* name;
    const char* lineSelect;  // null: no file
    const char* linePrice;
    PriceFileState state;
  };
  const Case cases[] = {
      {"both there", kSelectPlus, "<p><price_logic/></p>", PriceFileState::Ready},
      {"no line named yet", "<lineselect/>", "<p><price_logic/></p>", PriceFileState::Ready},
      {"lineselect.xml missing", nullptr, "<p><price_logic/></p>", PriceFileState::Missing},
      {"lineprice.xml missing", kSelectPlus, nullptr, PriceFileState::Missing},
      {"lineprice.xml without price_logic", kSelectPlus, "<p><lines/></p>", PriceFileState::Unreadable},
      {"lineprice.xml cut short", kSelectPlus, "<p><price_logic>", PriceFileState::Unreadable},
      {"lineselect.xml not XML", "version=1", "<p><price_logic/></p>", PriceFileState::Unreadable},
  };
  for (const Case& c : cases) {
    Sandbox sandbox;
    if (c.lineSelect != nullptr) sandbox.WriteData("lineselect.xml", c.lineSelect);
    if (c.linePrice != nullptr) sandbox.WriteData("lineprice.xml", c.linePrice);
    EXPECT_EQ(CPriceFiles::Check(), c.state) << c.name;
  }
  Sandbox sandbox;
  sandbox.InstallDefaultPriceFiles();
  EXPECT_EQ(ReckonerMain(L""), kReady) << "the installed files pass without any window";
}

// The installed files offer two lines in file order, each with a description, and select the
// first.
TEST(ReckonerFiles, DefaultLinesAndTheSelectedOne) {
  Sandbox sandbox;
  sandbox.InstallDefaultPriceFiles();
  std::vector<LineEntry> lines;
  ASSERT_TRUE(CPriceFiles::ReadLines(lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].name, L"ソラネ　");
  EXPECT_EQ(lines[1].name, L"ソラネプラス　");
  EXPECT_FALSE(lines[0].description.empty());
  EXPECT_EQ(CPriceFiles::ReadSelectedName(), L"ソラネ　");
}

// Root is needed for chown. The unchanged inode shows the file was overwritten rather than
// replaced by a new one, and the surviving version 7 shows only the name changed.
TEST(ReckonerFiles, ChosenLineIsWrittenInPlaceKeepingTheRest) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the data folder to the service's user";
  Sandbox sandbox;
  sandbox.WriteData("lineselect.xml", kSelectPlus);
  sandbox.WriteData("lineselect.xml.lock", "");
  const std::string path = (sandbox.DataFolder() / "lineselect.xml").string();
  // The data folder is the service's: desktop users may write this one file only.
  ASSERT_EQ(::chown(sandbox.DataFolder().c_str(), corvane_test::OtherUserLock::kNobody, 0), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_TRUE(CPriceFiles::WriteSelectedName(L"ソラネ　"));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten in place: users need no write access to the folder";
  EXPECT_EQ(CPriceFiles::ReadSelectedName(), L"ソラネ　");
  EXPECT_NE(corvane_test::ReadFile(path).find("<version>7</version>"), std::string::npos);

  // No file yet in a folder of one's own: one the viewer reads is made.
  ASSERT_EQ(::chown(sandbox.DataFolder().c_str(), 0, 0), 0);
  boost::filesystem::remove(path);
  ASSERT_TRUE(CPriceFiles::WriteSelectedName(L"ソラネプラス　"));
  // The fresh file carries version 1 and CRLF line ends, and the viewer's price logic reads the
  // name back from it.
  EXPECT_EQ(corvane_test::ReadFile(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<lineselect>\r\n    <version>1</version>\r\n"
            "    <lineselect name=\"ソラネプラス　\" />\r\n</lineselect>\r\n");
  Ui::CPriceLogic price;
  EXPECT_EQ(price.LoadLineSelect(), 1);
  EXPECT_EQ(price.GetSelectedLineName(), L"ソラネプラス　");

  // A file that cannot be written is reported.
  ::chmod(path.c_str(), 0444);
  // Root may pass this check despite the mode, so the failure is expected only where the read-only
  // mode holds.
  if (::access(path.c_str(), W_OK) != 0) {
    EXPECT_FALSE(CPriceFiles::WriteSelectedName(L"ソラネ　"));
  }
}

// The default files are reinstalled per case, so the choice starts on the first line; clicking the
// second moves the choice and the "● " mark to it, and only OK writes it to the file.
TEST(ReckonerChooser, ListsTheLinesAndWritesTheChoiceOnOkOnly) {
  Sandbox sandbox;
  sandbox.InstallDefaultPriceFiles();
  std::vector<LineEntry> lines;
  ASSERT_TRUE(CPriceFiles::ReadLines(lines));
  platform::MessageLoop loop;
  struct Case {
    int button;  // the last button pressed
    const wchar_t* written;
  };
  const Case cases[] = {{platform::IDCANCEL, L"ソラネ　"}, {platform::IDOK, L"ソラネプラス　"}};
  for (const Case& c : cases) {
    sandbox.InstallDefaultPriceFiles();
    CLineChooser chooser(lines, CPriceFiles::ReadSelectedName());
    ASSERT_TRUE(chooser.Create(chooser.Module(), CLineChooser::kDialogId));
    EXPECT_EQ(chooser.GetChoice(), 0);
    const platform::UiWindow second = platform::GetDlgItem(chooser.Handle(), CLineChooser::kFirstLineButtonId + 1);
    EXPECT_EQ(platform::GetWindowText(platform::GetDlgItem(chooser.Handle(), CLineChooser::kFirstLineButtonId)).rfind(L"● ", 0), 0u);
    platform::SendMessage(second, platform::BM_CLICK);
    EXPECT_EQ(chooser.GetChoice(), 1);
    EXPECT_EQ(platform::GetWindowText(second).rfind(L"● ソラネプラス　", 0), 0u);
    platform::SendMessage(platform::GetDlgItem(chooser.Handle(), c.button), platform::BM_CLICK);
    EXPECT_EQ(CPriceFiles::ReadSelectedName(), c.written);
    // Serves what the clicks left queued before the next chooser is made.
    platform::ProcessPendingMessages();
  }
}

// Elements nested far deeper than the XML library's recursion survives.
std::string DeeplyNested(std::size_t depth = 300000) {
  std::string text;
  text.reserve(depth * 7 + 16);
  for (std::size_t i = 0; i < depth; ++i) text += "<a>";
  for (std::size_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// A deep file makes Check report Unreadable either way; a deep lineselect.xml still lets ReadLines
// succeed but yields no selected name, while a deep lineprice.xml makes ReadLines fail and the
// installed selection is still read.
TEST(ReckonerFiles, DeeplyNestedFilesAreUnreadableNotACrash) {
  // Plain, and behind a declaration whose quoted '>' a guard of its own rules would take
  // for the declaration's end (and then for a comment that never ends).
  const std::string hidden = "<?xml version=\"><!--\" ?>" + DeeplyNested(60000);
  struct Case {
    const char* name;
    const std::string* text;
    bool deepSelect;
  } cases[] = {{"lineselect.xml", nullptr, true},
               {"lineprice.xml", nullptr, false},
               {"lineselect.xml", &hidden, true},
               {"lineprice.xml", &hidden, false}};
  const std::string plain = DeeplyNested();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(c.text != nullptr ? ", hidden" : ", plain"));
    Sandbox sandbox;
    sandbox.InstallDefaultPriceFiles();
    // Replaces one installed file; the other stays as installed.
    sandbox.WriteData(c.name, c.text != nullptr ? *c.text : plain);
    EXPECT_EQ(CPriceFiles::Check(), PriceFileState::Unreadable) << "the viewer then does not open";
    std::vector<LineEntry> lines;
    EXPECT_EQ(CPriceFiles::ReadLines(lines), c.deepSelect) << "the lines come from lineprice.xml alone";
    EXPECT_EQ(CPriceFiles::ReadSelectedName(), c.deepSelect ? L"" : L"ソラネ　");
  }
}

// Another user's lock on lineselect.xml is nothing to the reckoner: the check and the
// viewer read without a lock. One on its lock file, which every desktop user may open
// as every one may write the file, holds up the write, for the bound and no longer.
TEST(ReckonerFiles, ALockOfAnotherUserHoldsUpOnlyTheWriteAndNoLongerThanTheBound) {
  // Root is needed to run the lock holder as another user and to chown the folder.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
  struct Case {
    const char* locked;
    bool written;
  };
  // A lock on lineselect.xml does not stop the write; one on lineselect.xml.lock makes it fail,
  // and the viewer still reads the installed selection.
  const Case cases[] = {{"lineselect.xml", true}, {"lineselect.xml.lock", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locked);
    Sandbox sandbox;
    sandbox.InstallDefaultPriceFiles();
    ASSERT_EQ(::chown(sandbox.DataFolder().c_str(), corvane_test::OtherUserLock::kNobody, 0), 0);
    corvane_test::OtherUserLock lock((sandbox.DataFolder() / c.locked).string());
    ASSERT_TRUE(lock.Held());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(CPriceFiles::Check(), PriceFileState::Ready);
    EXPECT_EQ(CPriceFiles::WriteSelectedName(L"ソラネプラス　"), c.written);
    Ui::CPriceLogic price;
    EXPECT_EQ(price.LoadLineSelect(), 1);
    EXPECT_EQ(price.GetSelectedLineName(), c.written ? L"ソラネプラス　" : L"ソラネ　");
    // Covers the check, the write, whether it passed or failed, and the load together.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "bounded waits only";
  }
}

TEST(ReckonerChooser, TheMarkShowsForEveryNameLength) {
  Sandbox sandbox;
  platform::MessageLoop loop;
  for (std::size_t length : {2u, 7u, 40u, 300u}) {
    SCOPED_TRACE(length);
    std::wstring name(length, L'ソ');
    std::vector<LineEntry> lines = {{name, L"説明"}, {L"ほか", L"説明"}};
    CLineChooser chooser(lines, name);
    ASSERT_TRUE(chooser.Create(chooser.Module(), CLineChooser::kDialogId));
    // The client area as drawn; button rectangles are turned into its coordinates through origin.
    std::optional<platform::PixelImage> picture = platform::CaptureClientArea(chooser.Handle());
    ASSERT_TRUE(picture);
    platform::Point origin;
    // Maps origin into screen coordinates, which GetWindowRect also gives; subtracting it turns
    // each button rectangle into picture positions.
    platform::ClientToScreen(chooser.Handle(), origin);
    // Dark (text) pixels in a band of columns of a button, as the screen shows it.
    const auto darkIn = [&](int lineIndex, int fromLeft, int toLeft, bool fromRight) {
      platform::Rect button;
      platform::GetWindowRect(platform::GetDlgItem(chooser.Handle(), CLineChooser::kFirstLineButtonId + lineIndex), button);
      const int left = button.left - origin.x, right = button.right - origin.x;
      int count = 0;
      // Columns fromLeft to toLeft past the left edge, or counted back from the right edge when
      // fromRight: darkIn(0, 2, 5, true) scans right − 5 to right − 3.
      for (int x = fromRight ? right - toLeft : left + fromLeft; x < (fromRight ? right - fromLeft : left + toLeft); ++x) {
        // Three rows are left out at top and bottom to keep the button's frame out of the count.
        for (int y = button.top - origin.y + 3; y < button.bottom - origin.y - 3; ++y) {
          const platform::ColorRef pixel = picture->At(x, y);
          // A pixel is dark when its three channels sum below 200.
          if (platform::RedOf(pixel) + platform::GreenOf(pixel) + platform::BlueOf(pixel) < 200) ++count;
        }
      }
      return count;
    };
    EXPECT_GT(darkIn(0, 2, 16, false), 10) << "the mark at the left of the chosen line";
    EXPECT_EQ(darkIn(1, 2, 16, false), 0) << "no mark on the other line";
    EXPECT_EQ(darkIn(0, 2, 5, true), 0) << "the text ends before the right edge: not cut off";
    // Each chooser is destroyed before the next length is drawn.
    platform::DestroyWindow(chooser.Handle());
  }
}

}  // namespace
}  // namespace Velunor::Quillon::Reckoner
