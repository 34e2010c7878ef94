// The runner as the install leaves it (this build installed into a folder of the test's
// own): it answers --version with the version the build was made with, and its manual
// page lies below the program folder and documents every command, option and exit
// status the program has, so an option added without documentation fails here.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/Version.h"
#include "runner/ServiceRunner.h"
#include "tests/TestSandbox.h"
#include "tests/ProgramRun.h"

namespace {

namespace fs = boost::filesystem;
using Words = std::set<std::string>;

class InstalledRunner : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new corvane_test::TempFolder();
    install_ = corvane_test::RunProgram({CORVANE_CMAKE, "--install", CORVANE_BUILD_FOLDER, "--prefix", prefix_->str()});
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(install_.exitStatus, 0) << install_.output; }

  static fs::path Manual() { return prefix_->path() / "share/man/man8/corvane-service-runner.8"; }

  static corvane_test::TempFolder* prefix_;
  static corvane_test::ProgramResult install_;
};
corvane_test::TempFolder* InstalledRunner::prefix_ = nullptr;
corvane_test::ProgramResult InstalledRunner::install_;

// Plain text of a roff line: its words without the font escapes, "\-" as "-".
std::string PlainRoff(std::string line) {
  line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
  return std::regex_replace(line, std::regex(R"(\\-)"), "-");
}

// The words of the tags (the line after each .TP or .TQ) of every section, by section name.
std::map<std::string, Words> TaggedWords(const std::string& manual) {
  std::map<std::string, Words> sections;
  std::istringstream lines(manual);
  std::string section;
  bool tagNext = false;
  const std::regex word(R"([^\s",=\[\]().]+)");
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      section = std::regex_replace(line.substr(4), std::regex("\""), "");
    } else if (tagNext) {
      const std::string tag = PlainRoff(line.substr(line.rfind(".", 0) == 0 ? line.find_first_of(" ") + 1 : 0));
      for (std::sregex_iterator it(tag.begin(), tag.end(), word), end; it != end; ++it) {
        sections[section].insert(it->str());
      }
    }
    tagNext = line == ".TP" || line == ".TQ";
  }
  return sections;
}

// Every option the runner's command line knows: the "--name" texts of its sources.
Words OptionsOfTheSources() {
  Words options;
  const std::regex option("\"(--[a-z][a-z-]*)\"");
  for (fs::recursive_directory_iterator entry(CORVANE_RUNNER_SOURCES), end; entry != end; ++entry) {
    if (!fs::is_regular_file(entry->path())) continue;
    const std::string text = corvane_test::ReadFile(entry->path());
    for (std::sregex_iterator it(text.begin(), text.end(), option), last; it != last; ++it) {
      options.insert((*it)[1].str());
    }
  }
  return options;
}

TEST_F(InstalledRunner, AnswersVersionWithTheBuildsVersion) {
  const corvane_test::ProgramResult version =
      corvane_test::RunProgram({(prefix_->path() / "corvane-service-runner").string(), "--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.output, "corvane-service-runner " CORVANE_VERSION "\n");
}

TEST_F(InstalledRunner, ManualDocumentsEveryCommandOptionAndExitStatus) {
  ASSERT_TRUE(fs::is_regular_file(Manual())) << "no manual page at " << Manual();
  const std::map<std::string, Words> tagged = TaggedWords(corvane_test::ReadFile(Manual()));
  const Words options = OptionsOfTheSources();
  ASSERT_FALSE(options.empty()) << "no options found in " << CORVANE_RUNNER_SOURCES;
  Words exitStatuses;
  for (int status : {platform::ServiceRunner::kSuccess, platform::ServiceRunner::kFailed,
                     platform::ServiceRunner::kUsage, platform::ServiceRunner::kNotRunning,
                     platform::ServiceRunner::kUnknownService}) {
    exitStatuses.insert(std::to_string(status));
  }
  const struct {
    const char* section;
    Words expected;
  } sections[] = {{"COMMANDS", {"start", "stop", "status"}}, {"OPTIONS", options}, {"EXIT STATUS", exitStatuses}};
  for (const auto& section : sections) {
    const auto found = tagged.find(section.section);
    ASSERT_NE(found, tagged.end()) << "no section " << section.section;
    for (const std::string& expected : section.expected) {
      EXPECT_EQ(found->second.count(expected), 1u) << section.section << " lists no " << expected;
    }
  }
  const std::string manual = corvane_test::ReadFile(Manual());
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES"}) {
    EXPECT_NE(manual.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << "no section " << section;
  }
}

// groff reads it without a warning: every macro known, every escape whole.
TEST_F(InstalledRunner, ManualIsCleanRoff) {
  const corvane_test::ProgramResult groff =
      corvane_test::RunProgram({"/usr/bin/groff", "-man", "-ww", "-z", "-Tutf8", Manual().string()});
  EXPECT_EQ(groff.exitStatus, 0);
  EXPECT_EQ(groff.output, "");
}

}  // namespace
