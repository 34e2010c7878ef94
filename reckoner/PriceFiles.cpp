/*
 * Checks, reads and writes the two price files, whose paths come from Ui and are expanded before
 * use. Check requires both files to exist, to load whole and to hold price logic; otherwise it
 * logs the reason and returns the matching state. ReadLines and ReadSelectedName go through
 * CPriceLogic's own loading. WriteSelectedName edits the selection file in place and rebuilds it
 * when it cannot be read.
 */
#include "reckoner/PriceFiles.h"

#include <tinyxml.h>

#include "common/Constants.h"
#include "common/LogMessage.h"
#include "common/PathUtil.h"
#include "common/StringUtil.h"
#include "common/XmlFile.h"
#include "platform/core/NativePath.h"
#include "prices/LineFilePaths.h"
#include "prices/PriceLogic.h"
#include "prices/XmlReading.h"

namespace Velunor::Quillon::Reckoner {

namespace {

namespace Common = Velunor::Quillon::Common;
namespace Log = Velunor::Quillon::Common::Log;

// Function names passed to the log together with each line number.
constexpr wchar_t kCheckFunction[] = L"Velunor::Quillon::Reckoner::CPriceFiles::Check";
constexpr wchar_t kWriteFunction[] = L"Velunor::Quillon::Reckoner::CPriceFiles::WriteSelectedName";

std::wstring SelectPath() { return Common::ExpandPath(Ui::GetLineSelectFilePath()); }
std::wstring PricePath() { return Common::ExpandPath(Ui::GetLinePriceFilePath()); }

std::wstring Wide(const std::string& text) { return Common::ToWideString(text, Common::kUtf8CodePageFlag); }

}  // namespace

PriceFileState CPriceFiles::Check() {
  const std::wstring select = SelectPath();
  const std::wstring price = PricePath();
  // Existence is checked first so that a missing file is told apart from an unreadable one.
  if (!Ui::XmlFileExists(select) || !Ui::XmlFileExists(price)) {
    Log::WriteLog(kCheckFunction, __LINE__, L"price files missing", Log::kError);
    return PriceFileState::Missing;
  }
  // Only whole files pass: the viewer would price a file cut short from what was read.
  std::string error;
  TiXmlDocument selection;
  TiXmlDocument prices;
  if (Common::LoadSharedXmlFile(selection, select, Ui::kLineSelectFileMaxBytes, &error) !=
          Common::XmlLoadResult::kLoaded ||
      Common::LoadXmlFile(prices, price, Ui::kLinePriceFileMaxBytes, &error) != Common::XmlLoadResult::kLoaded) {
    Log::WriteLog(kCheckFunction, __LINE__, L"price files unreadable: " + Wide(error), Log::kError);
    return PriceFileState::Unreadable;
  }
  Ui::CPriceLogic model;
  // Any answer but 1 from the price-logic loader counts as unreadable, even after a clean parse.
  if (model.LoadLinePriceDocument(prices) != 1) {
    Log::WriteLog(kCheckFunction, __LINE__, L"price files unreadable: no price_logic in " + platform::ToNativePath(price),
                  Log::kError);
    return PriceFileState::Unreadable;
  }
  return PriceFileState::Ready;
}

bool CPriceFiles::ReadLines(std::vector<LineEntry>& lines) {
  // The output is cleared first, so a failed read leaves it empty.
  lines.clear();
  Ui::CPriceLogic model;
  if (model.LoadLinePrice() != 1) return false;
  // Each entry takes the line's name and its first description.
  for (const auto& line : model.GetLines()) lines.push_back(LineEntry{line->GetName(), line->GetDescription(0)});
  return true;
}

std::wstring CPriceFiles::ReadSelectedName() {
  Ui::CPriceLogic model;
  // The load result is not checked; the name is whatever the model holds afterwards.
  model.LoadLineSelect();
  return model.GetSelectedLineName();
}

bool CPriceFiles::WriteSelectedName(const std::wstring& name) {
  const std::wstring select = SelectPath();
  const std::string path = platform::ToNativePathBytes(select);
  std::string error;
  TiXmlDocument document;
  const Common::XmlLoadResult loaded = Common::LoadSharedXmlFile(document, path, Ui::kLineSelectFileMaxBytes, &error);
  if (loaded != Common::XmlLoadResult::kLoaded) {
    // A missing file is rebuilt without a log entry; any other failure is logged before the old
    // content is dropped.
    if (loaded != Common::XmlLoadResult::kMissing) {
      Log::WriteLog(kWriteFunction, __LINE__, L"written anew, the old file was unreadable: " + Wide(error), Log::kError);
    }
    // Clear drops whatever the failed parse left, so the rebuilt document holds only the
    // declaration and a root with version 1.
    document.Clear();
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement(Common::ToXmlName(Common::kLineSelectListElement));
    auto* version = new TiXmlElement(Common::ToXmlName(Common::kLineSelectVersionElement));
    version->LinkEndChild(new TiXmlText("1"));
    root->LinkEndChild(version);
    document.LinkEndChild(root);
  }
  TiXmlElement* root = document.RootElement();
  TiXmlElement* entry = root->FirstChildElement(Common::ToXmlName(Common::kLineSelectElement));
  // Only the first selection element is used; one is added when the root has none.
  if (entry == nullptr) {
    entry = new TiXmlElement(Common::ToXmlName(Common::kLineSelectElement));
    root->LinkEndChild(entry);
  }
  // The viewer reads the first attribute, whatever its name.
  const std::string value = Common::ToMultiByteString(name, Common::kUtf8CodePageFlag);
  // An existing first attribute keeps its name and takes the new value; only an element without
  // attributes gets the named attribute.
  if (TiXmlAttribute* attribute = entry->FirstAttribute()) {
    attribute->SetValue(value.c_str());
  } else {
    entry->SetAttribute(Common::ToXmlName(Common::kLineSelectNameElement).c_str(), value.c_str());
  }
  // A failed save is logged and returned as false so the chooser can tell the user.
  if (!Common::SaveSharedXmlFile(document, path, error)) {
    Log::WriteLog(kWriteFunction, __LINE__, L"cannot write the chosen line: " + Wide(error), Log::kError);
    return false;
  }
  return true;
}

}  // namespace Velunor::Quillon::Reckoner
