// The service host inside this test process: the real dispatcher and Run thread, a plain
// socket in the manager's place, and SIGTERM as the stop.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "collector/ServiceContext.h"
#include "collector/ServiceMain.h"
#include "collector/RunThread.h"
#include "collector/ServiceMutex.h"
#include "collector/Win32Error.h"
#include "platform/sync/NamedMutex.h"
#include "tests/DebugOutputCapture.h"
#include "tests/TestSandbox.h"
#include "tests/collector_service/OwnNetwork.h"
#include "tests/platform_service/NotifyListener.h"

namespace {

using namespace Velunor::Quillon;
using Datagrams = std::vector<std::string>;

// EXTEND_TIMEOUT_USEC=30000000 is the 30000 ms wait hint given to SetStatus, written in
// microseconds.
const std::string kStarting = "STATUS=Starting\nEXTEND_TIMEOUT_USEC=30000000";
const std::string kRunning = "READY=1\nSTATUS=Running";
const std::string kStopping = "STOPPING=1\nSTATUS=Stopping\nEXTEND_TIMEOUT_USEC=30000000";

// Each test sets this body before it runs the dispatcher; TestServiceMain ignores its count and
// arguments and just calls the body.
std::function<void()> g_serviceBody;
void TestServiceMain(std::uint32_t, wchar_t**) { g_serviceBody(); }

// Members start in declaration order: the sandbox root comes first, then the listener's socket
// under it, then NOTIFY_SOCKET pointed at that socket, so reordering them breaks the setup.
class ServiceHostTest : public ::testing::Test {
 protected:
  // A listener that failed to open fails every test here at setup.
  void SetUp() override { ASSERT_TRUE(listener.IsOpen()); }

  corvane_test::Sandbox sandbox;
  corvane_test::NotifyListener listener{(sandbox.Root() / "notify").string()};
  corvane_test::ScopedEnv notifySocket{"NOTIFY_SOCKET", listener.Path()};
};

TEST_F(ServiceHostTest, ServiceMainRunsFromReadyToAStopWithExitZeroAndHoldsTheMutexMeanwhile) {
  collector_test::OwnNetwork network;
  if (!network.Problem().empty()) GTEST_SKIP() << network.Problem();
  // The Run thread's log lines (LogLevel 4 beside this program) tell when its window is up.
  corvane_test::DebugOutputCapture capture;
  auto windowUp = [&capture] {
    const std::vector<std::wstring> messages = capture.Messages();
    return std::find(messages.begin(), messages.end(), L"XML出力タイマ設定") != messages.end();
  };
  bool mutexExistedWhileRunning = false;
  std::string readyDatagrams;
  // The stopping side plays the manager: it waits for READY=1, looks at the mutex and
  // sends SIGTERM. It blocks SIGTERM itself, as every thread of a service does.
  std::thread manager([&] {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::string datagram;
    // Each wait lasts up to 30000 ms, and the loop ends at READY or at the first timeout; every
    // datagram gets a '|' so the full sequence can be compared.
    while (listener.Receive(datagram, 30000)) {
      readyDatagrams += datagram + "|";
      if (datagram == kRunning) break;
    }
    // The service reports running before it takes the mutex, so give it a moment.
    for (int attempt = 0; attempt < 500 && !mutexExistedWhileRunning; ++attempt) {
      auto probe = platform::NamedMutex::Create(kServiceMutexName, false);
      mutexExistedWhileRunning = probe && probe->AlreadyExisted();
      if (!mutexExistedWhileRunning) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A stop that comes before the window exists leaves the Run thread to the process's end.
    for (int attempt = 0; attempt < 1000 && !windowUp(); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // kill targets the whole process, so the SIGTERM reaches the service host's own handling and
    // not this thread, which has it blocked.
    kill(getpid(), SIGTERM);
  });
  // wWinMain runs on the test thread and returns only after the stop has gone through.
  EXPECT_EQ(wWinMain(), 0);
  manager.join();
  EXPECT_EQ(platform::ServiceProcessExitStatus(), 0);
  EXPECT_EQ(readyDatagrams, kStarting + "|" + kRunning + "|");
  // Drain yields the datagrams sent after READY, which are the stopping report and then the final
  // status.
  EXPECT_EQ(listener.Drain(), (Datagrams{kStopping, "STATUS=Stopped"}));
  EXPECT_TRUE(mutexExistedWhileRunning);
  EXPECT_FALSE(platform::NamedMutex::Create(kServiceMutexName, false)->AlreadyExisted())
      << "released and closed at stop";
  EXPECT_TRUE(windowUp());
  EXPECT_FALSE(s_runThread) << "the Run thread was stopped and joined";
}

// Clearing the variable the fixture set leaves the entry without a manager, so it returns 1, as
// when started from a shell.
TEST_F(ServiceHostTest, WithoutAServiceManagerTheEntryGivesOne) {
  unsetenv("NOTIFY_SOCKET");
  EXPECT_EQ(wWinMain(), 1);
}

TEST_F(ServiceHostTest, ControlsAnswerZeroAndOnlyInterrogateAndSessionChangeReportAgain) {
  g_serviceBody = [&] {
    ServiceContext context;
    // Initialize registers the control handler and works only inside the dispatcher; outside it,
    // it throws, as the Win32Error test shows.
    context.Initialize();
    // A 30000 ms wait hint with checkpoint 1 produces kStarting.
    context.SetStatus(platform::kServiceStartPending, 30000, 1);
    context.SetStatus(platform::kServiceRunning, 0, 0);
    EXPECT_EQ(listener.Drain(), (Datagrams{kStarting, kRunning}));

    struct Case {
      std::uint32_t control;
      std::uint32_t eventType;
      bool reportsAgain;
    } cases[] = {
        {platform::kServiceControlInterrogate, 0, true},
        {platform::kServiceControlSessionChange, 1, true},  // console connect
        {platform::kServiceControlSessionChange, 5, true},  // logon
        {platform::kServiceControlSessionChange, 7, true},  // lock
        {platform::kServiceControlShutdown, 0, false},
        {platform::kServiceControlPause, 0, false},
        {platform::kServiceControlContinue, 0, false},
        {200, 0, false},
    };
    // Every control is answered with 0; only interrogate and session changes send the running
    // status again, and the others, including the bare value 200, send nothing.
    for (const auto& test : cases) {
      SCOPED_TRACE(test.control);
      int eventData = 0;
      EXPECT_EQ(HandlerEx(test.control, test.eventType, &eventData, &context), 0u);
      EXPECT_EQ(listener.Drain(), test.reportsAgain ? Datagrams{kRunning} : Datagrams{});
    }

    // Stop sends kStopping and sets the stop event that a service body waits on.
    EXPECT_EQ(HandlerEx(platform::kServiceControlStop, 0, nullptr, &context), 0u);
    EXPECT_EQ(listener.Drain(), Datagrams{kStopping});
    EXPECT_TRUE(context.StopEvent()->IsSet());

    // An error stop puts both its code and ERRNO into the datagram and leaves the status record in
    // the stopped state with that code.
    EXPECT_TRUE(context.SendErrorStatus(5, 0));
    EXPECT_EQ(listener.Drain(), Datagrams{"STATUS=Stopped with exit code 5\nERRNO=5"});
    const platform::ServiceStatus& status = context.Status();
    EXPECT_EQ(status.serviceType, 0x10u);
    EXPECT_EQ(status.controlsAccepted, 0x81u);
    EXPECT_EQ(status.currentState, platform::kServiceStopped);
    EXPECT_EQ(status.win32ExitCode, 5u);
    EXPECT_EQ(status.serviceSpecificExitCode, 0u);
    // Wait hint and checkpoint return to 0 once the service is stopped.
    EXPECT_EQ(status.waitHint, 0u);
    EXPECT_EQ(status.checkPoint, 0u);
  };
  // The table ends with a null entry.
  const platform::ServiceTableEntry table[] = {{kServiceName, TestServiceMain}, {nullptr, nullptr}};
  ASSERT_TRUE(platform::RunServiceDispatcher(table));
  // The code given to SendErrorStatus becomes the process exit status after the dispatcher
  // returns.
  EXPECT_EQ(platform::ServiceProcessExitStatus(), 5) << "the error stop's code is the exit status";
}

TEST_F(ServiceHostTest, OutsideTheDispatcherRegistrationFailsWithAWin32Error) {
  ServiceContext context;
  try {
    context.Initialize();
    FAIL() << "no Win32Error";
  } catch (const Win32Error& error) {
    EXPECT_STREQ(error.m_context, L"In ServiceContext::Initialize, RegisterServiceCtrlHandlerEx");
    EXPECT_NE(error.m_code, 0u);
  }
  // Once registration has failed, both status calls return false.
  EXPECT_FALSE(context.SetStatus(platform::kServiceRunning, 0, 0));
  EXPECT_FALSE(context.SendErrorStatus(1, 0));
}

TEST_F(ServiceHostTest, TheServiceMutexIsOwnedWhileHeldAndFreeAfterRelease) {
  {
    CServiceMutex mutex;
    mutex.Acquire();
    // Asking for ownership through a second handle fails while the CServiceMutex holds it, but the
    // name is reported as existing.
    auto probe = platform::NamedMutex::Create(kServiceMutexName, true);
    EXPECT_TRUE(probe->AlreadyExisted());
    EXPECT_FALSE(probe->IsOwned());
    // Dropping the probe's handle before Release means nothing keeps the name alive afterwards, so
    // the check below sees it as new.
    probe.reset();
    mutex.Release();
    mutex.Release();  // twice is harmless
    EXPECT_FALSE(platform::NamedMutex::Create(kServiceMutexName, false)->AlreadyExisted());
    // Acquired again and left held, so the end of scope tests the destructor.
    mutex.Acquire();
  }
  EXPECT_FALSE(platform::NamedMutex::Create(kServiceMutexName, false)->AlreadyExisted())
      << "the destructor releases a mutex still held";
}

}  // namespace
