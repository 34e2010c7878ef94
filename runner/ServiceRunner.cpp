#include "runner/ServiceRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

#include "platform/core/AtomicFile.h"
#include "platform/core/Folders.h"
#include "platform/core/SpecialFolders.h"
#include "platform/core/TextCodec.h"
#include "runner/Directories.h"
#include "runner/NotifySocket.h"
#include "runner/ServiceSupervisor.h"
#include "runner/StateFile.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kLongestName = 64;
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// The stopper waits this much longer than the supervisor's own stop timeout.
constexpr int kStopWaitMarginSeconds = 30;
// A start holds the lock before its supervisor is on record only for a fork and a
// write; this is a bound for a machine under load, not a wait anyone should see.
constexpr auto kLongestStartWindow = std::chrono::seconds(10);

// How long a stop of the recorded supervisor may take before a waiter gives up.
SteadyClock::duration StopWait(const RecordedState& state) {
  return std::chrono::seconds(NumberOf(state, "stop_timeout", 90) + kStopWaitMarginSeconds);
}

// The lock file of a service, open for one command; its locks go when it is closed.
// They are an open file description's: they pass to the forked supervisor with the
// descriptor, last until the last descriptor of it is closed, and others can test them
// without taking them (a status that took one for a moment would turn a start away).
//   byte 0  the supervisor's, exclusive, for its whole life (its starter's up to the fork)
//   byte 1  shared by the stops under way; a start waits until none holds it, so that
//           it comes after them and each stop reads how the run it stopped ended
class LockFile {
 public:
  static constexpr off_t kSupervisorByte = 0;
  static constexpr off_t kStopByte = 1;

  explicit LockFile(int descriptor) : m_descriptor(descriptor) {}
  ~LockFile() { Close(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  bool IsOpen() const { return m_descriptor >= 0; }
  // type F_WRLCK, F_RDLCK or F_UNLCK; false with errno set (EAGAIN: held elsewhere).
  bool Set(off_t byte, short type, bool wait) const {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return fcntl(m_descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0;
  }
  bool HeldElsewhere(off_t byte) const {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return fcntl(m_descriptor, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  }
  void Close() {
    if (m_descriptor >= 0) close(m_descriptor);
    m_descriptor = -1;
  }

 private:
  int m_descriptor;
};

// Opened by root's commands only: anyone who could open it could hold a lock on it and
// keep every start away.
int OpenLockFile(const std::string& path, int flags) {
  return open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// A start that finds the service started leaves it alone and says how it is.
void SayAlreadyStarted(const std::string& name, const RecordedState& state) {
  const auto pid = state.find("pid");
  const std::string known = pid == state.end() ? std::string() : pid->second;
  const std::optional<ServiceState> recorded = StateOf(state);
  if (recorded == ServiceState::kAutoRestart) {
    std::cout << name << ": already started, waiting to restart" << std::endl;
  } else if (recorded == ServiceState::kRunning) {
    std::cout << name << ": already running (pid " << known << ")" << std::endl;
  } else {
    std::cout << name << ": already running (starting" << (known.empty() ? "" : ", pid " + known) << ")" << std::endl;
  }
}

}  // namespace

ServiceRunner::ServiceRunner() : m_stateFolder(WideToLocale(MachineRoot()) + "/run/corvane-service-runner") {}

ServiceRunner::ServiceRunner(std::string stateFolder) : m_stateFolder(std::move(stateFolder)) {}

bool ServiceRunner::IsValidName(const std::string& name) {
  if (name.empty() || name.size() > kLongestName || name[0] == '.') return false;
  for (char ch : name) {
    const bool allowed = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                         ch == '.' || ch == '_' || ch == '-' || ch == '@';
    if (!allowed) return false;
  }
  return true;
}

std::string ServiceRunner::PathOf(const std::string& name, const char* suffix) const {
  return m_stateFolder + "/" + name + suffix;
}

std::map<std::string, std::string> ServiceRunner::ReadState(const std::string& name) const {
  if (!IsValidName(name)) return {};
  return ReadStateFile(PathOf(name, ".state"));
}

std::map<std::string, std::string> ServiceRunner::SettledState(const std::string& name) const {
  auto state = ReadState(name);
  const LockFile lock(OpenLockFile(PathOf(name, ".lock"), O_RDONLY));
  const auto limit = SteadyClock::now() + kLongestStartWindow;
  while (!SupervisorAlive(state) && lock.IsOpen() && lock.HeldElsewhere(LockFile::kSupervisorByte) &&
         SteadyClock::now() < limit) {
    std::this_thread::sleep_for(kPollInterval);
    state = ReadState(name);
  }
  return state;
}

int ServiceRunner::Start(const std::string& name, const std::vector<std::string>& command,
                         const StartOptions& options) {
  if (!IsValidName(name) || command.empty()) {
    std::cerr << "usage: a service name of letters, digits, '.', '_', '-', '@' and a command" << std::endl;
    return kUsage;
  }
  if (!MakeDirectories(m_stateFolder, 0755)) {
    std::cerr << name << ": cannot create " << m_stateFolder << ": " << std::strerror(errno) << std::endl;
    return kFailed;
  }
  // The supervisor could record nothing; better said now than by a start that goes wrong.
  if (faccessat(AT_FDCWD, m_stateFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    std::cerr << name << ": cannot start: " << m_stateFolder << ": " << std::strerror(errno) << std::endl;
    return kFailed;
  }
  if (!NotifySocket::FitsPath(PathOf(name, ".notify"))) {
    std::cerr << name << ": the state folder path is too long for a notify socket" << std::endl;
    return kFailed;
  }
  const std::string lockPath = PathOf(name, ".lock");
  LockFile lock(OpenLockFile(lockPath, O_RDWR | O_CREAT));
  if (!lock.IsOpen()) {
    std::cerr << name << ": cannot start: " << lockPath << ": " << std::strerror(errno) << std::endl;
    return kFailed;
  }
  // What holds the locks elsewhere: a stop under way, another start half way, a
  // supervisor at work, stopping or finishing; a start leaves alone only a supervisor
  // at work that no stop is after. A live supervisor on record counts even without the
  // lock (its lock file was removed under it).
  std::optional<SteadyClock::time_point> limit;
  for (;;) {
    const bool noStop = lock.Set(LockFile::kStopByte, F_WRLCK, false);
    const bool locked = noStop && lock.Set(LockFile::kSupervisorByte, F_WRLCK, false);
    const int error = errno;
    if (noStop) lock.Set(LockFile::kStopByte, F_UNLCK, false);
    if (!locked && error != EAGAIN && error != EACCES) {
      std::cerr << name << ": cannot start: " << lockPath << ": " << std::strerror(error) << std::endl;
      return kFailed;
    }
    const auto state = ReadState(name);
    const bool supervised = SupervisorAlive(state) && !HasEnded(state);
    if (noStop && supervised && StateOf(state) != ServiceState::kStopping) {
      SayAlreadyStarted(name, state);
      return kSuccess;
    }
    if (locked && !supervised) break;
    if (!limit) limit = SteadyClock::now() + StopWait(state);
    if (SteadyClock::now() >= *limit) {
      std::cerr << name << ": cannot start: a stop of it does not end" << std::endl;
      return kFailed;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  RemoveLeftoverTemporaryFiles(PathOf(name, ".state"));

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return kFailed;
  std::cout.flush();
  std::cerr.flush();
  const pid_t supervisor = fork();
  if (supervisor < 0) {
    std::cerr << name << ": cannot fork: " << std::strerror(errno) << std::endl;
    return kFailed;
  }
  // The supervisor keeps its copy of the descriptor, and with it the lock, to its end;
  // the service never gets it (close-on-exec).
  if (supervisor == 0) {
    close(report[0]);
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO) close(null);
    }
    ServiceSupervisor(
        {PathOf(name, ".state"), PathOf(name, ".notify"), PathOf(name, ".messages"), PathOf(name, ".output")}, command,
        options, report[1])
        .Run();
  }
  lock.Close();
  close(report[1]);
  const std::string answer = ReadToEnd(report[0]);
  close(report[0]);
  if (answer.rfind("ready", 0) == 0) {
    std::cout << name << ": started (pid " << answer.substr(6, answer.find('\n') - 6) << ")" << std::endl;
    return kSuccess;
  }
  const std::string reason = answer.rfind("failed ", 0) == 0 ? answer.substr(7) : "the supervisor ended\n";
  std::cerr << name << ": failed: " << reason << std::flush;
  return kFailed;
}

int ServiceRunner::Stop(const std::string& name) {
  if (!IsValidName(name)) {
    std::cerr << "usage: stop <name>" << std::endl;
    return kUsage;
  }
  // Held to the end, so that no start comes between this stop and the end it reports.
  // Without the lock file (none made yet, or not root's to open) the record alone counts.
  const LockFile lock(OpenLockFile(PathOf(name, ".lock"), O_RDONLY));
  if (lock.IsOpen()) lock.Set(LockFile::kStopByte, F_RDLCK, true);
  auto state = SettledState(name);
  if (state.empty()) {
    std::cerr << name << ": no such service" << std::endl;
    return kUnknownService;
  }
  if (HasEnded(state)) {
    std::cout << name << ": not running (" << state["state"] << ", " << DescribeEnd(state) << ")" << std::endl;
    return kSuccess;
  }
  if (!SupervisorAlive(state)) {
    std::cerr << name << ": its supervisor is gone; the service state is unknown" << std::endl;
    return kFailed;
  }
  // A supervisor that has just ended is no error; the wait below sees its record.
  if (kill(static_cast<pid_t>(NumberOf(state, "supervisor", 0)), SIGTERM) != 0 && errno != ESRCH) {
    std::cerr << name << ": cannot stop: " << std::strerror(errno) << std::endl;
    return kFailed;
  }
  const auto limit = SteadyClock::now() + StopWait(state);
  while (SteadyClock::now() < limit) {
    state = ReadState(name);
    if (HasEnded(state)) break;
    if (!SupervisorAlive(state)) {
      state = ReadState(name);
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  if (!HasEnded(state)) {
    std::cerr << name << ": did not stop" << std::endl;
    return kFailed;
  }
  std::cout << name << ": stopped, " << DescribeEnd(state) << std::endl;
  return StateOf(state) == ServiceState::kStopped ? kSuccess : kFailed;
}

int ServiceRunner::Status(const std::string& name) {
  if (!IsValidName(name)) {
    std::cerr << "usage: status <name>" << std::endl;
    return kUsage;
  }
  auto state = SettledState(name);
  if (state.empty()) {
    std::cout << name << ": no such service" << std::endl;
    return kUnknownService;
  }
  const bool alive = SupervisorAlive(state);
  const bool ended = HasEnded(state);
  // As a unit is active only once it is up: starting, stopping and the rest are not.
  const bool running = alive && StateOf(state) == ServiceState::kRunning;
  const bool hasProcess = alive && !ended && StateOf(state) != ServiceState::kAutoRestart && !state["pid"].empty();
  std::cout << name << ": " << (ended || alive ? state["state"] : "unknown (supervisor gone)");
  if (hasProcess) std::cout << " (pid " << state["pid"] << ")";
  std::cout << std::endl;
  if (!state["status"].empty()) std::cout << "status: " << state["status"] << std::endl;
  if (!state["last_failure"].empty()) {
    std::cout << "restarts: " << NumberOf(state, "restarts", 0) << " (last failure: " << state["last_failure"] << ")"
              << std::endl;
  }
  if (ended) std::cout << "ended: " << DescribeEnd(state) << std::endl;
  return running ? kSuccess : kNotRunning;
}

}  // namespace platform
