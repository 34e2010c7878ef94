/*
 * Builds each price file path by joining the machine-wide data folder, the data folder name and
 * the file name; the paths are not expanded here.
 */
#include "prices/LineFilePaths.h"

#include "common/Constants.h"
#include "common/PathUtil.h"

namespace Velunor::Quillon::Ui {

std::wstring GetLineSelectFilePath() {
  return Common::GetCommonAppDataFolder() + Common::kDataFolderName + L"\\" + Common::kLineSelectFileName;
}

std::wstring GetLinePriceFilePath() {
  return Common::GetCommonAppDataFolder() + Common::kDataFolderName + L"\\" + Common::kLinePriceFileName;
}

}  // namespace Velunor::Quillon::Ui
