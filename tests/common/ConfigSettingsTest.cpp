/*
 * Checks the settings the program reads by running a separate probe program as a child process and
 * comparing the key=value lines it prints. Each test gives the probe an installation folder of its
 * own, and the config.ini the test writes goes beside it there. The debug-url cases also place
 * DebugUrlTest.txt under a sandbox root. All values are compared as printed text, so defaults,
 * clamps and cut lengths are checked exactly as the probe reports them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "common/ConfigSettings.h"
#include "common/Constants.h"
#include "tests/TestSandbox.h"

using corvane_test::TempFolder;
using corvane_test::WriteFile;

namespace {

// Runs the probe from an installation folder of its own and returns its key=value lines.
std::map<std::string, std::string> RunProbe(const TempFolder& install, const std::string& arguments) {
  const auto probe = install.path() / "probe";
  // Copied only when absent, so a second run in the same folder, as in the late-file test, reuses
  // the copy.
  if (!boost::filesystem::exists(probe)) boost::filesystem::copy_file(FOUNDATION_PROBE, probe);
  std::map<std::string, std::string> values;
  // popen hands the command line to the shell, so callers quote their own arguments, as the late
  // test does to pass a multi-line ini text as one argument.
  FILE* pipe = popen((probe.string() + " " + arguments).c_str(), "r");
  // On a failed start the map stays empty, and every lookup in the tests then yields an empty
  // string.
  if (pipe == nullptr) return values;
  char line[4096];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    std::string text(line);
    // fgets keeps the newline: "LogLevel=3\n" must give the value "3", not "3\n".
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const auto equals = text.find('=');
    // Split at the first '=' only, so a URL value keeps any '=' of its own; lines without '=' are
    // dropped.
    if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // pclose also waits for the probe to end before the values are used.
  pclose(pipe);
  return values;
}

}  // namespace

TEST(Settings, PopupTextsWithoutAKeyAreEmpty) {
  EXPECT_EQ(std::wstring(Velunor::Quillon::Common::kDefaultGuidNotificationWndText01), L"");
  EXPECT_EQ(std::wstring(Velunor::Quillon::Common::kDefaultUpdateNotificationWndText01), L"");
}

TEST(Settings, ValuesFromConfigIni) {
  struct Case {
    const char* name;
    std::string ini;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"no section: defaults, load succeeds", "LogLevel=5\r\n",
       {{"LogLevel", "0"}, {"BufferSize", "64"}, {"XMLWriteIntervalSec", "600"}, {"ExclusionListFilePath", "/exclusion.dat"}}},
      {"values read", "[Config]\nLogLevel=3\nBufferSize=+16\nXMLWriteIntervalSec=-5\nNicWatchIntervalSec=2\n",
       {{"LogLevel", "3"}, {"BufferSize", "16"}, {"XMLWriteIntervalSec", "-5"}, {"NicWatchIntervalSec", "2"}}},
      {"unparseable keeps built-in", "[Config]\nLogLevel=\nBufferSize=32MB\nXMLWriteIntervalSec=2147483648\n",
       {{"LogLevel", "0"}, {"BufferSize", "64"}, {"XMLWriteIntervalSec", "600"}}},
      {"clamps", "[Config]\nPAYGUnitSize=0\nVersionCheckIntervalDays=100\n",
       {{"PAYGUnitSize", "10485760"}, {"VersionCheckIntervalDays", "1"}}},
      {"clamp keeps 99", "[Config]\nVersionCheckIntervalDays=99\n", {{"VersionCheckIntervalDays", "99"}}},
      {"clamp of negative", "[Config]\nVersionCheckIntervalDays=-3\nPAYGUnitSize=-1\n",
       {{"VersionCheckIntervalDays", "1"}, {"PAYGUnitSize", "10485760"}}},
      {"empty exclusion name is the folder", "[Config]\nExclusionListFileName=\n", {{"ExclusionListFilePath", "/"}}},
      {"absolute exclusion name appended", "[Config]\nExclusionListFileName=/etc/x.dat\n",
       {{"ExclusionListFilePath", "//etc/x.dat"}}},
      {"popup texts as read", "[Config]\nGuidNotificationWndText01=a\\nb\nUpdateNotificationWndText01=更新\n",
       {{"Guid", "a\\nb"}, {"Update", "更新"}}},
      {"long value cut to 254", "[Config]\nGuidNotificationWndText01=" + std::string(400, 'g') + "\n",
       {{"Guid", std::string(254, 'g')}}},
  };
  // A fresh folder per case, so no case's config.ini is seen by the next.
  for (const auto& c : cases) {
    TempFolder install;
    WriteFile(install.path() / "config.ini", c.ini);
    auto values = RunProbe(install, "settings");
    // Only the keys a case lists are compared; the probe may print others.
    for (const auto& [key, value] : c.expected) {
      std::string expected = value;
      // Paths are relative to the installation folder.
      if (key == "ExclusionListFilePath") expected = install.str() + value;
      // values[key] yields an empty string for a key the probe never printed, so a missing key
      // shows as a mismatch.
      EXPECT_EQ(values[key], expected) << c.name << ": " << key;
    }
  }
}

TEST(Settings, WithoutConfigIniBuiltInsAndLateFilePickedUp) {
  TempFolder install;
  auto values = RunProbe(install, "settings");
  // Without config.ini the exclusion path is the bare file name; with one, the cases above expect
  // it after the installation folder.
  EXPECT_EQ(values["ExclusionListFilePath"], "exclusion.dat");
  EXPECT_EQ(values["LogLevel"], "0");
  EXPECT_EQ(values["TopPageUrl"], "https://www.zembrolite.example/");
  EXPECT_EQ(values["VersionCheckUrl"], "http://www.zembrolite.example/sorane/mervix_v2/ver_check/version.xml");

  // The ini text is single-quoted for the shell so its newlines stay inside one argument; before
  // and after are the LogLevel the probe reports around it.
  values = RunProbe(install, "late '[Config]\nLogLevel=3\n'");
  EXPECT_EQ(values["before"], "0");
  EXPECT_EQ(values["after"], "3");
}

TEST(Settings, DebugUrlTestReplacesUpToThreeUrls) {
  struct Case {
    std::string file;
    std::string download, version, comparison;
  } cases[] = {
      {"http://a/dl\r\nhttp://b/ver.xml\r\n", "http://a/dl", "http://b/ver.xml",
       "http://www.zembrolite.example/sorane/mervix/hikaku.php"},
      {"\nx\ny\nz\n", "", "x", "y"},
      {std::string(300, 'u') + "\n", std::string(255, 'u'), std::string(45, 'u'),
       "http://www.zembrolite.example/sorane/mervix/hikaku.php"},
  };
  // Worked case: a 300-character line gives a 255-character download URL, and the 45 characters
  // left over become the version URL, while the comparison URL keeps its default. An empty first
  // line gives an empty download URL, and a fourth line is ignored.
  for (const auto& c : cases) {
    corvane_test::Sandbox sandbox;
    TempFolder install;
    WriteFile(sandbox.Root() / "opt/Hoxa/Zembrolite/DebugUrlTest.txt", c.file);
    auto values = RunProbe(install, "debug-url");
    EXPECT_EQ(values["DownloadUrl"], c.download);
    EXPECT_EQ(values["VersionCheckUrl"], c.version);
    EXPECT_EQ(values["ComparisonPageUrl"], c.comparison);
  }
  // A sandbox without DebugUrlTest.txt leaves the built-in download URL.
  corvane_test::Sandbox empty;
  TempFolder install;
  EXPECT_EQ(RunProbe(install, "debug-url")["DownloadUrl"],
            "http://www.zembrolite.example/sorane/mervix_v2/download.html#download");
}
