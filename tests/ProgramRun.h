#pragma once
// Runs a program to its end and collects its exit status and output.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace corvane_test {

struct ProgramResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string output;   // standard output and error together
};

// A pipe whose writing end, once closed everywhere, lets the programs started behind it
// run, all at the same moment.
struct StartGate {
  int read = -1;
  int write = -1;
};

struct StartedProgram {
  pid_t pid = -1;
  int output = -1;  // standard output and error
};

inline StartedProgram StartProgram(const std::vector<std::string>& arguments, const StartGate& gate = StartGate()) {
  StartedProgram started;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return started;
  const pid_t child = fork();
  if (child == 0) {
    if (gate.read >= 0) {
      close(gate.write);
      char byte;
      while (read(gate.read, &byte, 1) < 0 && errno == EINTR) {
      }
    }
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  started.pid = child;
  started.output = pipeEnds[0];
  return started;
}

// Collects the output to its end and waits for the program.
inline ProgramResult FinishProgram(const StartedProgram& started) {
  ProgramResult result;
  if (started.pid < 0) return result;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(started.output, buffer, sizeof(buffer));
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(started.output);
  int status = 0;
  waitpid(started.pid, &status, 0);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}

inline ProgramResult RunProgram(const std::vector<std::string>& arguments) {
  return FinishProgram(StartProgram(arguments));
}

}  // namespace corvane_test
