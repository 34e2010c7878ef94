/*
 * Writes timestamped log lines to one UTF-16LE file per day and to the debugger output, and
 * deletes day files older than kKeepDays. WriteLog is the way in. On first use it sets the shared
 * writer's folder from the folder kind, drops the line unless LogLevel passes its severity's gate,
 * and hands the formatted text to Write. Write stamps the line and appends it, under the writer's
 * lock, to the file named after today's date; it then prunes old files outside the lock.
 * SetLogFolderKind must come before the first WriteLog, since the folder is fixed once set.
 */
#include "common/LogMessage.h"

#include <boost/filesystem.hpp>

#include <atomic>
#include <cerrno>
#include <cwchar>

#include "common/ConfigSettings.h"
#include "common/Constants.h"
#include "common/PathUtil.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/NativePath.h"
#include "platform/core/Process.h"
#include "platform/core/TextCodec.h"

namespace Velunor::Quillon::Common::Log {
namespace {

// With 6, the files of today and the six days before stay, seven in all.
constexpr int kKeepDays = 6;
// FF FE is the UTF-16LE byte-order mark, matching the bytes WideToUtf16LeBytes gives each line.
const std::string kByteOrderMark("\xFF\xFE", 2);

// A function-local static: one writer for the whole process, shared by every thread and built on
// first use, so its lock serialises all writing.
CLogMessage& Writer() {
  static CLogMessage writer;
  return writer;
}

// Atomic because any thread may call WriteLog while another sets the kind.
std::atomic<LogFolderKind> folderKind{LogFolderKind::kMachine};

// The day files' folder of this program, not yet expanded; empty for none.
std::wstring ProgramLogFolder() {
  switch (folderKind.load()) {
    case LogFolderKind::kMachine: return GetLogFolder();
    case LogFolderKind::kUser: return GetUserLogFolder();
    case LogFolderKind::kNone: break;
  }
  return std::wstring();
}

// Fixed-width and zero-padded, so the numeric order of these texts is their date order.
// DeleteFilesBefore relies on that when it compares leading numbers.
std::wstring DateText(int year, int month, int day) {
  wchar_t buffer[16];
  std::swprintf(buffer, 16, L"%04d%02d%02d", year, month, day);
  return buffer;
}

// Leading decimal digits as a number; no digit gives 0.
unsigned long long LeadingNumber(const std::wstring& text) {
  unsigned long long value = 0;
  for (wchar_t ch : text) {
    if (ch < L'0' || ch > L'9') break;
    // Stops before value * 10 + 9 could pass the largest unsigned long long, so an overlong run of
    // digits gives its leading part instead of wrapping.
    if (value > (~0ULL - 9) / 10) break;
    value = value * 10 + static_cast<unsigned>(ch - L'0');
  }
  return value;
}

}  // namespace

void SetLogFolderKind(LogFolderKind kind) { folderKind = kind; }

bool IsErrorLogEnabled() { return GetLogLevel() > 0; }
bool IsInfoLogEnabled() { return GetLogLevel() > 2; }
bool IsDebugLogEnabled() { return GetLogLevel() > 3; }

void WriteLog(const std::wstring& functionName, int sourceLine, const std::wstring& message, int severity) {
  const long threadId = platform::CurrentThreadId();
  CLogMessage& writer = Writer();
  // The folder is taken on the first call that finds one and never changed after. With kNone it
  // stays empty and is looked up again on each call, so lines reach only the debugger.
  if (!writer.HasLogFolder()) {
    const std::wstring folder = ProgramLogFolder();
    if (!folder.empty()) writer.SetLogFolder(ExpandPath(folder), kKeepDays);
  }
  static const std::wstring kFormat = L"%d [ %s, %d ] %s";
  // Only error, info and debug are written; the other five severities fall to default and are
  // dropped.
  switch (severity) {
    case kError:
      if (IsErrorLogEnabled()) writer.Error(kFormat, threadId, functionName, sourceLine, message);
      break;
    case kInfo:
      if (IsInfoLogEnabled()) writer.Info(kFormat, threadId, functionName, sourceLine, message);
      break;
    case kDebug:
      if (IsDebugLogEnabled()) writer.Debug(kFormat, threadId, functionName, sourceLine, message);
      break;
    default:
      break;
  }
}

std::wstring CLogMessage::GetLevelName(int severity) {
  static const wchar_t* const kNames[] = {L"EMERGENCY", L"ALERT", L"CRITICAL", L"ERROR",
                                          L"WARNING",   L"NOTICE", L"INFO",    L"DEBUG"};
  // Severity is the index into kNames, so 3 gives ERROR. Anything outside 0 to 7 prints UNKNOWN.
  return severity >= 0 && severity <= 7 ? kNames[severity] : L"UNKNOWN";
}

std::wstring CLogMessage::GetDateString() {
  const platform::LocalTime now = platform::Clock::Now();
  return DateText(now.year, now.month, now.day);
}

void CLogMessage::SetLogFolder(const std::wstring& folder, int keepDays) {
  if (folder.empty()) return;
  std::lock_guard<std::mutex> guard(m_lock);
  m_logFolder = folder;
  m_keepDays = keepDays;
}

bool CLogMessage::HasLogFolder() {
  std::lock_guard<std::mutex> guard(m_lock);
  return !m_logFolder.empty();
}

void CLogMessage::AppendLine(const std::wstring& path, const std::string& bytes) {
  // A day file that vanished (or was never made) starts again with its byte-order mark.
  platform::AppendToFile(platform::ToNativePathBytes(path), bytes, kByteOrderMark);
}

void CLogMessage::Write(int severity, const std::wstring& text) {
  const platform::LocalTime now = platform::Clock::Now();
  wchar_t stamp[64];
  // Milliseconds come from the microsecond field divided by 1000: 123456 prints as 123.
  std::swprintf(stamp, 64, L"[%04d-%02d-%02d %02d:%02d:%02d.%03d] [", now.year, now.month, now.day, now.hour,
                now.minute, now.second, now.microsecond / 1000);
  const std::wstring line = stamp + GetLevelName(severity) + L"] " + text;

  bool wroteFile = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_logFolder.empty()) {
      const std::wstring date = GetDateString();
      const std::wstring path = m_logFolder + date + kLogFileExtension;
      // The first line of a day prepares the day's file, with its folders and its
      // byte-order mark.
      if (date != m_lastDate) {
        m_lastDate = date;
        AppendLine(path, std::string());
      }
      AppendLine(path, platform::WideToUtf16LeBytes(line));
      wroteFile = true;
    }
  }
  // Called after the lock is released because DeleteOldLogs takes m_lock itself, and std::mutex is
  // not recursive, so calling it inside the block would deadlock. Pruning runs after every line
  // written to a file.
  if (wroteFile) DeleteOldLogs();
  // The debugger gets every line, with or without a file.
  platform::OutputDebugString(line);
}

void CLogMessage::DeleteOldLogs() {
  int keepDays = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    keepDays = m_keepDays;
  }
  // With no keep-days set, that is before SetLogFolder, nothing is deleted.
  if (keepDays <= 0) return;
  const platform::LocalTime now = platform::Clock::Now();
  // Walk back by whole days from today's date.
  platform::DateTime today(now.year, now.month, now.day);
  // Example: on the 3rd of January with 6 days kept, day is -3. Month goes to 0 and wraps to
  // December of the year before, and day becomes -3 + 31 = 28, the cutoff.
  int year = today.GetYear(), month = today.GetMonth(), day = today.GetDay() - keepDays;
  while (day < 1) {
    if (--month < 1) {
      month = 12;
      --year;
    }
    day += platform::DateTime::DaysInMonth(year, month);
  }
  // Deletes in the program's folder looked up afresh, the same folder WriteLog gave SetLogFolder.
  const std::wstring folder = ProgramLogFolder();
  if (!folder.empty()) DeleteFilesBefore(ExpandPath(folder), DateText(year, month, day));
}

void CLogMessage::DeleteFilesBefore(const std::wstring& folder, const std::wstring& cutoff) {
  namespace fs = boost::filesystem;
  const unsigned long long cutoffNumber = LeadingNumber(cutoff);
  boost::system::error_code error;
  fs::directory_iterator it(platform::ToNativePathBytes(folder), error);
  if (error) return;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    boost::system::error_code statusError;
    // Folders are skipped; a failed status check counts as not a folder.
    if (fs::is_directory(it->path(), statusError)) continue;
    const std::wstring name = platform::LocaleToWide(it->path().filename().string());
    if (name.empty()) continue;
    const auto extension = name.find(kLogFileExtension);
    // The first ".log" in the name must end it; other names are left alone.
    if (extension == std::wstring::npos || extension + std::wcslen(kLogFileExtension) != name.size()) continue;
    // Day names start with their yyyymmdd date, so comparing leading numbers compares dates. A
    // file dated on the cutoff day itself stays.
    if (LeadingNumber(name) < cutoffNumber) {
      boost::system::error_code removeError;
      // A removal that fails is ignored and the walk goes on.
      fs::remove(it->path(), removeError);
    }
  }
}

}  // namespace Velunor::Quillon::Common::Log
