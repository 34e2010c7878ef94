/*
 * Checks that both product name constants hold the same wide text, with both expected parts of the
 * name.
 */
#include <gtest/gtest.h>

#include <string>
#include "common/Constants.h"


using namespace Velunor::Quillon::Common;

TEST(ProductName, TheTextOthersRelyOn) {
  EXPECT_EQ(std::wstring(kProductName), std::wstring(kProductName2));
  EXPECT_NE(std::wstring(kProductName).find(L"ミルカナ ソラネ"), std::wstring::npos);
  EXPECT_NE(std::wstring(kProductName).find(L"\u3000ノルディカ"), std::wstring::npos);
}
