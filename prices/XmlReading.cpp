/*
 * Wraps the common XML loaders so a file that cannot be read, or has no root element, is reported
 * as UTF-8 text on the debugger output rather than to the caller. Existence checks and exception
 * reports go to the same output.
 */
#include "prices/XmlReading.h"

#include <boost/filesystem.hpp>

#include "common/StringUtil.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/NativePath.h"

namespace Velunor::Quillon::Ui {

namespace {

// Only these two results are reported; any other result, a missing file among them, passes
// silently.
void ReportLoadFailure(Common::XmlLoadResult result, const std::string& error) {
  if (result == Common::XmlLoadResult::kReadFailed || result == Common::XmlLoadResult::kNoRoot) {
    platform::OutputDebugString(Common::ToWideString(error, Common::kUtf8CodePageFlag));
  }
}

}  // namespace

void LoadXmlFile(TiXmlDocument& document, const std::wstring& path, std::size_t maxBytes) {
  std::string error;
  ReportLoadFailure(Common::LoadXmlFile(document, path, maxBytes, &error), error);
}

void LoadSharedXmlFile(TiXmlDocument& document, const std::wstring& path, std::size_t maxBytes) {
  std::string error;
  ReportLoadFailure(Common::LoadSharedXmlFile(document, path, maxBytes, &error), error);
}

bool XmlFileExists(const std::wstring& path) {
  // The error_code overload keeps exists from throwing; a failed check reads as false.
  boost::system::error_code error;
  return boost::filesystem::exists(boost::filesystem::path(platform::ToNativePathBytes(path)),
                                   error);
}

void ReportToDebugOutput(const std::exception& error) {
  platform::OutputDebugString(
      Common::ToWideString(std::string(error.what()), Common::kUtf8CodePageFlag));
}

}  // namespace Velunor::Quillon::Ui
