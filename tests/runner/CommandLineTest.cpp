// The runner's words: what each command line asks for, and which are refused.
#include "runner/CommandLine.h"

#include <gtest/gtest.h>

#include <linux/capability.h>

#include <chrono>

namespace {

using platform::ParseRunnerCommandLine;
using platform::RunnerCommand;
using Words = std::vector<std::string>;

// The first parse checks what a bare start fills in by default; the second sets every start option
// at once. Options count only between "start" and the name, and "--" ends the runner's own words,
// so a "--timeout" after it belongs to the command.
TEST(RunnerCommandLine, StartTakesItsOptionsBeforeTheNameAndTheCommandAfterTheDashes) {
  const std::optional<RunnerCommand> plain = ParseRunnerCommandLine({"start", "svc", "--", "prog", "--timeout", "1"});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->verb, RunnerCommand::Verb::kStart);
  EXPECT_EQ(plain->name, "svc");
  EXPECT_EQ(plain->command, (Words{"prog", "--timeout", "1"})) << "the command's own options are its own";
  EXPECT_EQ(plain->options.startTimeoutSeconds, 90);
  EXPECT_EQ(plain->options.stopTimeoutSeconds, 90);
  EXPECT_EQ(plain->options.restartDelay, std::chrono::seconds(5)) << "the unit's RestartSec=";
  EXPECT_FALSE(plain->options.acceptNotifyFromAnyProcess);
  EXPECT_FALSE(plain->options.limitNice);

  // An environment value keeps every "=" after the first, so a value holding a second "=" stays
  // whole, and an empty value after "=" is accepted. The capability list is split at commas and
  // kept in the order given.
  const std::optional<RunnerCommand> full = ParseRunnerCommandLine(
      {"start", "--timeout", "86400", "--stop-timeout", "1", "--notify-access", "all", "--user", "corvane",
       "--ambient-capabilities", "CAP_NET_RAW,CAP_NET_ADMIN", "--runtime-directory", "corvane", "--limit-nice", "-20",
       "--environment", "CORVANE_ROOT=/srv/a=b", "--environment", "_EMPTY=", "corvan-service", "--",
       "/opt/CorvaneCollector"});
  ASSERT_TRUE(full);
  EXPECT_EQ(full->name, "corvan-service");
  EXPECT_EQ(full->command, Words{"/opt/CorvaneCollector"});
  EXPECT_EQ(full->options.startTimeoutSeconds, 86400);
  EXPECT_EQ(full->options.stopTimeoutSeconds, 1);
  EXPECT_TRUE(full->options.acceptNotifyFromAnyProcess);
  EXPECT_EQ(full->options.user, "corvane");
  EXPECT_EQ(full->options.capabilities, (std::vector<int>{CAP_NET_RAW, CAP_NET_ADMIN}));
  EXPECT_EQ(full->options.runtimeDirectory, "corvane");
  EXPECT_TRUE(full->options.limitNice);
  EXPECT_EQ(full->options.niceLimit, -20);
  EXPECT_EQ(full->options.environment, (Words{"CORVANE_ROOT=/srv/a=b", "_EMPTY="}));
  // A start without --environment leaves the list empty rather than filling in any variables.
  EXPECT_TRUE(plain->options.environment.empty());

  // Restart delays are decimal seconds turned into whole milliseconds: "2.5" gives 2500 and
  // "0.001" gives 1, the finest step accepted. "86400" gives 86400000, the largest delay accepted.
  const struct {
    const char* text;
    long milliseconds;
  } delays[] = {{"0", 0}, {"1", 1000}, {"0.25", 250}, {"2.5", 2500}, {"0.001", 1}, {"86400", 86400000}};
  for (const auto& delay : delays) {
    const std::optional<RunnerCommand> parsed =
        ParseRunnerCommandLine({"start", "--restart-sec", delay.text, "svc", "--", "prog"});
    ASSERT_TRUE(parsed) << delay.text;
    EXPECT_EQ(parsed->options.restartDelay.count(), delay.milliseconds) << delay.text;
  }

  // --version must be the only word; with a name after it, the line is refused in the test below.
  const std::optional<RunnerCommand> version = ParseRunnerCommandLine({"--version"});
  ASSERT_TRUE(version);
  EXPECT_EQ(version->verb, RunnerCommand::Verb::kVersion);

  for (const char* verb : {"stop", "status"}) {
    const std::optional<RunnerCommand> other = ParseRunnerCommandLine({verb, "svc"});
    ASSERT_TRUE(other) << verb;
    // Chooses the expected verb from the word given, so one loop covers both verbs that take only
    // a name.
    EXPECT_EQ(other->verb, std::string(verb) == "stop" ? RunnerCommand::Verb::kStop : RunnerCommand::Verb::kStatus);
    EXPECT_EQ(other->name, "svc");
  }
}

// Each line here must parse to nothing. That covers missing or extra words, unknown verbs, a
// command without "--" or with nothing after it, a timeout outside 1 to 86400 or one with a unit,
// and restart delays that are negative, finer than a millisecond, above 86400 s, empty, or missing
// a digit on either side of the point.
TEST(RunnerCommandLine, RefusesWhatItDoesNotKnow) {
  // Capabilities are refused without --user, outside the allowed set (CAP_SYS_ADMIN here) or with
  // a trailing comma. A nice limit of -21 or 20 is refused while -20 passes above. An environment
  // entry needs a name before "=", and that name may not begin with a digit or hold "-".
  const Words refused[] = {
      {},
      {"start"},
      {"stop"},
      {"stop", "svc", "more"},
      {"restart", "svc"},
      {"--version", "svc"},
      {"version"},
      {"start", "svc", "prog"},
      {"start", "svc", "--"},
      {"start", "--timeout", "svc", "--", "prog"},
      {"start", "--timeout", "0", "svc", "--", "prog"},
      {"start", "--timeout", "86401", "svc", "--", "prog"},
      {"start", "--stop-timeout", "5s", "svc", "--", "prog"},
      {"start", "--restart-sec", "5s", "svc", "--", "prog"},
      {"start", "--restart-sec", "-1", "svc", "--", "prog"},
      {"start", "--restart-sec", "0.0001", "svc", "--", "prog"},
      {"start", "--restart-sec", "1.", "svc", "--", "prog"},
      {"start", "--restart-sec", ".5", "svc", "--", "prog"},
      {"start", "--restart-sec", "86400.001", "svc", "--", "prog"},
      {"start", "--restart-sec", "", "svc", "--", "prog"},
      {"start", "--notify-access", "main", "svc", "--", "prog"},
      {"start", "--user", "", "svc", "--", "prog"},
      {"start", "--user", "u", "--ambient-capabilities", "CAP_SYS_ADMIN", "svc", "--", "prog"},
      {"start", "--user", "u", "--ambient-capabilities", "CAP_NET_RAW,", "svc", "--", "prog"},
      {"start", "--ambient-capabilities", "CAP_NET_RAW", "svc", "--", "prog"},
      {"start", "--runtime-directory", "../etc", "svc", "--", "prog"},
      {"start", "--limit-nice", "-21", "svc", "--", "prog"},
      {"start", "--limit-nice", "20", "svc", "--", "prog"},
      {"start", "--verbose", "yes", "svc", "--", "prog"},
      {"start", "--environment", "NAME", "svc", "--", "prog"},
      {"start", "--environment", "=value", "svc", "--", "prog"},
      {"start", "--environment", "1NAME=value", "svc", "--", "prog"},
      {"start", "--environment", "A-B=value", "svc", "--", "prog"},
  };
  for (const Words& words : refused) {
    std::string line;
    // Brackets around each word make an empty word, such as an empty restart delay or user,
    // visible in the failure message.
    for (const std::string& word : words) line += "[" + word + "]";
    EXPECT_FALSE(ParseRunnerCommandLine(words)) << line;
  }
}

}  // namespace
