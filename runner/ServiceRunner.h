#pragma once
// A small service manager for machines where systemd does not run the system
// (containers, build machines): it starts a program with a notify socket of its own,
// waits for READY=1, keeps a supervisor process beside it that records what the program
// reports, stops it with SIGTERM and records how it ended. A service that has been ready
// and then ends with a failure status or by a signal, without a stop asked for, is
// started again after the restart delay, as Restart=on-failure does, unless that start
// would be more than StartLimitBurst=5 within StartLimitIntervalSec=10s: it then stays
// failed. A start that fails before the service was ready is the starter's to see and is
// not retried.
//
// Everything the runner knows about a service lives in <CORVANE_ROOT>/run/corvane-service-runner/
// (root's; a service's own runtime folder is another, see StartOptions):
//   <name>.state     key=value lines: state (starting, running, stopping, stopped,
//                    failed, auto-restart), pid, supervisor, status, errno, result,
//                    exit_status, signal, restarts, last_failure
//   <name>.notify    the notify socket while the service runs
//   <name>.messages  every notify line the service sent, in order
//   <name>.output    the service's standard output and error
//   <name>.lock      root's only; the supervisor locks it for its whole life (its starter
//                    up to the fork), a stop under way shares a second lock on it: one
//                    supervisor at a time, and a start comes after the stops under way
#include <map>
#include <string>
#include <vector>

#include "runner/ServiceStartOptions.h"

namespace platform {

class ServiceRunner {
 public:
  // What the unit file gives a service under systemd (ServiceStartOptions.h).
  using StartOptions = ServiceStartOptions;

  // Exit codes of the commands.
  static constexpr int kSuccess = 0;
  static constexpr int kFailed = 1;
  static constexpr int kUsage = 2;
  static constexpr int kNotRunning = 3;
  static constexpr int kUnknownService = 4;

  ServiceRunner();  // state folder below CORVANE_ROOT
  explicit ServiceRunner(std::string stateFolder);

  // Letters, digits and ".", "_", "-", "@", at most 64, not starting with a dot.
  static bool IsValidName(const std::string& name);

  // Returns once the service is ready (kSuccess), or has failed to get there (kFailed).
  // While another start or a supervisor is at work it leaves the service alone and
  // says so (kSuccess), as a start of an active unit does; one that is being stopped is
  // started again once the stop has ended.
  int Start(const std::string& name, const std::vector<std::string>& command, const StartOptions& options);
  // Sends the stop and waits for the end; kSuccess when the service ended with status 0.
  // A stop that may not be sent fails at once with the system's error.
  int Stop(const std::string& name);
  // Prints the state and the restarts; kSuccess only while it runs (has been ready and
  // is not being stopped), kNotRunning while it starts, stops or waits for a restart and
  // after, kUnknownService when the name has never run.
  int Status(const std::string& name);

  // The recorded state of a service; empty when there is none.
  std::map<std::string, std::string> ReadState(const std::string& name) const;

 private:
  std::string PathOf(const std::string& name, const char* suffix) const;
  // The recorded state once a start that holds the lock has put its supervisor on
  // record (or has given up), so that stop and status see the service that runs.
  std::map<std::string, std::string> SettledState(const std::string& name) const;

  std::string m_stateFolder;
};

}  // namespace platform
