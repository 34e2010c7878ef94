#pragma once
// Where the price files lie, the machine-wide data folder like the summary file, and how
// large they may be. The main window's path functions return these paths.
#include <cstddef>
#include <string>

namespace Velunor::Quillon::Ui {

// GetCommonAppDataFolder() + "Hoxa\Zembrolite\lineselect.xml", not yet expanded.
std::wstring GetLineSelectFilePath();
// GetCommonAppDataFolder() + "Hoxa\Zembrolite\lineprice.xml", not yet expanded.
std::wstring GetLinePriceFilePath();

// The largest files the readers take; a larger one is damaged. lineselect.xml holds one
// line name (131 bytes as installed), and every desktop user may write it: 64 KiB.
// lineprice.xml as installed holds two lines in 2.7 KB; a large table of 100 lines of
// 10 zones each is 311 KB, and 4 MiB is 13 times that.
inline constexpr std::size_t kLineSelectFileMaxBytes = std::size_t{64} * 1024;
inline constexpr std::size_t kLinePriceFileMaxBytes = std::size_t{4} * 1024 * 1024;

}  // namespace Velunor::Quillon::Ui
