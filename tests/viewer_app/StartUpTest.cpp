// CorvaneViewer started as a program from a temporary install folder: the instance
// mutex, the window-title test, the CorvaneReckoner run and its exit codes, and the
// window opening. Tests that look at windows of other processes use an X server of
// their own (Xvfb).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include "common/Constants.h"
#include "platform/ui/desktop/ExternalWindows.h"
#include "tests/support/ui/ExternalWindowClose.h"
#include "tests/TestUser.h"
#include "tests/viewer_app/ViewerSandbox.h"

namespace Velunor::Quillon::Ui {
namespace {

using platform::ChildProcess;
using viewer_test::Sandbox;
using viewer_test::ScopedEnv;
using viewer_test::WaitFor;
namespace fs = boost::filesystem;

// Exit codes are compared as unsigned 32-bit values, so -1, -2 and -3 appear as their
// two's-complement patterns.
constexpr std::uint32_t kExitMinusOne = 0xFFFFFFFFu;    // status 255
constexpr std::uint32_t kExitMinusTwo = 0xFFFFFFFEu;    // status 254
constexpr std::uint32_t kExitMinusThree = 0xFFFFFFFDu;  // status 253

// A copy of the program in <root>/opt/Hoxa/Zembrolite with a CorvaneReckoner beside it:
// a script, the real program, or none.
class Installation {
 public:
  // Creates the install folder and copies the built viewer into it, replacing any earlier copy.
  // The class keeps a reference to the sandbox, so the sandbox must outlive it; each test declares
  // the sandbox first.
  explicit Installation(const Sandbox& sandbox) : sandbox_(sandbox) {
    fs::create_directories(sandbox.InstallFolder());
    fs::copy_file(CORVANE_VIEWER_PATH, Viewer(), fs::copy_options::overwrite_existing);
  }
  fs::path Viewer() const { return sandbox_.InstallFolder() / "CorvaneViewer"; }
  // The runs file lies in the sandbox root, outside the install folder, and gains one line per
  // script run, so RunCount is the number of reckoner starts.
  fs::path Runs() const { return sandbox_.Root() / "reckoner-runs.txt"; }
  std::size_t RunCount() const { return viewer_test::ReadLines(Runs()).size(); }

  // The stand-in notes each run, then runs the body.
  void ReckonerScript(const std::string& body) const {
    // With no arguments the recorded line is "run " with a trailing space, which the first
    // start-up test checks.
    viewer_test::WriteScript(sandbox_.InstallFolder() / "CorvaneReckoner",
                             "echo \"run $*\" >> \"" + Runs().string() + "\"\n" + body + "\n");
  }
  // Copies the real reckoner under the same name, replacing any script.
  void RealReckoner() const {
    fs::copy_file(CORVANE_RECKONER_PATH, sandbox_.InstallFolder() / "CorvaneReckoner", fs::copy_options::overwrite_existing);
  }
  // An empty optional means the process could not be started.
  std::optional<ChildProcess> Start(const std::vector<std::string>& arguments = {}) const {
    return ChildProcess::Start(Viewer().string(), arguments);
  }

 private:
  const Sandbox& sandbox_;
};

// True when the child has ended within the timeout, given in milliseconds.
bool EndsWithin(ChildProcess& child, int timeoutMs) { return child.Wait(timeoutMs); }

// Sends SIGTERM to a child that is still running and waits up to 5 s. A child that has already
// ended is left alone, so Stop can be called on every child of a test.
void Stop(ChildProcess& child) {
  if (child.HasEnded()) return;
  ::kill(static_cast<pid_t>(child.ProcessId()), SIGTERM);
  child.Wait(5000);
}

// Without a reckoner the viewer ends with -1 and nothing is recorded. A script ending with 2 or 3
// makes it end with -2 or -3 after one run. No window is expected in any case.
TEST(ViewerStartUp, EndsWithoutAWindowWhenTheReckonerFailsOrIsMissing) {
  ScopedEnv platformName("QT_QPA_PLATFORM", "offscreen");
  struct Case {
    const char* name;
    const char* script;  // null: no CorvaneReckoner at all
    std::uint32_t exitCode;
  };
  const Case cases[] = {
      {"missing", nullptr, kExitMinusOne},
      {"ends with 2", "exit 2", kExitMinusTwo},
      {"ends with 3", "exit 3", kExitMinusThree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    Installation installation(sandbox);
    if (c.script != nullptr) installation.ReckonerScript(c.script);
    std::optional<ChildProcess> viewer = installation.Start();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(EndsWithin(*viewer, 20000));
    EXPECT_EQ(viewer->ExitCode(), c.exitCode);
    EXPECT_EQ(installation.RunCount(), c.script != nullptr ? 1u : 0u);
    if (c.script != nullptr) {
      EXPECT_EQ(viewer_test::ReadLines(installation.Runs()).front(), "run ") << "started without arguments";
    }
  }
}

// The two viewers start back to back in one sandbox. The script sleeps a second before exit 1,
// which lets a window open, so the second viewer starts while the first is still waiting.
TEST(ViewerStartUp, OfTwoViewersStartedAtOnceExactlyOneRuns) {
  ScopedEnv platformName("QT_QPA_PLATFORM", "offscreen");
  Sandbox sandbox;
  sandbox.InstallDefaultPriceFiles();
  Installation installation(sandbox);
  // Slow enough that the second viewer starts while the first waits for it.
  installation.ReckonerScript("sleep 1\nexit 1");
  std::optional<ChildProcess> first = installation.Start();
  std::optional<ChildProcess> second = installation.Start();
  ASSERT_TRUE(first && second);
  ChildProcess* ended = nullptr;
  ChildProcess* running = nullptr;
  // Polls both viewers with a zero timeout until either has ended. The comma expressions set both
  // pointers together.
  ASSERT_TRUE(WaitFor([&] {
    if (first->Wait(0)) ended = &*first, running = &*second;
    else if (second->Wait(0)) ended = &*second, running = &*first;
    return ended != nullptr;
  }, 20000));
  EXPECT_EQ(ended->ExitCode(), 0u) << "the second viewer ends quietly";
  // The viewer still running must last another 2.5 s without ending.
  EXPECT_FALSE(running->Wait(2500)) << "the first viewer opens its window and stays";
  EXPECT_EQ(installation.RunCount(), 1u) << "only the first viewer starts CorvaneReckoner";
  // Stop returns at once for the viewer that has already ended.
  Stop(*first);
  Stop(*second);
}

// The first viewer holds its instance mutex (its CorvaneReckoner runs) when its lock file
// gets another mode, as a restore or a chmod leaves it: a second viewer of the same user
// puts the mode right, says so in the log, and still ends quietly.
TEST(ViewerStartUp, ASecondViewerEndsQuietlyAlsoWhenTheFirstsLockFileGotAnotherMode) {
  ScopedEnv platformName("QT_QPA_PLATFORM", "offscreen");
  Sandbox sandbox;
  Installation installation(sandbox);
  const fs::path release = sandbox.Root() / "release";
  // The stand-ins wait for the release, or end with the sandbox on an early way out.
  installation.ReckonerScript("while [ ! -e \"" + release.string() + "\" ] && [ -d \"" +
                              sandbox.Root().string() + "\" ]; do sleep 0.05; done\nexit 3");
  // The LogLevel in config.ini, together with CORVANE_DEBUG_OUTPUT set before the second start, is
  // what the test relies on to find the lock message in the captured output.
  viewer_test::WriteFile(sandbox.InstallFolder() / "config.ini", "[Config]\r\nLogLevel=3\r\n");
  std::optional<ChildProcess> first = installation.Start();
  ASSERT_TRUE(first);
  // Once the script has recorded its run, the first viewer is inside the reckoner call and holds
  // its lock.
  ASSERT_TRUE(WaitFor([&] { return installation.RunCount() == 1; }, 20000));
  const fs::path folder = sandbox.RuntimeFolder() / "corvane";
  fs::path lock;
  // The last entry of the corvane runtime folder is taken as the lock file, so the folder must
  // hold only that file.
  for (fs::directory_iterator entry(folder), end; entry != end; ++entry) lock = entry->path();
  // Mode 0644 lets others read the file; the second viewer must find this and change the mode to
  // 0600.
  ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);

  const fs::path output = sandbox.Root() / "viewer-output.txt";
  ChildProcess::StartOptions options;
  options.outputFile = output.string();
  ChildProcess::StartFailure failure;
  ScopedEnv debugOutput("CORVANE_DEBUG_OUTPUT", "1");
  std::optional<ChildProcess> second = ChildProcess::Start(installation.Viewer().string(), {}, options, failure);
  ASSERT_TRUE(second) << failure.reason;
  // The release is written whether or not the second viewer ended, so the first viewer's script
  // always finishes and the first viewer can end with -3. A second viewer still running is stopped
  // before the assertion fails.
  const bool ended = EndsWithin(*second, 20000);
  viewer_test::WriteFile(release, "");
  if (!ended) Stop(*second);
  ASSERT_TRUE(ended) << "a second viewer runs beside the first";
  EXPECT_EQ(second->ExitCode(), 0u);
  EXPECT_EQ(installation.RunCount(), 1u);
  const std::string said = viewer_test::ReadFile(output);
  EXPECT_NE(said.find("lock file put right: " + lock.string() + ": others may open it (mode 0644), made 0600"),
            std::string::npos)
      << said;
  // Only the permission bits, without the file type, must equal 0600.
  struct stat status {};
  ASSERT_EQ(::stat(lock.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  ASSERT_TRUE(EndsWithin(*first, 20000));
  EXPECT_EQ(first->ExitCode(), kExitMinusThree);
}

// The viewer of a desktop user without a runtime folder, after another user has put a
// folder or a link where the user's lock folder would go in /tmp.
TEST(ViewerStartUp, AnotherUsersLockFolderNeitherStopsTheViewerNorLetsItEndQuietly) {
  // Root is needed to create the two users, change folder owners and switch users with setpriv.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make two users";
  ScopedEnv platformName("QT_QPA_PLATFORM", "offscreen");
  Sandbox sandbox;
  Installation installation(sandbox);
  installation.ReckonerScript("exit 3");
  // The runs file is made writable by all and the config readable by all, because the viewer and
  // its script run as the temporary user.
  viewer_test::WriteFile(installation.Runs(), "");
  ::chmod(installation.Runs().c_str(), 0666);
  viewer_test::WriteFile(sandbox.InstallFolder() / "config.ini", "[Config]\r\nLogLevel=3\r\n");
  ::chmod((sandbox.InstallFolder() / "config.ini").c_str(), 0644);
  corvane_test::TemporaryUser user("cvvu", corvane_test::TemporaryUser::Kind::Desktop);
  corvane_test::TemporaryUser other("cvvo", corvane_test::TemporaryUser::Kind::Desktop);
  ASSERT_TRUE(user.Exists() && other.Exists());
  const fs::path home = sandbox.Root() / ("home-" + user.Name());
  const fs::path shared = sandbox.Root() / "shared-state";  // a state folder open to all
  // The home is private to the user (0700). The shared folder belongs to the other user and is
  // open to all (0777).
  for (const fs::path& folder : {home, shared}) {
    fs::create_directories(folder);
    const bool own = folder == home;
    ::chmod(folder.c_str(), own ? 0700 : 0777);
    ASSERT_EQ(::chown(folder.c_str(), own ? user.Uid() : other.Uid(), own ? user.Gid() : other.Gid()), 0);
  }
  // The /tmp lock folder path that the viewer of a user without XDG_RUNTIME_DIR uses, as the
  // expected messages show.
  const std::string tmpFolder = "/tmp/corvane-" + std::to_string(user.Uid());
  const std::string otherId = std::to_string(other.Uid());
  const std::string openToAll = tmpFolder + ": belongs to user " + otherId + ", others may write it";
  // In the first two cases the viewer refuses the other user's folder or link, yet still runs the
  // reckoner once and ends with the script's -3 instead of 0. In the third case its state folder
  // is refused as well, so no instance mutex is made, the viewer ends with 1 and the reckoner
  // never runs.
  struct Case {
    const char* name;
    std::string otherUserRuns;  // what the other user does first
    bool sharedState;           // the user's XDG_STATE_HOME is the folder open to all
    std::uint32_t exitCode;
    std::vector<std::string> said;
    std::size_t reckonerRuns;
  } cases[] = {
      {"a folder open to all", "mkdir -m 0777 " + tmpFolder, false, kExitMinusThree,
       {"lock folder refused: " + openToAll}, 1},
      {"a link", "ln -s " + home.string() + " " + tmpFolder, false, kExitMinusThree,
       {"lock folder refused: " + tmpFolder + ": a link"}, 1},
      {"the private folder refused too", "mkdir -m 0777 " + tmpFolder, true, 1,
       {"CorvaneViewer: cannot create the instance mutex: Operation not permitted; refused " + openToAll +
        "; refused " + shared.string() + ": belongs to user " + otherId + ", others may write it"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no /tmp folder, no ~/.local under the home (where the default XDG
    // state folder lies) and an empty runs file, so one case's leftovers cannot satisfy the next.
    fs::remove_all(tmpFolder);
    fs::remove_all(home / ".local");
    viewer_test::WriteFile(installation.Runs(), "");
    // setpriv runs the case's shell command as the other user, with that user's group and no
    // supplementary groups, to plant the folder or link first.
    const corvane_test::ProgramResult prepared = corvane_test::RunProgram(
        {"/usr/bin/setpriv", "--reuid=" + other.Name(), "--regid=" + std::to_string(other.Gid()), "--clear-groups",
         "/bin/sh", "-c", c.otherUserRuns});
    ASSERT_EQ(prepared.exitStatus, 0) << prepared.output;

    const fs::path output = sandbox.Root() / "viewer-output.txt";
    fs::remove(output);
    ChildProcess::StartOptions options;
    options.outputFile = output.string();
    ChildProcess::StartFailure failure;
    // The viewer runs as the user with the user's groups. env drops the XDG runtime, state, data,
    // config and cache variables, points HOME at the private home and sets CORVANE_DEBUG_OUTPUT=1.
    std::vector<std::string> arguments{"--reuid=" + user.Name(), "--regid=" + std::to_string(user.Gid()),
                                       "--init-groups", "/usr/bin/env", "-u", "XDG_RUNTIME_DIR", "-u",
                                       "XDG_STATE_HOME", "-u", "XDG_DATA_HOME", "-u", "XDG_CONFIG_HOME", "-u",
                                       "XDG_CACHE_HOME", "HOME=" + home.string(), "CORVANE_DEBUG_OUTPUT=1"};
    if (c.sharedState) arguments.push_back("XDG_STATE_HOME=" + shared.string());
    arguments.push_back(installation.Viewer().string());
    std::optional<ChildProcess> viewer = ChildProcess::Start("/usr/bin/setpriv", arguments, options, failure);
    ASSERT_TRUE(viewer) << failure.reason;
    ASSERT_TRUE(EndsWithin(*viewer, 20000));
    EXPECT_EQ(viewer->ExitCode(), c.exitCode);
    EXPECT_EQ(installation.RunCount(), c.reckonerRuns);
    const std::string said = viewer_test::ReadFile(output);
    for (const std::string& line : c.said) EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
  }
  // Removes, as root, what the cases and viewer runs may have left in /tmp.
  fs::remove_all(tmpFolder);
  fs::remove_all("/tmp/runtime-" + user.Name());
}

// Each test gets its own Xvfb display and is skipped when none can start. DISPLAY and
// QT_QPA_PLATFORM=xcb are held in optional members, so they are set only after the display has
// started.
class ViewerOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.Start()) GTEST_SKIP() << viewer_test::kNoXvfb;
    displayName_.emplace("DISPLAY", display_.Name());
    platformName_.emplace("QT_QPA_PLATFORM", "xcb");
  }

  // Polls for up to 20 s for a top-level window of the process with the given title. Returns
  // nothing if the time runs out or the last window found has another title.
  static std::optional<platform::TopLevelWindow> AwaitWindow(std::uint32_t processId, const std::wstring& title) {
    std::optional<platform::TopLevelWindow> found;
    WaitFor([&] {
      found = platform::FindTopLevelWindowOfProcess(processId);
      return found && found->title == title;
    }, 20000);
    return found && found->title == title ? found : std::nullopt;
  }

  viewer_test::VirtualDisplay display_;
  std::optional<ScopedEnv> displayName_;
  std::optional<ScopedEnv> platformName_;
};

// The window must open both after a script ending with 1 and after the real reckoner with
// installed price files. A close request then ends the viewer with 0.
TEST_F(ViewerOnDisplay, WindowOpensWhenTheReckonerAllowsItAndClosesWithZero) {
  struct Case {
    const char* name;
    const char* script;  // null: the real CorvaneReckoner with the installed price files
  };
  const Case cases[] = {{"stand-in ending with 1", "exit 1"}, {"CorvaneReckoner", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    sandbox.InstallDefaultPriceFiles();
    Installation installation(sandbox);
    if (c.script != nullptr) {
      installation.ReckonerScript(c.script);
    } else {
      installation.RealReckoner();
    }
    std::optional<ChildProcess> viewer = installation.Start();
    ASSERT_TRUE(viewer);
    std::optional<platform::TopLevelWindow> window = AwaitWindow(viewer->ProcessId(), Common::kProductName);
    ASSERT_TRUE(window) << "no viewer window";
    EXPECT_FALSE(viewer->HasEnded());
    ASSERT_TRUE(platform::RequestWindowClose(*window));
    ASSERT_TRUE(EndsWithin(*viewer, 10000));
    EXPECT_EQ(viewer->ExitCode(), 0u);
  }
}

// The second viewer must end with -1 before the reckoner is started, so the run count stays at the
// first viewer's single run.
TEST_F(ViewerOnDisplay, AWindowWithTheProductTitleStopsTheStartBeforeTheReckoner) {
  Sandbox sandbox;
  sandbox.InstallDefaultPriceFiles();
  Installation installation(sandbox);
  installation.ReckonerScript("exit 0");
  // A viewer of another session on this desktop: its own runtime folder, so the mutex
  // does not stop the second one; its window does.
  viewer_test::TempFolder otherRuntime;
  ::chmod(otherRuntime.path().c_str(), 0700);
  std::optional<ChildProcess> first;
  {
    // The variable is set only around the first start; the block restores it before the second
    // viewer starts.
    ScopedEnv runtime("XDG_RUNTIME_DIR", otherRuntime.str());
    first = installation.Start();
  }
  ASSERT_TRUE(first);
  std::optional<platform::TopLevelWindow> window = AwaitWindow(first->ProcessId(), Common::kProductName);
  ASSERT_TRUE(window);
  ASSERT_EQ(installation.RunCount(), 1u);

  std::optional<ChildProcess> second = installation.Start();
  ASSERT_TRUE(second);
  ASSERT_TRUE(EndsWithin(*second, 20000));
  EXPECT_EQ(second->ExitCode(), kExitMinusOne);
  EXPECT_EQ(installation.RunCount(), 1u) << "CorvaneReckoner is not started";

  ASSERT_TRUE(platform::RequestWindowClose(*window));
  EXPECT_TRUE(EndsWithin(*first, 10000));
  // Stops the first viewer if the close request did not end it.
  Stop(*first);
}

// Without price files, the real reckoner shows a box titled with the product name from its own
// process. The viewer keeps waiting and ends with -2 once the box is closed.
TEST_F(ViewerOnDisplay, ReckonerReportsMissingPriceFilesAndTheViewerEndsWithMinusTwo) {
  Sandbox sandbox;
  Installation installation(sandbox);
  installation.RealReckoner();
  std::optional<ChildProcess> viewer = installation.Start();
  ASSERT_TRUE(viewer);
  // The reckoner's message box, while the viewer has no window yet.
  std::optional<platform::TopLevelWindow> box;
  ASSERT_TRUE(WaitFor([&] {
    box = platform::FindTopLevelWindow(Common::kProductName);
    return box.has_value();
  }, 20000)) << "no message box";
  EXPECT_NE(box->processId, viewer->ProcessId());
  EXPECT_FALSE(viewer->HasEnded());
  ASSERT_TRUE(platform::RequestWindowClose(*box));
  ASSERT_TRUE(EndsWithin(*viewer, 10000));
  EXPECT_EQ(viewer->ExitCode(), kExitMinusTwo);
}

TEST_F(ViewerOnDisplay, DeeplyNestedPriceFilesAreUnreadableAndTheViewerEndsWithMinusThree) {
  // 300000 nested <a> elements, 1.8 million bytes, are written over each price file in turn while
  // the other file keeps its installed content.
  std::string deep;
  for (int i = 0; i < 300000; ++i) deep += "<a>";
  for (int i = 0; i < 300000; ++i) deep += "</a>";
  for (const char* name : {"lineselect.xml", "lineprice.xml"}) {
    SCOPED_TRACE(name);
    Sandbox sandbox;
    sandbox.InstallDefaultPriceFiles();
    sandbox.WriteData(name, deep);
    Installation installation(sandbox);
    installation.RealReckoner();
    std::optional<ChildProcess> viewer = installation.Start();
    ASSERT_TRUE(viewer);
    // The reckoner tells the user (it did not crash), and the viewer opens no window.
    std::optional<platform::TopLevelWindow> box;
    // The wait also ends when the viewer has ended, so a missing box is reported with the viewer's
    // exit code instead of waiting out the timeout.
    ASSERT_TRUE(WaitFor([&] {
      box = platform::FindTopLevelWindow(Common::kProductName);
      return box.has_value() || viewer->HasEnded();
    }, 20000));
    ASSERT_TRUE(box) << "no message box; the viewer ended with " << viewer->ExitCode();
    EXPECT_NE(box->processId, viewer->ProcessId());
    ASSERT_TRUE(platform::RequestWindowClose(*box));
    ASSERT_TRUE(EndsWithin(*viewer, 10000));
    // Once the box is closed, the viewer must end with -3.
    EXPECT_EQ(viewer->ExitCode(), kExitMinusThree);
  }
}

}  // namespace
}  // namespace Velunor::Quillon::Ui
