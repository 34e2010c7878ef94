// CorvaneCollector as a process: a copy of the program with its own config.ini in a
// temporary root, started through the service runner or from a shell.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <string>
#include <thread>

#include "platform/sync/NamedMutex.h"
#include "tests/TestSandbox.h"
#include "tests/ProgramRun.h"

namespace {

namespace fs = boost::filesystem;
using corvane_test::ProgramResult;
using corvane_test::RunProgram;

// CORVANE_RUNNER_PATH is set at build time, and every Runner call puts it first as the program to
// execute.
const std::string kRunner = CORVANE_RUNNER_PATH;
// This test process probes the mutex under this exact name; the collector must create it under the
// same name, or the probes never see it as existing.
const std::wstring kServiceMutex = L"Global\\CorvanServiceMutex";

class CollectorProcessTest : public ::testing::Test {
 protected:
  // Each test runs a private copy of the collector, so the config.ini beside that copy belongs to
  // the test alone.
  void SetUp() override {
    fs::create_directories(sandbox.InstallFolder());
    program = (sandbox.InstallFolder() / "CorvaneCollector").string();
    fs::copy_file(CORVANE_COLLECTOR_PATH, program);
    // LogLevel 4 is the default, which the log assertions need; the shell test overrides it per
    // case.
    SetLogLevel(4);
    // With NOTIFY_SOCKET cleared, a program started from a shell sees no service manager, and the
    // shell test relies on that to get exit status 1.
    unsetenv("NOTIFY_SOCKET");
  }
  void TearDown() override {
    // Stops only a service whose start succeeded and that no test has stopped, so a failed
    // assertion midway still leaves nothing running.
    if (started) Runner({"stop", "corvan-service"});
  }
  void SetLogLevel(int level) {
    // Rewrites the whole file with CRLF line ends, so LogLevel is the only key the collector
    // finds.
    corvane_test::WriteFile(fs::path(program).parent_path() / "config.ini",
                            "[Config]\r\nLogLevel=" + std::to_string(level) + "\r\n");
  }
  ProgramResult Runner(std::vector<std::string> arguments) {
    // Arguments arrive by value, so putting the runner path in front never changes the caller's
    // list.
    arguments.insert(arguments.begin(), kRunner);
    return RunProgram(arguments);
  }
  ProgramResult Start() {
    // The sandbox's root is the one thing of this process's environment the service needs.
    ProgramResult result = Runner({"start", "--timeout", "30", "--environment",
                                   "CORVANE_ROOT=" + sandbox.Root().string(), "corvan-service", "--", program});
    // Only a zero exit counts as started, so TearDown never stops a service that failed to start.
    started = result.exitStatus == 0;
    return result;
  }
  std::string Messages() {
    // The runner collects the service's notification lines in this file under the sandbox root.
    return corvane_test::ReadFile(sandbox.Root() / "run/corvane-service-runner/corvan-service.messages");
  }
  // Every log line written so far, as ASCII text (other characters become '?').
  std::string Log() { return corvane_test::ReadLogText(sandbox.DataFolder() / "Log"); }

  corvane_test::Sandbox sandbox;
  std::string program;
  bool started = false;
};

TEST_F(CollectorProcessTest, RunsAsAServiceUntilSigtermAndEndsWithZero) {
  const ProgramResult start = Start();
  ASSERT_EQ(start.exitStatus, 0) << start.output;
  EXPECT_NE(Messages().find("READY=1\n"), std::string::npos);
  EXPECT_NE(Log().find("[ ServiceMain, "), std::string::npos);
  EXPECT_NE(Log().find("] Main Start\r\n"), std::string::npos);
  // It reports running before it takes the mutex, so give it a moment.
  bool mutexHeld = false;
  // Up to 500 tries 20 ms apart, which is about 10 seconds.
  for (int attempt = 0; attempt < 500 && !mutexHeld; ++attempt) {
    // Passing false opens the mutex without taking ownership; AlreadyExisted is true only if
    // another holder made it first.
    auto probe = platform::NamedMutex::Create(kServiceMutex, false);
    mutexHeld = probe && probe->AlreadyExisted();
    if (!mutexHeld) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(mutexHeld) << "a running collector holds its mutex";

  const ProgramResult stop = Runner({"stop", "corvan-service"});
  // Cleared before the checks, so TearDown does not send a second stop even if they fail.
  started = false;
  EXPECT_EQ(stop.exitStatus, 0) << stop.output;
  EXPECT_NE(stop.output.find("exit status 0"), std::string::npos) << stop.output;
  const std::string messages = Messages();
  EXPECT_NE(messages.find("STOPPING=1\n"), std::string::npos);
  EXPECT_NE(messages.find("STATUS=Stopped\n"), std::string::npos);
  // ERRNO appears only on an error stop, so its absence shows a plain stop.
  EXPECT_EQ(messages.find("ERRNO="), std::string::npos);
  const std::string log = Log();
  ASSERT_NE(log.find("] Main END\r\n"), std::string::npos) << log;
  EXPECT_LT(log.find("Main Start"), log.find("Main END"));
  // Once the collector has ended, nothing holds the name, so a fresh Create reports it as new.
  EXPECT_FALSE(platform::NamedMutex::Create(kServiceMutex, false)->AlreadyExisted());
}

TEST_F(CollectorProcessTest, AMutexHeldByAnotherProcessDoesNotStopIt) {
  // Passing true takes ownership first, so the collector finds the mutex held by another process.
  auto held = platform::NamedMutex::Create(kServiceMutex, true);
  ASSERT_TRUE(held && held->IsOwned());
  const ProgramResult start = Start();
  ASSERT_EQ(start.exitStatus, 0) << start.output;
  const ProgramResult stop = Runner({"stop", "corvan-service"});
  started = false;
  EXPECT_EQ(stop.exitStatus, 0) << stop.output;
  // The collector neither took the test's ownership nor released it.
  EXPECT_TRUE(held->IsOwned());
}

TEST_F(CollectorProcessTest, StartedFromAShellItExitsWithOne) {
  struct Case {
    int logLevel;
    bool logged;
  } cases[] = {{4, true}, {3, false}, {0, false}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.logLevel);
    SetLogLevel(test.logLevel);
    // Removing the log folder means each case reads only its own lines.
    fs::remove_all(sandbox.DataFolder() / "Log");
    EXPECT_EQ(RunProgram({program}).exitStatus, 1);
    const std::string log = Log();
    EXPECT_EQ(log.find("[ wWinMain, ") != std::string::npos, test.logged) << log;
    EXPECT_EQ(log.find("] StartServiceCtrlDispatcher failed!\r\n") != std::string::npos, test.logged) << log;
  }
}

}  // namespace
