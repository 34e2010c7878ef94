/*
 * Reads and writes sysinfo.xml through the StateFileXml helpers. Each public method loads a fresh
 * document from m_filePath, so nothing is cached between calls. Each method catches any
 * std::exception, sends its text to the debugger output and returns 0. The existence check in
 * LoadRoot means a missing file yields 0 and is never created. SetUpdateCheck is a load, modify
 * and save cycle: it removes the old update_chk record and appends a new one holding the date and
 * version.
 */
#include "tray/SysInfoFile.h"

#include <cstdio>
#include <exception>

#include <boost/filesystem.hpp>
#include <tinyxml.h>

#include "common/Constants.h"
#include "common/PathUtil.h"
#include "common/StringUtil.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/NativePath.h"
#include "tray/StateFileXml.h"

namespace Velunor::Quillon::Resident {

namespace {

void ReportException(const std::exception& exception) {
  platform::OutputDebugString(Common::ToWideString(std::string(exception.what()), Common::kUtf8CodePageFlag));
}

// Loads the file and returns its root, or nothing when the file or its root is missing.
TiXmlElement* LoadRoot(TiXmlDocument& document, const std::string& nativePath) {
  // Checking existence first keeps a missing file from reaching the loader.
  if (!boost::filesystem::exists(boost::filesystem::path(nativePath))) return nullptr;
  LoadStateFile(document, nativePath, kSysInfoFileMaxBytes);
  return document.RootElement();
}

std::string NativePath(const std::wstring& filePath) {
  return platform::ToNativePathBytes(Common::ExpandPath(filePath));
}

}  // namespace

int CSysInfoFile::GetVersion(CVersionNumber& version) {
  try {
    TiXmlDocument document;
    const TiXmlElement* root = LoadRoot(document, NativePath(m_filePath));
    if (!root) return 0;
    std::wstring text;
    if (!ChildText(*root, Common::kSysInfoVersionElement, text)) return 0;
    return version.Parse(text) == 1 ? 1 : 0;
  } catch (const std::exception& exception) {
    ReportException(exception);
    return 0;
  }
}

int CSysInfoFile::GetUpdateCheck(platform::DateTime& date, CVersionNumber& version) {
  try {
    TiXmlDocument document;
    const TiXmlElement* root = LoadRoot(document, NativePath(m_filePath));
    if (!root) return 0;
    const TiXmlElement* record = root->FirstChildElement(Utf8Name(Common::kUpdateCheckElement));
    if (!record) return 0;
    std::wstring text;
    // The date must be exactly 8 characters, laid out as yyyyMMdd.
    if (!ChildText(*record, Common::kUpdateCheckDateElement, text) || text.size() != kUpdateCheckDateLength) return 0;
    // Characters 0–3 are the year, 4–5 the month and 6–7 the day. A non-digit piece throws and is
    // caught below, and SetDate refuses a day that does not exist.
    if (!date.SetDate(ToInt32(text.substr(0, 4)), ToInt32(text.substr(4, 2)), ToInt32(text.substr(6, 2)))) return 0;
    if (!ChildText(*record, Common::kUpdateCheckVersionElement, text)) return 0;
    return version.Parse(text) == 1 ? 1 : 0;
  } catch (const std::exception& exception) {
    ReportException(exception);
    return 0;
  }
}

int CSysInfoFile::SetUpdateCheck(const platform::DateTime& date, const CVersionNumber& version) {
  try {
    std::string nativePath = NativePath(m_filePath);
    TiXmlDocument document;
    TiXmlElement* root = LoadRoot(document, nativePath);
    if (!root) return 0;
    // Removing the earlier record keeps at most one update_chk under the root.
    if (TiXmlElement* old = root->FirstChildElement(Utf8Name(Common::kUpdateCheckElement))) root->RemoveChild(old);
    auto* record = new TiXmlElement(Utf8Name(Common::kUpdateCheckElement));
    root->LinkEndChild(record);
    wchar_t dateText[32];
    // swprintf writes at most the 32 characters of dateText, terminator included.
    std::swprintf(dateText, sizeof dateText / sizeof dateText[0], kUpdateCheckDateFormat, date.GetYear(),
                  date.GetMonth(), date.GetDay());
    AppendTextElement(*record, Common::kUpdateCheckDateElement, dateText);
    AppendTextElement(*record, Common::kUpdateCheckVersionElement, DottedVersionText(version));
    SaveStateFile(document, nativePath);
    return 1;
  } catch (const std::exception& exception) {
    ReportException(exception);
    return 0;
  }
}

}  // namespace Velunor::Quillon::Resident
