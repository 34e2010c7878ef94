/*
 * Checks how %NAME% placeholders in paths expand from environment variables, which data folders
 * are built under a sandbox root, and that concurrent first lookups of the folder map agree.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/Constants.h"
#include "common/PathUtil.h"
#include "tests/TestSandbox.h"

using namespace Velunor::Quillon::Common;
using corvane_test::ScopedEnv;

TEST(PathUtil, ExpandPath) {
  ScopedEnv root("CORVANE_ROOT", "/sandbox");
  ScopedEnv home("HOME", "/home/u");
  ScopedEnv tmp("TMPDIR", "/scratch/");
  ScopedEnv a("CORVANE_A", "alpha");
  ScopedEnv b("CORVANE_B", "c:\\dir\\\\");
  // Unset so that the application data folder falls back to HOME with .local/share.
  unsetenv("XDG_DATA_HOME");
  unsetenv("CORVANE_UNSET");
  struct Case {
    std::wstring in, out;
  } cases[] = {
      {L"/plain/path\\file.xml", L"/plain/path\\file.xml"},
      {L"%temp%\\file.txt", L"/scratch\\file.txt"},
      {L"%CSIDL_APPDATA%\\Folder", L"/home/u/.local/share\\Folder"},
      {L"%csidl_appdata%\\Folder", L"/home/u/.local/share\\Folder"},
      {L"%CSIDL_COMMON_APPDATA%\\Hoxa", L"/sandbox/var/lib\\Hoxa"},
      {L"%CSIDL_NOT_A_FOLDER%\\x", L"\\x"},
      {L"%CORVANE_UNSET%\\x", L"%CORVANE_UNSET%\\x"},
      {L"%ProgramFiles(x86)%\\x", L"%ProgramFiles(x86)%\\x"},
      {L"%CORVANE_A%/%CORVANE_A%", L"alpha/alpha"},
      {L"%corvane_a%-%CORVANE_A%", L"alpha-alpha"},
      {L"%CORVANE_B%x", L"c:\\dir\\x"},
  };
  // An unknown CSIDL name expands to nothing, and an unset variable stays literal. A value's
  // trailing separators are dropped: "/scratch/" is followed by "\file.txt" as
  // "/scratch\file.txt".
  for (const auto& c : cases) EXPECT_EQ(ExpandPath(c.in), c.out);
}

TEST(PathUtil, DataPaths) {
  ScopedEnv root("CORVANE_ROOT", "/sandbox");
  ScopedEnv home("HOME", "/home/u");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(std::wstring(kDataFolderName), L"Hoxa\\Zembrolite");
  EXPECT_EQ(GetCommonAppDataFolder(), L"/sandbox/var/lib\\");
  EXPECT_EQ(GetLogFolder(), L"/sandbox/var/lib\\Hoxa\\Zembrolite\\Log\\");
  EXPECT_EQ(GetSummaryDataFilePath(), L"/sandbox/var/lib\\Hoxa\\Zembrolite\\summarydata.xml");
  EXPECT_EQ(GetSysInfoFilePath(), L"/sandbox/var/lib\\Hoxa\\Zembrolite\\sysinfo.xml");
  EXPECT_EQ(GetUserInfoFilePath(), L"/home/u/.local/share\\Hoxa\\Zembrolite\\userinfo.xml");

  // A folder that does not fit the query's buffer counts as not found.
  ScopedEnv longRoot("CORVANE_ROOT", "/" + std::string(300, 'r'));
  // A 301-character root does not fit, so the common folder becomes empty and only the relative
  // part remains.
  EXPECT_EQ(GetSummaryDataFilePath(), L"\\Hoxa\\Zembrolite\\summarydata.xml");
  unsetenv("HOME");
  // Without HOME the application data folder is just the separator.
  EXPECT_EQ(GetAppDataFolder(), L"\\");
}

TEST(PathUtil, ConcurrentFirstUseOfTheFolderMap) {
  ScopedEnv root("CORVANE_ROOT", "/sandbox");
  std::vector<std::thread> threads;
  std::vector<std::wstring> results(8);
  for (int i = 0; i < 8; ++i) {
    // Eight threads make the first lookup at once; each must get the same folder.
    threads.emplace_back([&results, i] { results[i] = GetCsidlFolder(L"%CSIDL_PROGRAM_FILES%"); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, L"/sandbox/opt");
}
