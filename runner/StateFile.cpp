/*
 * Maps service states to their file words, parses and describes a state file read as a map, and
 * keeps the supervisor's ordered copy that Save writes whole. Readers use ProcessStartTime to tell
 * a live supervisor from a reused pid: SetSupervisor records the start time beside the pid, and
 * SupervisorAlive compares them.
 */
#include "runner/StateFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/AtomicFile.h"

namespace platform {
namespace {

struct StateName {
  ServiceState state;
  const char* text;
};
// One table serves both StateText and ParseState, so a state added here gets its word in both
// directions.
constexpr StateName kStateNames[] = {
    {ServiceState::kStarting, "starting"}, {ServiceState::kRunning, "running"},
    {ServiceState::kStopping, "stopping"}, {ServiceState::kStopped, "stopped"},
    {ServiceState::kFailed, "failed"},     {ServiceState::kAutoRestart, "auto-restart"},
};

std::string ValueOf(const RecordedState& recorded, const std::string& key) {
  const auto it = recorded.find(key);
  return it == recorded.end() ? std::string() : it->second;
}

// Start time of a process in clock ticks since boot, "" when it does not exist or has
// ended and waits to be reaped (which the adoptive parent may take its time over).
std::string ProcessStartTime(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The name in parentheses may itself hold spaces or ')', so the fields are taken after the last
  // one.
  const auto end = text.rfind(')');
  if (end == std::string::npos) return std::string();
  std::istringstream fields(text.substr(end + 1));
  std::string field;
  // Fields after the name start with field 3, the process state; 22 is the start time.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 3 && (field == "Z" || field == "X")) return std::string();
    if (index == 22) return field;
  }
  return std::string();
}

}  // namespace

const char* StateText(ServiceState state) {
  for (const StateName& name : kStateNames) {
    if (name.state == state) return name.text;
  }
  // Only a value outside the table gives an empty word.
  return "";
}

std::optional<ServiceState> ParseState(const std::string& text) {
  for (const StateName& name : kStateNames) {
    if (text == name.text) return name.state;
  }
  return std::nullopt;
}

bool IsFinal(ServiceState state) { return state == ServiceState::kStopped || state == ServiceState::kFailed; }

RecordedState ReadStateFile(const std::string& path) {
  RecordedState recorded;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    const auto equals = line.find('=');
    // Split at the first '=', so a value may hold '='; a key repeated later in the file wins, and
    // lines without '=' are skipped.
    if (equals != std::string::npos) recorded[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return recorded;
}

std::optional<ServiceState> StateOf(const RecordedState& recorded) { return ParseState(ValueOf(recorded, "state")); }

bool HasEnded(const RecordedState& recorded) {
  const std::optional<ServiceState> state = StateOf(recorded);
  return state && IsFinal(*state);
}

long NumberOf(const RecordedState& recorded, const std::string& key, long fallback) {
  const std::string text = ValueOf(recorded, key);
  if (text.empty()) return fallback;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // A trailing character or an out-of-range number gives the fallback: "12x" and a value above
  // LONG_MAX both do.
  return errno == 0 && end && *end == '\0' ? value : fallback;
}

bool SupervisorAlive(const RecordedState& recorded) {
  const long pid = NumberOf(recorded, "supervisor", 0);
  const std::string start = ValueOf(recorded, "supervisor_start");
  // An empty recorded start never matches, and a zombie's empty start time counts as not alive.
  return pid > 0 && !start.empty() && ProcessStartTime(pid) == start;
}

std::string DescribeEnd(const RecordedState& recorded) {
  std::string result = ValueOf(recorded, "result");
  if (result == "exited") return "exit status " + ValueOf(recorded, "exit_status");
  if (result == "killed") return "killed by signal " + ValueOf(recorded, "signal");
  if (result == "spawn-failed") return "could not be started";
  if (result == "start-limit-hit") return "start limit hit";
  // Any other result, including an empty one, is returned as recorded.
  return result;
}

// A linear search keeps each key at the place it was first set, which is the order Save writes.
void StateFile::Set(const std::string& key, const std::string& value) {
  for (auto& entry : m_entries) {
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  m_entries.emplace_back(key, value);
}

std::string StateFile::Get(const std::string& key) const {
  for (const auto& entry : m_entries) {
    if (entry.first == key) return entry.second;
  }
  return std::string();
}

// Removes only the first entry with that key; Set never makes a second one.
void StateFile::Erase(const std::string& key) {
  for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
    if (entry->first == key) {
      m_entries.erase(entry);
      return;
    }
  }
}

void StateFile::SetSupervisor() {
  Set("supervisor", std::to_string(getpid()));
  // Left empty when /proc cannot be read, which SupervisorAlive then never accepts.
  Set("supervisor_start", ProcessStartTime(getpid()));
}

void StateFile::Save() const {
  std::string text;
  for (const auto& entry : m_entries) text += entry.first + "=" + entry.second + "\n";
  // Nobody to tell: the supervisor writes on, and the next save may succeed.
  std::string error;
  ReplaceFileAtomically(m_path, text, error);
}

}  // namespace platform
