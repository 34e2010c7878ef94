/*
 * Keeps per-user records in an XML file, one record per name under the root, for notification and
 * update reminders. Writers go through WriteRecord, which loads the file or starts a new document,
 * replaces the named record, lets a callback add its children, saves, and logs OK or NG. Readers
 * go through FindRecord, then ReadDateTime, ReadCount and ChildText. A failed lookup gives 0, and
 * a thrown exception is reported to the debugger output and an ERROR line, also giving 0. Dates
 * are stored to the minute as yyyyMMddHHmm.
 */
#include "tray/UserInfoFile.h"

#include <cstdio>
#include <exception>
#include <functional>

#include <boost/filesystem.hpp>
#include <tinyxml.h>

#include "common/Constants.h"
#include "common/LogMessage.h"
#include "common/PathUtil.h"
#include "common/StringUtil.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/NativePath.h"
#include "tray/StateFileXml.h"

namespace Velunor::Quillon::Resident {

namespace {

namespace Log = Common::Log;

// What the log lines of one writing operation say.
struct WriteMessages {
  // The function name written into every log line of the operation.
  const wchar_t* function;
  const wchar_t* saved;   // followed by " [path]"
  const wchar_t* failed;  // followed by " [path]", or " [path] [exception]"
};

const WriteMessages kNotificationMessages = {
    L"Velunor::Quillon::Resident::CUserInfoFile::SetNotificationDate", L"Set Notification Date OK",
    L"Set Notification Date NG"};
const WriteMessages kUpdateMessages = {L"Velunor::Quillon::Resident::CUserInfoFile::SetUpdateDate",
                                       L"UserInfo Update OK", L"UserInfo Update NG"};

// For example, "a" becomes " [a]".
std::wstring Bracketed(const std::wstring& text) { return L" [" + text + L"]"; }

// The exception's text goes to the debugger output and into an ERROR line.
void ReportException(const std::exception& exception, const wchar_t* function, int line,
                     const std::wstring& message, const std::wstring& filePath) {
  std::wstring what = Common::ToWideString(std::string(exception.what()), 0);
  platform::OutputDebugString(what);
  // The ERROR line reads as message, then " [path]", then " [text]".
  Log::WriteLog(function, line, message + Bracketed(filePath) + Bracketed(what), Log::kError);
}

std::wstring DateTimeText(const platform::DateTime& date) {
  wchar_t text[64];
  // Seconds are not stored. kRecordDateFormat receives the year, month, day, hour and minute, in
  // that order.
  std::swprintf(text, sizeof text / sizeof text[0], kRecordDateFormat, date.GetYear(), date.GetMonth(),
                date.GetDay(), date.GetHour(), date.GetMinute());
  return text;
}

// Loads (or starts) the document, puts a fresh record named recordName as the last
// child of the root, lets fill add its children, saves and logs the outcome.
void WriteRecord(const std::wstring& filePath, const wchar_t* recordName, const WriteMessages& messages,
                 const std::function<void(TiXmlElement&)>& fill) {
  // The log names the file as the system does.
  const std::wstring shownPath = platform::ToNativePath(Common::ExpandPath(filePath));
  // shownPath is computed outside the try so that the catch can name the file.
  try {
    std::string nativePath = platform::ToNativePathBytes(shownPath);
    boost::filesystem::path path(nativePath);
    TiXmlDocument document;
    TiXmlElement* root = nullptr;
    // An existing file whose load leaves no root element gets a new root appended below. A new
    // file starts with a UTF-8 declaration and then its root.
    if (boost::filesystem::exists(path)) {
      LoadStateFile(document, nativePath, kUserInfoFileMaxBytes);
      root = document.RootElement();
    } else {
      // Missing folders are created. A failure throws, is caught below and is logged as NG.
      if (path.has_parent_path()) boost::filesystem::create_directories(path.parent_path());
      document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    }
    if (!root) {
      root = new TiXmlElement(Utf8Name(Common::kUserInfoRootElement));
      document.LinkEndChild(root);
    }
    // Dropping the earlier record keeps a single record per name; other records are kept.
    if (TiXmlElement* old = root->FirstChildElement(Utf8Name(recordName))) root->RemoveChild(old);
    auto* record = new TiXmlElement(Utf8Name(recordName));
    root->LinkEndChild(record);
    // fill runs after the record is linked, so its children belong to the document that is saved.
    fill(*record);
    if (SaveStateFile(document, nativePath)) {
      Log::WriteLog(messages.function, __LINE__, messages.saved + Bracketed(shownPath), Log::kDebug);
    } else {
      Log::WriteLog(messages.function, __LINE__, messages.failed + Bracketed(shownPath), Log::kError);
    }
  } catch (const std::exception& exception) {
    ReportException(exception, messages.function, __LINE__, messages.failed, shownPath);
  }
}

// The first record named recordName in the file, or nothing; it lives in document.
const TiXmlElement* FindRecord(TiXmlDocument& document, const std::wstring& filePath, const wchar_t* recordName) {
  std::string nativePath = platform::ToNativePathBytes(Common::ExpandPath(filePath));
  // A missing file yields nothing and is not created, unlike WriteRecord.
  if (!boost::filesystem::exists(boost::filesystem::path(nativePath))) return nullptr;
  LoadStateFile(document, nativePath, kUserInfoFileMaxBytes);
  const TiXmlElement* root = document.RootElement();
  if (!root) return nullptr;
  return root->FirstChildElement(Utf8Name(recordName));
}

// The 12-character yyyyMMddHHmm date; a piece that is not a number throws.
bool ReadDateTime(const TiXmlElement& record, const wchar_t* name, platform::DateTime& date) {
  std::wstring text;
  // The text must be exactly 12 characters. Pieces at 0, 4, 6, 8 and 10 are the year, month, day,
  // hour and minute, and seconds are set to 0.
  if (!ChildText(record, name, text) || text.size() != kRecordDateLength) return false;
  return date.SetDateTime(ToInt32(text.substr(0, 4)), ToInt32(text.substr(4, 2)), ToInt32(text.substr(6, 2)),
                          ToInt32(text.substr(8, 2)), ToInt32(text.substr(10, 2)), 0);
}

bool ReadCount(const TiXmlElement& record, const wchar_t* name, int& count) {
  std::wstring text;
  // Empty count text returns false instead of reaching ToInt32, which would throw.
  if (!ChildText(record, name, text) || text.empty()) return false;
  count = ToInt32(text);
  return true;
}

}  // namespace

void CUserInfoFile::SetNotificationDate(const platform::DateTime& date, int count, int show) {
  // The lambda captures by reference, which holds because WriteRecord calls it before returning.
  WriteRecord(m_filePath, Common::kNotificationElement, kNotificationMessages, [&](TiXmlElement& record) {
    AppendTextElement(record, Common::kNotificationDateElement, DateTimeText(date));
    AppendTextElement(record, Common::kNotificationCountElement, std::to_wstring(count));
    // The show flag is stored as the presence of an empty element, written only when show is 1.
    if (show == 1) record.LinkEndChild(new TiXmlElement(Utf8Name(Common::kNotificationShowElement)));
  });
}

int CUserInfoFile::GetNotificationDate(platform::DateTime& date, int& count, int& show) {
  try {
    TiXmlDocument document;
    const TiXmlElement* record = FindRecord(document, m_filePath, Common::kNotificationElement);
    if (!record) return 0;
    if (!ReadDateTime(*record, Common::kNotificationDateElement, date)) return 0;
    if (!ReadCount(*record, Common::kNotificationCountElement, count)) return 0;
    // The flag is read back as 1 when that element exists and 0 otherwise.
    show = record->FirstChildElement(Utf8Name(Common::kNotificationShowElement)) ? 1 : 0;
    return 1;
  } catch (const std::exception& exception) {
    ReportException(exception, L"Velunor::Quillon::Resident::CUserInfoFile::GetNotificationDate", __LINE__,
                    L"UserInfo Get Notification Date NG", m_filePath);
    return 0;
  }
}

void CUserInfoFile::SetUpdateDate(const platform::DateTime& date, const CVersionNumber& version, int count) {
  WriteRecord(m_filePath, Common::kUpdateElement, kUpdateMessages, [&](TiXmlElement& record) {
    AppendTextElement(record, Common::kUpdateDateElement, DateTimeText(date));
    AppendTextElement(record, Common::kUpdateVersionElement, DottedVersionText(version));
    AppendTextElement(record, Common::kUpdateCountElement, std::to_wstring(count));
  });
}

int CUserInfoFile::GetUpdateDate(platform::DateTime& date, CVersionNumber& version, int& count) {
  try {
    TiXmlDocument document;
    const TiXmlElement* record = FindRecord(document, m_filePath, Common::kUpdateElement);
    if (!record) return 0;
    // The outputs are filled in order: date, then version, then count. A 0 result can leave some
    // of them already changed, so callers should not use them then.
    if (!ReadDateTime(*record, Common::kUpdateDateElement, date)) return 0;
    std::wstring versionText;
    if (!ChildText(*record, Common::kUpdateVersionElement, versionText)) return 0;
    if (version.Parse(versionText) != 1) return 0;
    if (!ReadCount(*record, Common::kUpdateCountElement, count)) return 0;
    return 1;
  } catch (const std::exception& exception) {
    ReportException(exception, L"Velunor::Quillon::Resident::CUserInfoFile::GetUpdateDate", __LINE__,
                    L"Get Update Date NG", m_filePath);
    return 0;
  }
}

}  // namespace Velunor::Quillon::Resident

