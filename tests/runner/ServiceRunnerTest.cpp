/*
 * Runs the built runner program as a child process against a private root folder and checks what
 * it prints, its exit status and the state record it keeps under run/corvane-service-runner. The
 * fixture's helpers build start command lines in the one order the parser takes, read the record
 * through a ServiceRunner pointed at the same folder, and poll it until a wanted state appears.
 * TearDown stops whatever is still recorded as live. The services are the notifying test service,
 * whose first argument picks a behaviour, or env. Race tests start real processes together and
 * find them in /proc by a marker word, while HeldLock takes byte locks in a service's lock file to
 * stand in for another command of the runner.
 */
#include "runner/ServiceRunner.h"
#include "runner/StateFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "tests/TestSandbox.h"
#include "tests/TestUser.h"
#include "tests/ProgramRun.h"

namespace {

using corvane_test::ProgramResult;
using corvane_test::RunProgram;
using platform::ServiceRunner;

// Both paths come from build definitions. Every start here runs the test service unless a test
// copies it or runs env.
const std::string kRunner = CORVANE_RUNNER_PATH;
const std::string kService = CORVANE_NOTIFYING_SERVICE_PATH;

class ServiceRunnerTest : public ::testing::Test {
 protected:
  // Stops "svc" and "other" when their record shows anything but an end, so a failing test leaves
  // no service or supervisor running. An empty record means the name was never used.
  void TearDown() override {
    // Never leave a service behind, whatever the test did.
    for (const char* name : {"svc", "other"}) {
      auto state = Runner().ReadState(name);
      if (!state.empty() && state["state"] != "stopped" && state["state"] != "failed") Run({"stop", name});
    }
  }
  ProgramResult Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kRunner);
    return RunProgram(arguments);
  }
  // Builds "start <options> <name> -- <command>", the only order the parser accepts.
  ProgramResult Start(const std::vector<std::string>& options, const std::vector<std::string>& command,
                      const std::string& name = "svc") {
    std::vector<std::string> arguments{"start"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(name);
    arguments.push_back("--");
    arguments.insert(arguments.end(), command.begin(), command.end());
    return Run(arguments);
  }
  // Points at the same record folder the child runner processes use, because the root variable is
  // set to root, so ReadState sees what they wrote.
  ServiceRunner Runner() const { return ServiceRunner(root.str() + "/run/corvane-service-runner"); }
  // Reads a file of svc beside its record: the suffix ".messages" gives svc.messages.
  std::string StateFile(const char* suffix) const {
    return corvane_test::ReadFile(root.path() / "run/corvane-service-runner" / (std::string("svc") + suffix));
  }
  using State = std::map<std::string, std::string>;
  // Waits until the recorded state is the one wanted (or gives up); the state last read.
  State WaitForState(const std::function<bool(State&)>& wanted) {
    State state = Runner().ReadState("svc");
    // Polls every 20 ms for at most 1000 tries, about 20 s, and returns the last state read even
    // if the wish never came true, so callers assert on it.
    for (int i = 0; i < 1000 && !wanted(state); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      state = Runner().ReadState("svc");
    }
    return state;
  }
  static bool Ended(State& state) { return state["state"] == "stopped" || state["state"] == "failed"; }
  // Waits for the supervisor to record the end.
  State FinalState() { return WaitForState(Ended); }
  // The end once the supervisor has gone too, so that nothing can follow it.
  State EndForGood() {
    // A record may already show an end while its supervisor still lives and could restart the
    // service or write again. Waiting until SupervisorAlive is also false makes the record final.
    return WaitForState([](State& state) { return Ended(state) && !platform::SupervisorAlive(state); });
  }

  corvane_test::TempFolder root;
  // Members are built in declaration order, so root exists before its path is put into the
  // variable. The variable goes back to its old value when the fixture is destroyed.
  corvane_test::ScopedEnv rootVariable{"CORVANE_ROOT", root.str()};
};

TEST_F(ServiceRunnerTest, StartsWhenReadyAndStopsWithSigterm) {
  const ProgramResult started = Start({}, {kService, "ready", "0"});
  ASSERT_EQ(started.exitStatus, 0) << started.output;
  EXPECT_NE(started.output.find("svc: started (pid "), std::string::npos);
  auto state = Runner().ReadState("svc");
  EXPECT_EQ(state["state"], "running");
  EXPECT_EQ(state["status"], "Running");
  // Signal 0 sends nothing and only checks that the recorded pid names a live process.
  EXPECT_EQ(kill(std::stoi(state["pid"]), 0), 0);

  const ProgramResult status = Run({"status", "svc"});
  EXPECT_EQ(status.exitStatus, ServiceRunner::kSuccess);
  EXPECT_NE(status.output.find("svc: running (pid " + state["pid"] + ")"), std::string::npos);

  // A second start of a running service ends with 0 and names the running pid instead of starting
  // another.
  const ProgramResult again = Start({}, {kService, "ready", "0"});
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_NE(again.output.find("already running (pid " + state["pid"] + ")"), std::string::npos);

  const ProgramResult stopped = Run({"stop", "svc"});
  EXPECT_EQ(stopped.exitStatus, 0) << stopped.output;
  EXPECT_NE(stopped.output.find("svc: stopped, exit status 0"), std::string::npos);
  // After a stop, status gives kNotRunning, while a second stop still ends with 0.
  EXPECT_EQ(Run({"status", "svc"}).exitStatus, ServiceRunner::kNotRunning);
  EXPECT_EQ(Run({"stop", "svc"}).exitStatus, 0) << "stopping a stopped service is no error";

  // The runner records each notify datagram in svc.messages. READY=1 appearing before STOPPING=1
  // shows that they were kept in the order the service sent them.
  const std::string messages = StateFile(".messages");
  EXPECT_NE(messages.find("READY=1\n"), std::string::npos);
  EXPECT_NE(messages.find("STOPPING=1\n"), std::string::npos) << messages << "|" << StateFile(".state");
  EXPECT_LT(messages.find("READY=1\n"), messages.find("STOPPING=1\n"));
  // The service's standard output goes to svc.output, and only the service's output lands there.
  EXPECT_EQ(StateFile(".output"), "service output\n");
  // The notify socket is removed once the service has stopped.
  EXPECT_FALSE(boost::filesystem::exists(root.path() / "run/corvane-service-runner/svc.notify"));
}

TEST_F(ServiceRunnerTest, RecordsHowAServiceEnded) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> command;
    int startStatus;
    const char* startOutput;
    bool stop;
    const char* result;
    const char* detailKey;
    const char* detail;
  } cases[] = {
      {"stopped with an exit code", {}, {kService, "ready", "5"}, 0, "started", true, "exited", "exit_status", "5"},
      {"ended before it was ready", {}, {kService, "exit", "3"}, 1, "ended before it was ready (exit status 3)",
       false, "exited", "exit_status", "3"},
      {"cannot be started", {}, {"/nonexistent/program"}, 1, "cannot start /nonexistent/program", false,
       "spawn-failed", "state", "failed"},
      {"never ready", {"--timeout", "1", "--stop-timeout", "1"}, {kService, "never-ready"}, 1,
       "not ready within 1 s", false, "timeout", "signal", "9"},
  };
  // Each case starts svc again over the previous case's failed record. The never-ready case
  // ignores the stop, so after its one-second stop timeout the record expects signal 9.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const ProgramResult started = Start(test.options, test.command);
    EXPECT_EQ(started.exitStatus, test.startStatus) << started.output;
    EXPECT_NE(started.output.find(test.startOutput), std::string::npos) << started.output;
    if (test.stop) {
      // The service stops with exit code 5, so the stop itself reports kFailed.
      EXPECT_EQ(Run({"stop", "svc"}).exitStatus, ServiceRunner::kFailed);
    }
    // The supervisor may write the end after the start or stop has returned, so the test waits for
    // the end instead of reading the record once.
    auto state = FinalState();
    EXPECT_EQ(state["state"], "failed");
    EXPECT_EQ(state["result"], test.result);
    EXPECT_EQ(state[test.detailKey], test.detail);
  }
  // After the loop, the last case's failure stays on record.
  EXPECT_EQ(Runner().ReadState("svc")["state"], "failed");
}

TEST_F(ServiceRunnerTest, AStartRightAfterOneThatFailedStartsAnew) {
  // Back to back, as a script retries: the failed run is on record before its starter
  // hears of the failure.
  for (int round = 0; round < 20 && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Comparing the whole output rules out an "already running" answer taken from the previous
    // round's run.
    EXPECT_EQ(Start({}, {kService, "exit", "3"}).output,
              "svc: failed: the service ended before it was ready (exit status 3)\n");
  }
  // And after a start that timed out, whose supervisor is still stopping the service.
  EXPECT_EQ(Start({"--timeout", "1", "--stop-timeout", "1"}, {kService, "never-ready"}).output,
            "svc: failed: not ready within 1 s\n");
  const ProgramResult started = Start({}, {kService, "ready", "0"});
  // rfind with position 0 checks only whether the output begins with the text.
  EXPECT_EQ(started.output.rfind("svc: started (pid ", 0), 0u) << started.output;
}

TEST_F(ServiceRunnerTest, AnExtendedStartTimeoutIsHonoured) {
  // The service reports starting with a 4000 ms hint and is ready after 1500 ms, past the
  // one-second --timeout. The start succeeds only because the hint extends the wait.
  const ProgramResult started = Start({"--timeout", "1"}, {kService, "slow-start", "1500", "4000"});
  EXPECT_EQ(started.exitStatus, 0) << started.output;
  EXPECT_EQ(Run({"stop", "svc"}).exitStatus, 0);
}

TEST_F(ServiceRunnerTest, TheReadyAndStopTimeoutsEndTheirWaitAtTheirLimit) {
  struct Case {
    const char* name;
    std::vector<std::string> options;  // the limit is 2 s
    bool stop;                         // else the start waits
    const char* said;
  } cases[] = {
      {"not ready", {"--timeout", "2", "--stop-timeout", "1"}, false, "svc: failed: not ready within 2 s\n"},
      {"not stopped", {"--timeout", "600", "--stop-timeout", "2"}, true, "svc: stopped, timeout\n"},
  };
  // Both cases must end their wait between 2000 ms and 3000 ms after it began.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // It never gets ready and ignores the stop.
    const std::vector<std::string> command{kService, "never-ready"};
    ProgramResult result;
    std::thread starter;
    auto begin = std::chrono::steady_clock::now();
    // With a 600 s timeout, the start would not return until the service had ended, so it runs on
    // its own thread. The clock restarts once the record shows the service starting with a pid, so
    // only the stop's own wait is timed.
    if (c.stop) {
      starter = std::thread([&] { Start(c.options, command); });
      WaitForState([](State& now) { return now["state"] == "starting" && !now["pid"].empty(); });
      begin = std::chrono::steady_clock::now();
      result = Run({"stop", "svc"});
    } else {
      result = Start(c.options, command);
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    if (starter.joinable()) starter.join();
    EXPECT_EQ(result.output, c.said);
    EXPECT_GE(took, 2000) << "before its limit";
    EXPECT_LT(took, 3000) << "a second or more past its limit";
    // Waits for this case's supervisor to be gone before the next case reuses the name.
    EndForGood();
  }
}

TEST_F(ServiceRunnerTest, NotificationsFromOtherProcessesDoNotCount) {
  // The stray-ready service forks a child that sends STATUS=from-child and READY=1 first, then
  // reports ready itself 300 ms later. Only its own report may count, and nothing of the child's
  // may reach the messages file.
  const ProgramResult started = Start({}, {kService, "stray-ready"});
  ASSERT_EQ(started.exitStatus, 0) << started.output;
  EXPECT_EQ(Runner().ReadState("svc")["status"], "Running");
  EXPECT_EQ(StateFile(".messages").find("from-child"), std::string::npos);
  EXPECT_EQ(Run({"stop", "svc"}).exitStatus, 0);
}

TEST_F(ServiceRunnerTest, RefusesBadNamesAndUsage) {
  // A slash, a leading dot, a space or an empty name is a usage error for both start and status.
  for (const char* name : {"../escape", "a/b", ".hidden", "", "with space"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Start({}, {kService, "ready", "0"}, name).exitStatus, ServiceRunner::kUsage);
    EXPECT_EQ(Run({"status", name}).exitStatus, ServiceRunner::kUsage);
  }
  EXPECT_EQ(Run({"start", "svc", kService}).exitStatus, ServiceRunner::kUsage) << "no -- before the command";
  EXPECT_EQ(Run({"start", "svc", "--"}).exitStatus, ServiceRunner::kUsage);
  EXPECT_EQ(Run({"start", "--timeout", "soon", "svc", "--", kService}).exitStatus, ServiceRunner::kUsage);
  EXPECT_EQ(Run({"restart", "svc"}).exitStatus, ServiceRunner::kUsage);
  // A name that was never started gives kUnknownService, not kNotRunning.
  EXPECT_EQ(Run({"status", "other"}).exitStatus, ServiceRunner::kUnknownService);
  EXPECT_EQ(Run({"stop", "other"}).exitStatus, ServiceRunner::kUnknownService);
  // "../escape" must not have written a record one folder above the runner's own.
  EXPECT_FALSE(boost::filesystem::exists(root.path() / "run/escape.state"));
  EXPECT_EQ(Run({"start", "--ambient-capabilities", "CAP_NET_RAW", "svc", "--", kService}).exitStatus,
            ServiceRunner::kUsage)
      << "capabilities are what a service user keeps";
  EXPECT_EQ(Run({"start", "--user", "x", "--ambient-capabilities", "CAP_SYS_ADMIN", "svc", "--", kService}).exitStatus,
            ServiceRunner::kUsage);
  EXPECT_EQ(Run({"start", "--limit-nice", "-21", "svc", "--", kService}).exitStatus, ServiceRunner::kUsage);
}

// The lines of /proc/<pid>/<file> that begin with key.
std::string ProcLine(const std::string& pid, const char* file, const std::string& key) {
  // Only the first matching line is returned, and an empty string means the file or the line is
  // missing.
  std::ifstream in("/proc/" + pid + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return line;
  }
  return std::string();
}

TEST_F(ServiceRunnerTest, RunsAServiceAsItsUserWithOnlyTheCapabilitiesGiven) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a user and hand a service to it";
  corvane_test::TemporaryUser user("corvrun");
  ASSERT_TRUE(user.Exists());
  // A copy the user can run, wherever the build tree is.
  const std::string service = (root.path() / "NotifyingService").string();
  boost::filesystem::copy_file(kService, service);

  // Started from a shell that keeps its files to itself.
  const mode_t shellMask = umask(077);
  const ProgramResult started = Start({"--user", user.Name(), "--ambient-capabilities", "CAP_NET_RAW",
                                       "--runtime-directory", "corvtest", "--limit-nice", "-10"},
                                      {service, "ready", "0"});
  umask(shellMask);
  ASSERT_EQ(started.exitStatus, 0) << started.output;
  const std::string pid = Runner().ReadState("svc")["pid"];
  const std::string id = std::to_string(user.Uid());
  const std::string group = std::to_string(user.Gid());
  // Real, effective, saved and filesystem ids must all be the user's, and the supplementary groups
  // must be only its own group, which the "Groups:" line ends with a blank.
  EXPECT_EQ(ProcLine(pid, "status", "Uid:"), "Uid:\t" + id + "\t" + id + "\t" + id + "\t" + id);
  EXPECT_EQ(ProcLine(pid, "status", "Gid:"), "Gid:\t" + group + "\t" + group + "\t" + group + "\t" + group);
  EXPECT_EQ(ProcLine(pid, "status", "Groups:"), "Groups:\t" + group + " ");
  // CAP_NET_RAW is capability 13, bit 0x2000.
  for (const char* set : {"CapInh:", "CapPrm:", "CapEff:", "CapBnd:", "CapAmb:"}) {
    // Every set, the bounding set included, must hold CAP_NET_RAW alone.
    EXPECT_EQ(ProcLine(pid, "status", set), std::string(set) + "\t0000000000002000");
  }
  // NoNewPrivs 1 means that no later exec can grant the service more privileges.
  EXPECT_EQ(ProcLine(pid, "status", "NoNewPrivs:"), "NoNewPrivs:\t1");
  EXPECT_EQ(ProcLine(pid, "status", "Umask:"), "Umask:\t0022");
  // The nice limit, where this machine lets root raise it (not in every container).
  rlimit own{};
  getrlimit(RLIMIT_NICE, &own);
  rlimit raised{30, 30};
  // Raising the test's own limit to 30 and putting the old one back only probes whether root may
  // raise RLIMIT_NICE here. The kernel's limit is 20 minus the nice value, so --limit-nice -10
  // gives 30. The first 46 characters keep the soft-limit column.
  if (setrlimit(RLIMIT_NICE, &raised) == 0) {
    setrlimit(RLIMIT_NICE, &own);
    EXPECT_EQ(ProcLine(pid, "limits", "Max nice priority").substr(0, 46),
              "Max nice priority         30                   ");
  }
  struct stat folder {};
  ASSERT_EQ(stat((root.path() / "run/corvtest").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_uid, user.Uid());
  // The runtime folder belongs to the service user with mode 0755, whatever the starter's umask.
  EXPECT_EQ(folder.st_mode & 07777, 0755u);
  EXPECT_EQ(Run({"stop", "svc"}).exitStatus, 0);

  // The line parses, so an unknown user fails the start itself with kFailed rather than kUsage.
  const ProgramResult unknown = Start({"--user", "nosuchuser-corvane"}, {service, "ready", "0"});
  EXPECT_EQ(unknown.exitStatus, ServiceRunner::kFailed);
  EXPECT_NE(unknown.output.find("no user nosuchuser-corvane"), std::string::npos) << unknown.output;
}

// The steady-clock times the test service noted for its runs: "start" and "end" each.
std::vector<std::pair<std::string, long long>> RunsNoted(const boost::filesystem::path& file) {
  std::vector<std::pair<std::string, long long>> runs;
  for (const std::string& line : corvane_test::ReadLines(file)) {
    // A line is a word, a blank and a number. Lines without a blank are skipped, and stoll throws
    // if the rest is not a number.
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos) runs.emplace_back(line.substr(0, blank), std::stoll(line.substr(blank + 1)));
  }
  return runs;
}

TEST_F(ServiceRunnerTest, AServiceThatFailsIsStartedAgainAfterTheRestartDelay) {
  struct Case {
    const char* name;
    const char* how;
    const char* failure;
  } cases[] = {
      {"killed by SIGSEGV", "segv", "killed by signal 11"},
      {"exit status 1", "1", "exit status 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const boost::filesystem::path runs = root.path() / (std::string("runs-") + c.how);
    // With a run count of 1, only the first run ends by itself, in the way c.how names. The second
    // run stays up until stopped, and the restart delay is half a second.
    const ProgramResult started = Start({"--restart-sec", "0.5"}, {kService, "ends", c.how, runs.string(), "1"});
    ASSERT_EQ(started.exitStatus, 0) << started.output;
    // Adding 5 skips "(pid ", so the substring runs up to the closing parenthesis.
    const std::size_t pidAt = started.output.find("(pid ") + 5;
    const std::string firstPid = started.output.substr(pidAt, started.output.find(')', pidAt) - pidAt);
    State state = WaitForState([](State& now) { return now["state"] == "running" && now["restarts"] == "1"; });
    ASSERT_EQ(state["state"], "running") << StateFile(".state");
    EXPECT_EQ(state["restarts"], "1");
    EXPECT_EQ(state["last_failure"], c.failure);
    // The record keeps no "result" key from the run that failed, because a new run has started.
    EXPECT_EQ(state.count("result"), 0u) << "the run that failed is over";
    EXPECT_NE(state["pid"], firstPid);
    EXPECT_EQ(state["status"], "Running") << "the new run's report";

    const auto noted = RunsNoted(runs);
    // The three lines are the failed run's start and end, then the second run's start. The gap
    // between the last two must lie between 500 ms and 1500 ms.
    ASSERT_EQ(noted.size(), 3u);
    EXPECT_EQ(noted[1].first, "end");
    EXPECT_GE(noted[2].second - noted[1].second, 500) << "started again before the restart delay";
    EXPECT_LT(noted[2].second - noted[1].second, 1500) << "a second or more after the restart delay";

    const ProgramResult status = Run({"status", "svc"});
    EXPECT_EQ(status.exitStatus, ServiceRunner::kSuccess);
    EXPECT_NE(status.output.find("svc: running (pid " + state["pid"] + ")"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find(std::string("restarts: 1 (last failure: ") + c.failure + ")"), std::string::npos)
        << status.output;
    const ProgramResult stopped = Run({"stop", "svc"});
    EXPECT_EQ(stopped.exitStatus, 0) << stopped.output;
    EXPECT_NE(stopped.output.find("svc: stopped, exit status 0"), std::string::npos) << stopped.output;
  }
}

TEST_F(ServiceRunnerTest, AServiceThatFailsAtOnceEveryTimeHitsTheStartLimitAndStaysFailed) {
  const boost::filesystem::path runs = root.path() / "runs";
  // With a run count of 1000 and no restart delay, every run ends at once with status 1, so the
  // starts pile up within the start limit's window.
  const ProgramResult started = Start({"--restart-sec", "0"}, {kService, "ends", "1", runs.string(), "1000"});
  ASSERT_EQ(started.exitStatus, 0) << started.output;
  State state = EndForGood();
  EXPECT_FALSE(platform::SupervisorAlive(state)) << "it would start the service again";
  EXPECT_EQ(state["state"], "failed");
  EXPECT_EQ(state["result"], "start-limit-hit");
  // Five starts within ten seconds, the first one included.
  EXPECT_EQ(state["restarts"], "4");
  EXPECT_EQ(state["last_failure"], "exit status 1");
  std::size_t starts = 0;
  for (const auto& run : RunsNoted(runs)) starts += run.first == "start";
  // Five starts counted in the runs file match the four restarts recorded plus the first start.
  EXPECT_EQ(starts, 5u);

  const ProgramResult status = Run({"status", "svc"});
  EXPECT_EQ(status.exitStatus, ServiceRunner::kNotRunning);
  // A service stopped by the start limit still shows the status its last run reported, together
  // with the start limit as its end.
  EXPECT_EQ(status.output,
            "svc: failed\nstatus: Running\nrestarts: 4 (last failure: exit status 1)\nended: start limit hit\n");
}

TEST_F(ServiceRunnerTest, ACleanEndOrAStopAskedForIsNotFollowedByARestart) {
  struct Case {
    const char* name;
    std::vector<std::string> command;
    bool stop;  // ends when stopped; else by itself after it was ready
    const char* state;
    const char* end;
  } cases[] = {
      {"ends with 0 by itself", {kService, "ends", "0", (root.path() / "runs").string(), "1"}, false, "stopped",
       "exit status 0"},
      {"stopped, ending with 5", {kService, "ready", "5"}, true, "failed", "exit status 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no restart delay, any restart would follow at once, so the final record would show it.
    const ProgramResult started = Start({"--restart-sec", "0"}, c.command);
    ASSERT_EQ(started.exitStatus, 0) << started.output;
    if (c.stop) {
      EXPECT_EQ(Run({"stop", "svc"}).exitStatus, ServiceRunner::kFailed);
    }
    State state = EndForGood();
    EXPECT_FALSE(platform::SupervisorAlive(state)) << "the supervisor waits to restart it";
    EXPECT_EQ(state["state"], c.state);
    EXPECT_EQ(platform::DescribeEnd(state), c.end);
    // Neither restart key is written for a run that ended cleanly or was stopped on request.
    EXPECT_EQ(state.count("restarts") + state.count("last_failure"), 0u);
  }
}

TEST_F(ServiceRunnerTest, AStopWhileARestartIsDueCallsItOff) {
  const boost::filesystem::path runs = root.path() / "runs";
  // A 600 s delay keeps the service waiting in auto-restart for the whole test, after its first
  // run exits with 1.
  const ProgramResult started = Start({"--restart-sec", "600"}, {kService, "ends", "1", runs.string(), "1000"});
  ASSERT_EQ(started.exitStatus, 0) << started.output;
  State state = WaitForState([](State& now) { return now["state"] == "auto-restart"; });
  ASSERT_EQ(state["state"], "auto-restart");
  const ProgramResult status = Run({"status", "svc"});
  EXPECT_EQ(status.exitStatus, ServiceRunner::kNotRunning);
  EXPECT_EQ(status.output, "svc: auto-restart\nstatus: Running\nrestarts: 0 (last failure: exit status 1)\n");
  const ProgramResult again = Start({}, {kService, "ready", "0"});
  EXPECT_EQ(again.exitStatus, 0);
  // The start sees the supervisor waiting to restart and starts no second supervisor.
  EXPECT_EQ(again.output, "svc: already started, waiting to restart\n") << "no second supervisor";

  const ProgramResult stopped = Run({"stop", "svc"});
  // The stop calls off the pending restart and reports the last run's exit status 1, hence
  // kFailed.
  EXPECT_EQ(stopped.exitStatus, ServiceRunner::kFailed) << "its last run failed";
  EXPECT_NE(stopped.output.find("svc: stopped, exit status 1"), std::string::npos) << stopped.output;
  state = Runner().ReadState("svc");
  EXPECT_EQ(state["state"], "failed");
  // Two lines in the runs file show that the service never started again.
  EXPECT_EQ(RunsNoted(runs).size(), 2u) << "started once, ended once";
}

// The processes whose command line is program followed by words that include marker.
std::vector<pid_t> ProcessesOf(const std::string& program, const std::string& marker) {
  std::vector<pid_t> found;
  // Numeric entries of /proc are processes. Their cmdline holds NUL-separated words, and the first
  // word must equal program exactly while marker may be any whole word.
  for (const auto& entry : boost::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "cmdline");
    std::vector<std::string> words;
    // A process that ends during the walk leaves an empty or unreadable cmdline, and then words
    // stays empty and the process is skipped.
    for (std::string word; std::getline(file, word, '\0');) words.push_back(word);
    if (!words.empty() && words[0] == program && std::find(words.begin(), words.end(), marker) != words.end()) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

// Runs the command lines at the same moment; the results in the order given.
std::vector<ProgramResult> RunTogether(const std::vector<std::vector<std::string>>& commands) {
  int ends[2];
  // An empty result means pipe2 failed. The callers' size checks catch that.
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  const corvane_test::StartGate gate{ends[0], ends[1]};
  std::vector<corvane_test::StartedProgram> started;
  for (const auto& command : commands) started.push_back(corvane_test::StartProgram(command, gate));
  // Both ends of the gate pipe are closed only after the last program has been started with it.
  close(gate.read);
  close(gate.write);  // all go
  std::vector<ProgramResult> results;
  for (const auto& program : started) results.push_back(corvane_test::FinishProgram(program));
  return results;
}

// Waits for the services and supervisors marked to end; ends any left after a failure.
bool NothingLeft(const std::string& marker) {
  const std::string service = kService;
  const std::string runner = kRunner;
  // Polls every 20 ms for up to 500 tries, about 10 s, for the marked services and runners to end.
  // Any still found after that are killed, and the result is false.
  for (int i = 0; i < 500 && !(ProcessesOf(service, marker).empty() && ProcessesOf(runner, marker).empty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  bool none = true;
  for (const std::string& program : {service, runner}) {
    for (pid_t stray : ProcessesOf(program, marker)) {
      kill(stray, SIGKILL);
      none = false;
    }
  }
  return none;
}

TEST_F(ServiceRunnerTest, StartsAtTheSameMomentLeaveOneSupervisorAndOneService) {
  // The test's own folder marks its processes among those of other tests.
  const std::string marker = root.str();
  // The marker is the service's last word, so ProcessesOf finds this test's service and the runner
  // that carries the same line.
  const std::vector<std::string> start{kRunner, "start",  "--timeout", "30", "svc",
                                       "--",    kService, "ready",     "0",  marker};
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto results = RunTogether({start, start, start, start});
    ASSERT_EQ(results.size(), 4u);
    std::string started;
    int startedCount = 0;
    for (const ProgramResult& result : results) {
      EXPECT_EQ(result.exitStatus, 0) << result.output;
      if (result.output.rfind("svc: started (pid ", 0) == 0) {
        ++startedCount;
        // 18 is the length of "svc: started (pid ", so the substring is the pid's digits up to
        // ')'.
        started = result.output.substr(18, result.output.find(')') - 18);
      } else {
        EXPECT_EQ(result.output.rfind("svc: already running", 0), 0u) << result.output;
      }
    }
    EXPECT_EQ(startedCount, 1);
    const auto services = ProcessesOf(kService, marker);
    // The pid the winner printed must be the only marked service, with exactly one marked runner
    // process beside it, its supervisor.
    EXPECT_EQ(services, std::vector<pid_t>{std::atoi(started.c_str())});
    EXPECT_EQ(ProcessesOf(kRunner, marker).size(), 1u) << "one supervisor";

    const ProgramResult status = Run({"status", "svc"});
    EXPECT_EQ(status.exitStatus, ServiceRunner::kSuccess) << status.output;
    EXPECT_EQ(status.output.rfind("svc: running (pid " + started + ")\n", 0), 0u) << status.output;
    const ProgramResult stopped = Run({"stop", "svc"});
    EXPECT_EQ(stopped.exitStatus, 0) << stopped.output;
    EXPECT_EQ(stopped.output, "svc: stopped, exit status 0\n");
    EXPECT_TRUE(NothingLeft(marker));
    if (HasFailure()) break;
  }
}

// A stop among the starts may come before or after them, and a start it overtakes may
// fail; whatever the order, what is left is one service or none, and status and stop
// tell which.
TEST_F(ServiceRunnerTest, AStopAtTheSameMomentAsStartsSeesWhatRuns) {
  const std::string marker = root.str();
  const std::vector<std::string> start{kRunner, "start",  "--timeout", "30", "svc",
                                       "--",    kService, "ready",     "0",  marker};
  const std::vector<std::string> stop{kRunner, "stop", "svc"};
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto results = RunTogether({start, stop, start, start});
    ASSERT_EQ(results.size(), 4u);
    // A supervisor whose start failed may take a moment to end.
    std::vector<pid_t> services = ProcessesOf(kService, marker);
    // Waits up to about 10 s until the number of runner processes equals the number of services,
    // since a supervisor whose start lost the race ends a little later.
    for (int i = 0; i < 500 && ProcessesOf(kRunner, marker).size() != services.size(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      services = ProcessesOf(kService, marker);
    }
    ASSERT_LE(services.size(), 1u) << results[0].output << results[1].output << results[2].output << results[3].output;
    EXPECT_EQ(ProcessesOf(kRunner, marker).size(), services.size()) << "one supervisor for each service";
    const ProgramResult status = Run({"status", "svc"});
    const ProgramResult stopped = Run({"stop", "svc"});
    if (services.empty()) {
      EXPECT_EQ(status.exitStatus, ServiceRunner::kNotRunning) << status.output;
      // With no service left, the stop must answer that it is not running.
      EXPECT_EQ(stopped.output.rfind("svc: not running (", 0), 0u) << stopped.output;
    } else {
      EXPECT_EQ(status.exitStatus, ServiceRunner::kSuccess) << status.output;
      EXPECT_EQ(status.output.rfind("svc: running (pid " + std::to_string(services[0]) + ")\n", 0), 0u)
          << status.output;
      EXPECT_EQ(stopped.output, "svc: stopped, exit status 0\n");
    }
    EXPECT_TRUE(NothingLeft(marker));
    if (HasFailure()) break;
  }
}

// A lock on one byte of a service's lock file, as another command of the runner holds
// it: byte 0 a start half way (or a supervisor), byte 1 a stop under way.
class HeldLock {
 public:
  // Opens the file, creating it with mode 0600, and tries the lock on one byte without waiting.
  // Held is false if the open fails or a conflicting lock stands. An open-file-description lock
  // belongs to this descriptor, so it conflicts with the runner's locks and is dropped when the
  // descriptor is closed.
  HeldLock(const boost::filesystem::path& file, off_t byte, short type)
      : m_descriptor(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    m_held = m_descriptor >= 0 && fcntl(m_descriptor, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool Held() const { return m_held; }
  // Closing the descriptor drops the lock. Setting it to -1 makes the destructor's second call do
  // nothing.
  void Release() {
    if (m_descriptor >= 0) close(m_descriptor);
    m_descriptor = -1;
  }

  // Whether another process holds a lock on the byte.
  static bool HeldElsewhere(const boost::filesystem::path& file, off_t byte) {
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    // GETLK with a write type reports any lock on the byte, read or write, held through another
    // description. A missing file gives false.
    const bool held = descriptor >= 0 && fcntl(descriptor, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    if (descriptor >= 0) close(descriptor);
    return held;
  }

 private:
  int m_descriptor;
  bool m_held = false;
};

// Waits until the runner process that a word of its command line marks sleeps between
// two looks at the lock and the record, as a command does that waits for another; false
// when it ended without (it did not wait).
bool WaitsForAnother(const std::string& marker) {
  // Looks only at the first marked runner and reads the first field of /proc/<pid>/syscall, the
  // number of the call it is blocked in; a sleep call counts as waiting. With no marked process
  // after 100 tries, about 1 s, the command is taken to have ended without waiting.
  for (int i = 0; i < 1000; ++i) {
    const auto found = ProcessesOf(kRunner, marker);
    if (!found.empty()) {
      std::ifstream file("/proc/" + std::to_string(found[0]) + "/syscall");
      std::string call;
      file >> call;
      if (call == std::to_string(SYS_clock_nanosleep) || call == std::to_string(SYS_nanosleep)) return true;
    } else if (i > 100) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(ServiceRunnerTest, StatusIsZeroOnlyWhileItRunsAndAStartDuringAStopComesAfterIt) {
  const std::string marker = root.str();
  const boost::filesystem::path lockFile = root.path() / "run/corvane-service-runner/svc.lock";
  // Rounds, as the start that waits for the stop's end and the stop that reads how the
  // run ended meet in many orders.
  for (int round = 0; round < 10 && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // It never gets ready and ignores the stop; the start returns only when it has ended.
    ProgramResult first;
    // With a 600 s ready timeout, the start returns only after the service has ended, so it runs
    // on its own thread.
    std::thread starter([&] {
      first = Start({"--timeout", "600", "--stop-timeout", "20"}, {kService, "never-ready", marker});
    });
    State state = WaitForState([](State& now) { return now["state"] == "starting" && !now["pid"].empty(); });
    const std::string pid = state["pid"];
    ProgramResult status = Run({"status", "svc"});
    EXPECT_EQ(status.exitStatus, ServiceRunner::kNotRunning) << status.output;
    EXPECT_EQ(status.output.rfind("svc: starting (pid " + pid + ")\n", 0), 0u) << status.output;
    const ProgramResult again = Start({}, {kService, "ready", "0", marker});
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.output, "svc: already running (starting, pid " + pid + ")\n");
    // The marked runner processes are the blocked starter and its supervisor; the second start has
    // already returned.
    EXPECT_EQ(ProcessesOf(kRunner, marker).size(), 2u) << "its starter and one supervisor";

    ProgramResult stopped;
    std::thread stopper([&] { stopped = Run({"stop", "svc"}); });
    state = WaitForState([](State& now) { return now["state"] == "stopping"; });
    // Byte 1 of the lock file is held while the stop waits out its 20 s timeout.
    EXPECT_TRUE(HeldLock::HeldElsewhere(lockFile, 1)) << "a stop under way holds the stop byte";
    status = Run({"status", "svc"});
    EXPECT_EQ(status.exitStatus, ServiceRunner::kNotRunning) << status.output;
    EXPECT_EQ(status.output.rfind("svc: stopping (pid " + pid + ")\n", 0), 0u) << status.output;
    // A start now comes after the stop and its report.
    ProgramResult later;
    const std::string laterMarker = marker + "/later";
    std::thread laterStarter([&] { later = Start({}, {kService, "ready", "0", laterMarker}); });
    // The later start must sleep and wait for the stop instead of starting a second service.
    EXPECT_TRUE(WaitsForAnother(laterMarker));
    // Killing the service ends the stop's wait early: the stop reports signal 9, the first start
    // fails, and only then does the later start go ahead.
    kill(std::stoi(pid), SIGKILL);
    stopper.join();
    starter.join();
    laterStarter.join();
    EXPECT_EQ(stopped.exitStatus, ServiceRunner::kFailed);
    EXPECT_EQ(stopped.output, "svc: stopped, killed by signal 9\n");
    EXPECT_EQ(first.exitStatus, ServiceRunner::kFailed) << first.output;
    EXPECT_EQ(later.exitStatus, 0);
    EXPECT_EQ(later.output.rfind("svc: started (pid ", 0), 0u) << later.output;
    status = Run({"status", "svc"});
    EXPECT_EQ(status.exitStatus, ServiceRunner::kSuccess) << status.output;
    EXPECT_EQ(status.output.rfind("svc: running (pid " + Runner().ReadState("svc")["pid"] + ")\n", 0), 0u);
    EXPECT_NE(Runner().ReadState("svc")["pid"], pid);
    EXPECT_EQ(Run({"stop", "svc"}).exitStatus, 0);
    EXPECT_TRUE(NothingLeft(marker));
    // ProcessesOf matches whole words, so the later service, marked with marker plus "/later",
    // needs its own check.
    EXPECT_TRUE(NothingLeft(laterMarker));
  }
}

TEST_F(ServiceRunnerTest, AStartLeavesARunningServiceToAStopUnderWayAndComesAfterIt) {
  const std::string marker = root.str();
  const ProgramResult started = Start({}, {kService, "ready", "0"});
  ASSERT_EQ(started.exitStatus, 0) << started.output;
  // A read lock on byte 1 stands in for a stop under way. The runner's own stop below still runs
  // while the lock is held.
  HeldLock stopUnderWay(root.path() / "run/corvane-service-runner/svc.lock", 1, F_RDLCK);
  ASSERT_TRUE(stopUnderWay.Held());
  ProgramResult later;
  std::thread laterStarter([&] { later = Start({}, {kService, "ready", "0", marker}); });
  EXPECT_TRUE(WaitsForAnother(marker)) << later.output;
  // The stop reports the run it stopped, not one started in the meantime.
  const ProgramResult stopped = Run({"stop", "svc"});
  // The stop reports the first run's exit status 0. The later start has not started a run in the
  // meantime.
  EXPECT_EQ(stopped.output, "svc: stopped, exit status 0\n");
  EXPECT_TRUE(WaitsForAnother(marker)) << "as long as a stop is under way";
  // Releasing byte 1 lets the waiting start go ahead.
  stopUnderWay.Release();
  laterStarter.join();
  EXPECT_EQ(later.exitStatus, 0);
  EXPECT_EQ(later.output.rfind("svc: started (pid ", 0), 0u) << later.output;
  EXPECT_EQ(Run({"stop", "svc"}).exitStatus, 0);
  EXPECT_TRUE(NothingLeft(marker));
}

TEST_F(ServiceRunnerTest, AStatusDuringAStartHalfWayWaitsForItsSupervisor) {
  // The last run's record, and a start that holds the lock but has not put its
  // supervisor on record yet; status waits for that record rather than tell the last.
  ASSERT_EQ(Start({}, {kService, "ready", "0"}).exitStatus, 0);
  ASSERT_EQ(Run({"stop", "svc"}).exitStatus, 0);
  const std::string name = "halfway-" + std::to_string(getpid());
  const boost::filesystem::path folder = root.path() / "run/corvane-service-runner";
  // Copying svc's stopped record gives the new name a previous run to report. The write lock on
  // byte 0 then stands in for a start that is half way.
  boost::filesystem::copy_file(folder / "svc.state", folder / (name + ".state"));
  HeldLock startHalfWay(folder / (name + ".lock"), 0, F_WRLCK);
  ASSERT_TRUE(startHalfWay.Held());
  ProgramResult status;
  // The status waits, so it runs on its own thread.
  std::thread asker([&] { status = Run({"status", name}); });
  EXPECT_TRUE(WaitsForAnother(name)) << status.output;
  // The new supervisor (this test process stands in for it) on record.
  platform::StateFile record((folder / (name + ".state")).string());
  // Writing a running record with a supervisor and pid 4242 is what the waiting status takes up
  // and reports as given.
  record.SetState(platform::ServiceState::kRunning);
  record.SetSupervisor();
  record.Set("pid", "4242");
  record.Save();
  asker.join();
  EXPECT_EQ(status.exitStatus, ServiceRunner::kSuccess);
  EXPECT_EQ(status.output, name + ": running (pid 4242)\n");
  // Stopped, on record only, so that nothing sends this process a stop.
  record.SetState(platform::ServiceState::kStopped);
  record.Save();
}

TEST_F(ServiceRunnerTest, TheServiceGetsTheEnvironmentOfAUnitAndNothingOfItsStarter) {
  // The starter's own, none of which may reach the service; on this PATH alone, env
  // would not be found.
  corvane_test::ScopedEnv library("LD_LIBRARY_PATH", "/nowhere");
  corvane_test::ScopedEnv proxy("http_proxy", "http://proxy.invalid:3128");
  corvane_test::ScopedEnv home("HOME", "/starter/home");
  corvane_test::ScopedEnv path("PATH", "/starter/bin");
  corvane_test::ScopedEnv language("LANG", "C.UTF-8");
  // The unit's fixed PATH, which replaces the starter's /starter/bin.
  const std::string unitPath = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
  const std::string notify = "NOTIFY_SOCKET=" + root.str() + "/run/corvane-service-runner/svc.notify";
  // The user case needs root to make a user, and is skipped otherwise.
  const bool asRoot = geteuid() == 0;
  std::unique_ptr<corvane_test::TemporaryUser> user;
  if (asRoot) user = std::make_unique<corvane_test::TemporaryUser>("corvenv");
  const std::string userName = user ? user->Name() : std::string();
  struct Case {
    const char* name;
    const char* localeConf;     // <root>/etc/locale.conf, none when null
    const char* defaultLocale;  // <root>/etc/default/locale
    std::vector<std::string> options;
    std::vector<std::string> expected;
  } cases[] = {
      {"locale.conf before default/locale, a runtime folder, variables of the unit",
       "# the machine's locale\nLANG=\"ja_JP.UTF-8\"\n",
       "LANG=de_DE.UTF-8\n",
       {"--runtime-directory", "corvtest", "--environment", "CORVANE_ROOT=" + root.str(), "--environment", "TZ=UTC"},
       {unitPath, "LANG=ja_JP.UTF-8", notify, "RUNTIME_DIRECTORY=" + root.str() + "/run/corvtest",
        "CORVANE_ROOT=" + root.str(), "TZ=UTC"}},
      {"Debian's default/locale alone", nullptr, "LANG=de_DE.UTF-8\n", {}, {unitPath, "LANG=de_DE.UTF-8", notify}},
      {"no locale", nullptr, nullptr, {}, {unitPath, notify}},
      {"a user",
       nullptr,
       nullptr,
       {"--user", userName, "--environment", "HOME=/var/lib/own"},
       {unitPath, "USER=" + userName, "LOGNAME=" + userName, "SHELL=/usr/sbin/nologin", notify, "HOME=/var/lib/own"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "a user" && !asRoot) continue;
    // Clears the locale files and the output of the previous case, so each case reads only its
    // own.
    boost::filesystem::remove_all(root.path() / "etc");
    boost::filesystem::remove(root.path() / "run/corvane-service-runner/svc.output");
    boost::filesystem::create_directories(root.path() / "etc/default");
    if (c.localeConf) corvane_test::WriteFile(root.path() / "etc/locale.conf", c.localeConf);
    if (c.defaultLocale) corvane_test::WriteFile(root.path() / "etc/default/locale", c.defaultLocale);
    // env prints what it got and ends before it is ready, which the start reports.
    const ProgramResult started = Start(c.options, {"env"});
    EXPECT_NE(started.output.find("ended before it was ready (exit status 0)"), std::string::npos) << started.output;
    std::vector<std::string> got = corvane_test::ReadLines(root.path() / "run/corvane-service-runner/svc.output");
    // Both lists are sorted, since the order in which env prints its variables is not part of the
    // check.
    std::sort(got.begin(), got.end());
    std::sort(c.expected.begin(), c.expected.end());
    // A locale file's comment lines and quotes are dropped, and a HOME given with --environment is
    // the only HOME the service sees.
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(ServiceRunnerTest, AStopOrStartWithoutTheRightFailsAtOnceWithTheError) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a user without the right";
  // A desktop user is made, and setpriv runs the runner as that user without any groups.
  corvane_test::TemporaryUser user("corvnr", corvane_test::TemporaryUser::Kind::Desktop);
  ASSERT_TRUE(user.Exists());
  const ProgramResult started = Start({}, {kService, "ready", "0"});
  ASSERT_EQ(started.exitStatus, 0) << started.output;
  const std::string folder = root.str() + "/run/corvane-service-runner";
  struct Case {
    std::vector<std::string> words;
    std::string said;
  } cases[] = {
      {{"stop", "svc"}, "svc: cannot stop: Operation not permitted\n"},
      {{"start", "other", "--", kService, "ready", "0"}, "other: cannot start: " + folder + ": Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    std::vector<std::string> words{"/usr/bin/setpriv", "--reuid=" + user.Name(), "--regid=" + std::to_string(user.Gid()),
                                   "--clear-groups", kRunner};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const ProgramResult refused = RunProgram(words);
    EXPECT_EQ(refused.exitStatus, ServiceRunner::kFailed);
    EXPECT_EQ(refused.output, c.said);
  }
  // The refused commands leave the running service and the unused name untouched.
  EXPECT_EQ(Runner().ReadState("svc")["state"], "running");
  EXPECT_TRUE(Runner().ReadState("other").empty());
  EXPECT_EQ(Run({"stop", "svc"}).exitStatus, 0);
}

}  // namespace
