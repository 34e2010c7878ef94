/*
 * Drives RunServiceDispatcher with a one-entry table whose main function runs whatever body the
 * current test stored in g_serviceBody, while TestHandler counts stop controls, records its thread
 * and sets the fixture's event. The fixture points NOTIFY_SOCKET at a listener in a temporary
 * folder, so each accepted ReportServiceStatus appears as a datagram that tests drain and compare
 * word for word. Stops are raised by sending the process SIGTERM, which the tests expect to reach
 * the handler as kServiceControlStop on the dispatcher's thread. SetUp must run before any body,
 * because the handler reaches the event only through g_stopSeen.
 */
#include "platform/service/ServiceDispatcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Process.h"
#include "platform/sync/ManualResetEvent.h"
#include "tests/TestSandbox.h"
#include "tests/platform_service/NotifyListener.h"
#include "tests/platform_service/ServiceStatusOf.h"

namespace {

using namespace platform;
using Datagrams = std::vector<std::string>;

// What the service's main function does in a test, and what its handler saw.
std::function<void()> g_serviceBody;
// Counted rather than flagged, so a test can check that one SIGTERM yields exactly one stop
// control.
std::atomic<int> g_stopControls{0};
// Holds the CurrentThreadId() of the last control, compared with the thread that called
// RunServiceDispatcher.
std::atomic<long> g_handlerThread{0};
// Points at the running fixture's event and is reset in each SetUp, so the handler must not run
// before SetUp has set it.
ManualResetEvent* g_stopSeen = nullptr;

// Checks that the dispatcher passes only the service name as its argument, then runs the body; an
// empty g_serviceBody would throw std::bad_function_call here.
void TestServiceMain(std::uint32_t argumentCount, wchar_t** arguments) {
  EXPECT_EQ(argumentCount, 1u);
  EXPECT_STREQ(arguments[0], L"Test Service");
  g_serviceBody();
}

// Returns 0 for every control; only a stop is counted and signalled.
std::uint32_t TestHandler(std::uint32_t control, std::uint32_t, void*, void*) {
  g_handlerThread = CurrentThreadId();
  if (control == kServiceControlStop) {
    ++g_stopControls;
    g_stopSeen->Set();
  }
  return 0;
}

// The null pair ends the table.
const ServiceTableEntry kTable[] = {{L"Test Service", TestServiceMain}, {nullptr, nullptr}};

using corvane_test::StatusOf;

class ServiceDispatcherTest : public ::testing::Test {
 protected:
  // The globals outlive each fixture, so the counters are cleared here for every test.
  void SetUp() override {
    ASSERT_TRUE(listener.IsOpen());
    g_stopControls = 0;
    g_handlerThread = 0;
    g_stopSeen = &stopSeen;
  }
  // Clears the body so that a lambda capturing a finished test's locals cannot be called again.
  void TearDown() override { g_serviceBody = nullptr; }

  corvane_test::TempFolder folder;
  // Declared before notifySocket because member order is construction order, and notifySocket
  // reads listener.Path().
  corvane_test::NotifyListener listener{folder.str() + "/notify"};
  corvane_test::ScopedEnv notifySocket{"NOTIFY_SOCKET", listener.Path()};
  ManualResetEvent stopSeen;
};

// Each address is one the dispatcher is expected to reject: empty, relative, a bare "@", and a
// path with nothing listening, followed by no variable at all. In every case the main function
// never runs, registering gives null, and reporting on a null handle fails.
TEST_F(ServiceDispatcherTest, WithoutAReachableManagerNothingRuns) {
  bool ran = false;
  g_serviceBody = [&] { ran = true; };
  const std::string missing = folder.str() + "/nobody-listens";
  for (const char* address : {"", "relative/path", "@", missing.c_str()}) {
    SCOPED_TRACE(address);
    corvane_test::ScopedEnv variable("NOTIFY_SOCKET", address);
    EXPECT_FALSE(RunServiceDispatcher(kTable));
  }
  unsetenv("NOTIFY_SOCKET");
  EXPECT_FALSE(RunServiceDispatcher(kTable));
  EXPECT_FALSE(ran);
  EXPECT_EQ(RegisterServiceControlHandler(L"Test Service", TestHandler, nullptr), nullptr);
  EXPECT_FALSE(ReportServiceStatus(nullptr, StatusOf(kServiceRunning)));
}

// A wait hint of 30000 ms comes out as EXTEND_TIMEOUT_USEC=30000000, milliseconds times 1000.
// Running adds READY=1 and stop pending adds STOPPING=1; the final Stopped report carries no
// second STOPPING=1.
TEST_F(ServiceDispatcherTest, ALifeFromStartToStopInDatagrams) {
  g_serviceBody = [&] {
    ServiceStatusHandle handle = RegisterServiceControlHandler(L"Test Service", TestHandler, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(ReportServiceStatus(handle, StatusOf(kServiceStartPending, 30000)));
    EXPECT_TRUE(ReportServiceStatus(handle, StatusOf(kServiceRunning)));
    // The main function then blocks on stopSeen, so the test passes only if the handler runs on
    // another thread, the dispatcher's.
    kill(getpid(), SIGTERM);
    ASSERT_EQ(stopSeen.Wait(30000), kWaitObject0);
    EXPECT_TRUE(ReportServiceStatus(handle, StatusOf(kServiceStopPending, 30000)));
    EXPECT_TRUE(ReportServiceStatus(handle, StatusOf(kServiceStopped)));
  };
  const long dispatcherThread = CurrentThreadId();
  ASSERT_TRUE(RunServiceDispatcher(kTable));
  EXPECT_EQ(ServiceProcessExitStatus(), 0);
  EXPECT_EQ(g_stopControls, 1);
  EXPECT_EQ(g_handlerThread, dispatcherThread) << "controls come on the dispatcher's thread";
  EXPECT_EQ(listener.Drain(), (Datagrams{"STATUS=Starting\nEXTEND_TIMEOUT_USEC=30000000", "READY=1\nSTATUS=Running",
                                         "STOPPING=1\nSTATUS=Stopping\nEXTEND_TIMEOUT_USEC=30000000",
                                         "STATUS=Stopped"}));
}

// In each case the stop arrives before the service can take one. The test expects it not to be
// delivered within 200 ms, and to be delivered exactly once after the later Running report.
TEST_F(ServiceDispatcherTest, AStopThatComesTooEarlyWaitsUntilTheServiceCanTakeIt) {
  struct Case {
    const char* name;
    bool registerFirst;
    std::uint32_t stateWhenSignalled;
    std::uint32_t controlsAccepted;
  } cases[] = {
      {"before the handler is registered", false, 0, kServiceAcceptStop},
      {"while starting", true, kServiceStartPending, kServiceAcceptStop},
      {"while running without accepting stop", true, kServiceRunning, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The fixture is shared by all cases, so the event and the count start over for each one.
    stopSeen.Reset();
    g_stopControls = 0;
    g_serviceBody = [&] {
      ServiceStatusHandle handle = nullptr;
      if (test.registerFirst) handle = RegisterServiceControlHandler(L"Test Service", TestHandler, nullptr);
      ServiceStatus early = StatusOf(test.stateWhenSignalled);
      early.controlsAccepted = test.controlsAccepted;
      // In the first case no handle exists yet, so nothing is reported before the signal.
      if (handle) ReportServiceStatus(handle, early);
      kill(getpid(), SIGTERM);
      EXPECT_EQ(stopSeen.Wait(200), kWaitTimeout);
      if (!handle) handle = RegisterServiceControlHandler(L"Test Service", TestHandler, nullptr);
      ReportServiceStatus(handle, StatusOf(kServiceRunning));
      EXPECT_EQ(stopSeen.Wait(30000), kWaitObject0);
      ReportServiceStatus(handle, StatusOf(kServiceStopped));
    };
    ASSERT_TRUE(RunServiceDispatcher(kTable));
    EXPECT_EQ(g_stopControls, 1);
    // Emptied here so that the next case starts with no datagrams left over.
    listener.Drain();
  }
}

// Traced from the table: exit code 5 gives ERRNO=5 and exit status 5, and
// kServiceSpecificErrorExitCode takes its number from the specific code, 7. Codes 1067 and 256
// keep their full value in ERRNO but give exit status 1. Exit code 0 sends no ERRNO line.
TEST_F(ServiceDispatcherTest, TheStoppedReportsExitCodeBecomesTheExitStatus) {
  struct Case {
    std::uint32_t exitCode;
    std::uint32_t specificCode;
    std::string datagram;
    int exitStatus;
  } cases[] = {
      {0, 0, "STOPPING=1\nSTATUS=Stopped", 0},
      {5, 0, "STOPPING=1\nSTATUS=Stopped with exit code 5\nERRNO=5", 5},
      {kServiceSpecificErrorExitCode, 7, "STOPPING=1\nSTATUS=Stopped with exit code 7\nERRNO=7", 7},
      {1067, 0, "STOPPING=1\nSTATUS=Stopped with exit code 1067\nERRNO=1067", 1},
      {256, 0, "STOPPING=1\nSTATUS=Stopped with exit code 256\nERRNO=256", 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.exitCode);
    g_serviceBody = [&] {
      ServiceStatusHandle handle = RegisterServiceControlHandler(L"Test Service", TestHandler, nullptr);
      ReportServiceStatus(handle, StatusOf(kServiceStopped, 0, test.exitCode, test.specificCode));
    };
    ASSERT_TRUE(RunServiceDispatcher(kTable));
    EXPECT_EQ(ServiceProcessExitStatus(), test.exitStatus);
    EXPECT_EQ(listener.Drain(), Datagrams{test.datagram});
  }
}

// The body returns after Running. The dispatcher is expected to send a second datagram of its own,
// beginning STOPPING=1 and carrying an ERRNO line, and to end with exit status 1.
TEST_F(ServiceDispatcherTest, AMainFunctionThatReturnsWithoutAFinalReportEndsAsAFailure) {
  g_serviceBody = [&] {
    ServiceStatusHandle handle = RegisterServiceControlHandler(L"Test Service", TestHandler, nullptr);
    ReportServiceStatus(handle, StatusOf(kServiceRunning));
  };
  ASSERT_TRUE(RunServiceDispatcher(kTable));
  EXPECT_EQ(ServiceProcessExitStatus(), 1);
  const Datagrams datagrams = listener.Drain();
  ASSERT_EQ(datagrams.size(), 2u);
  EXPECT_EQ(datagrams[1].rfind("STOPPING=1\n", 0), 0u);
  EXPECT_NE(datagrams[1].find("ERRNO="), std::string::npos);
}

// Once the listener is closed the Stopped report fails, yet the dispatcher still returns true with
// exit status 0.
TEST_F(ServiceDispatcherTest, AManagerThatWentAwayDoesNotKeepTheServiceFromEnding) {
  g_serviceBody = [&] {
    ServiceStatusHandle handle = RegisterServiceControlHandler(L"Test Service", TestHandler, nullptr);
    EXPECT_TRUE(ReportServiceStatus(handle, StatusOf(kServiceRunning)));
    listener.Close();
    EXPECT_FALSE(ReportServiceStatus(handle, StatusOf(kServiceStopped)));
  };
  ASSERT_TRUE(RunServiceDispatcher(kTable));
  EXPECT_EQ(ServiceProcessExitStatus(), 0);
}

// After unregistering, the SIGTERM is expected to reach no handler, and the count stays at 0.
TEST_F(ServiceDispatcherTest, NoControlReachesAnUnregisteredHandler) {
  g_serviceBody = [&] {
    ServiceStatusHandle handle = RegisterServiceControlHandler(L"Test Service", TestHandler, nullptr);
    ReportServiceStatus(handle, StatusOf(kServiceRunning));
    UnregisterServiceControlHandler(handle);
    kill(getpid(), SIGTERM);
    EXPECT_EQ(stopSeen.Wait(200), kWaitTimeout);
    ReportServiceStatus(handle, StatusOf(kServiceStopped));
  };
  ASSERT_TRUE(RunServiceDispatcher(kTable));
  EXPECT_EQ(g_stopControls, 0);
}

// States 99 and 0 are refused. The single datagram that follows, which begins with STOPPING=1,
// shows that neither refused report changed the state.
TEST_F(ServiceDispatcherTest, UnknownStatesAreRefusedAndChangeNothing) {
  g_serviceBody = [&] {
    ServiceStatusHandle handle = RegisterServiceControlHandler(L"Test Service", TestHandler, nullptr);
    EXPECT_FALSE(ReportServiceStatus(handle, StatusOf(99)));
    EXPECT_FALSE(ReportServiceStatus(handle, StatusOf(0)));
    ReportServiceStatus(handle, StatusOf(kServiceStopped));
  };
  ASSERT_TRUE(RunServiceDispatcher(kTable));
  EXPECT_EQ(listener.Drain(), Datagrams{"STOPPING=1\nSTATUS=Stopped"});
}

}  // namespace
