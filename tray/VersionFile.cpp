/*
 * Fetches the published version over HTTP and reads its number. Load takes the address from the
 * configured version-check setting and hands the downloaded body to ParseVersionXml, which stores
 * the parsed number in m_version for GetVersion. Each failing step returns 0 after one DEBUG line
 * naming that step, and any std::exception from either stage becomes the same 0, so callers see
 * only 1 or 0.
 */
#include "tray/VersionFile.h"

#include <exception>

#include <tinyxml.h>

#include "common/ConfigSettings.h"
#include "common/LogMessage.h"
#include "common/StringUtil.h"
#include "common/XmlFile.h"
#include "tray/GetHttpFile.h"

namespace Velunor::Quillon::Resident {

namespace {

const wchar_t kLoadFunction[] = L"Velunor::Quillon::Resident::CVersionFile::Load";

// Every line is logged under Load's name, including those written from ParseVersionXml, so both
// stages read as one function in the log.
void LogDebug(int line, const std::wstring& message) {
  Common::Log::WriteLog(kLoadFunction, line, message, Common::Log::kDebug);
}

}  // namespace

int CVersionFile::Load() {
  try {
    std::wstring url = Common::GetVersionCheckUrl();
    LogDebug(__LINE__, L"Version Check Start url[" + url + L"]");
    CGetHttpFile http;
    // Any result other than 1 from GetFile counts as a failed access, and the body is then not
    // looked at.
    if (http.GetFile(url) != 1) {
      LogDebug(__LINE__, L"Version Check access Failed");
      return 0;
    }
    return ParseVersionXml(http.GetBodyText());
  } catch (const std::exception&) {
    LogDebug(__LINE__, L"Version Check failed");
    return 0;
  }
}

int CVersionFile::ParseVersionXml(const std::wstring& body) {
  try {
    // The body comes from the network: the guarded parse refuses nesting deep enough to
    // exhaust the stack, and repairs cut UTF-8 sequences before the library sees them.
    TiXmlDocument document;
    Common::ParseXmlBytes(document, Common::ToMultiByteString(body, Common::kUtf8CodePageFlag), kVersionFileMaxBytes);
    const TiXmlElement* root = document.RootElement();
    if (!root) {
      LogDebug(__LINE__, L"Version Check invlid root xml");
      return 0;
    }
    const TiXmlElement* version =
        root->FirstChildElement(Common::ToMultiByteString(kVersionFileVersionElement, Common::kUtf8CodePageFlag));
    if (!version) {
      LogDebug(__LINE__, L"Version Check invlid version element xml");
      return 0;
    }
    const char* text = version->GetText();
    // A version element without a text node becomes an empty string, so no null pointer reaches
    // the std::string constructor; whether that empty text is accepted is up to Parse.
    if (m_version.Parse(Common::ToWideString(std::string(text ? text : ""), Common::kUtf8CodePageFlag)) != 1) {
      LogDebug(__LINE__, L"Version Check invlid version value xml");
      return 0;
    }
    LogDebug(__LINE__, L"Version Check successful");
    return 1;
  } catch (const std::exception&) {
    LogDebug(__LINE__, L"Version Check failed");
    return 0;
  }
}

}  // namespace Velunor::Quillon::Resident
