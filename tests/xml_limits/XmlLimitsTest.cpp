// Every limit of our own on the XML the programs read, through the programs' own
// readers: each reader takes a file at a limit and treats one a step past it as damaged,
// whichever limit it is (the size cap of the file's kind, the nesting depth, the nodes
// and the compared attribute names the text's size allows); the costliest payloads are
// refused whole; and the largest legitimate files of each kind are read.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "collector/SummaryFile.h"
#include "collector/SummaryFileFormat.h"
#include "collector/SummaryFileStore.h"
#include "common/XmlFile.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/TextCodec.h"
#include "platform/ui/windows/MessageLoop.h"
#include "prices/LineFilePaths.h"
#include "prices/PriceLogic.h"
#include "reckoner/PriceFiles.h"
#include "resources/tray/TrayResources.h"
#include "tests/TestSandbox.h"
#include "tests/common/BuiltDocument.h"
#include "tray/SysInfoFile.h"
#include "tray/TaskWindow.h"
#include "tray/UserInfoFile.h"
#include "tray/VersionFile.h"
#include "tray/VersionNumber.h"
#include "viewer/SummaryData.h"

namespace xml_limits_test {
namespace {

namespace fs = boost::filesystem;
using Velunor::Quillon::CSummaryFile;
using Velunor::Quillon::CSummaryFileStore;
using Velunor::Quillon::Common::kMaxXmlDepth;
using Velunor::Quillon::Common::XmlLoadResult;
using Velunor::Quillon::Reckoner::CPriceFiles;
using Velunor::Quillon::Reckoner::PriceFileState;
using Velunor::Quillon::Resident::CSysInfoFile;
using Velunor::Quillon::Resident::CTaskWindow;
using Velunor::Quillon::Resident::CUserInfoFile;
using Velunor::Quillon::Resident::CVersionFile;
using Velunor::Quillon::Resident::CVersionNumber;
using Velunor::Quillon::Ui::CPriceLogic;
using Velunor::Quillon::Ui::CSummaryData;
namespace SummaryFormat = Velunor::Quillon::SummaryFormat;
namespace Ui = Velunor::Quillon::Ui;
namespace Resident = Velunor::Quillon::Resident;

// The guard's bounds as the rule states them, for a text of the given size.
std::size_t NodesAllowed(std::size_t bytes) { return 1024 + bytes / 8; }
std::size_t ComparedBytesAllowed(std::size_t bytes) { return 65536 + 16 * bytes; }
// The size at which the node and comparison bounds are tried: every cap allows it.
constexpr std::size_t kBoundsTextBytes = 64 * 1024;

void StartToolkit() {
  static const bool started = [] {
    static int argc = 1;
    static char name[] = "xml_limits_test";
    static char* argv[] = {name, nullptr};
    return platform::StartUi(argc, argv);
  }();
  ASSERT_TRUE(started);
}

std::unique_ptr<TiXmlDocument> Built(const std::string& text) {
  auto document = std::make_unique<TiXmlDocument>();
  document->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return document;
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// An element whose attributes have names of one length, length, told apart by their ends.
std::string ElementWithAttributes(std::size_t count, std::size_t length) {
  std::string element = "<q";
  for (std::size_t i = 0; i < count; ++i) {
    const std::string index = std::to_string(i);
    element += " " + std::string(length - index.size(), 'n') + index + "=''";
  }
  return element + "/>";
}

// Elements whose attribute names the parser compares for exactly cost: an element of n
// names of 63 bytes costs n(n - 1)/2 comparisons of 1 + 63; two names of 100 and q bytes
// cost 1 + q.
std::string ElementsComparing(std::size_t cost) {
  std::string elements;
  for (const std::size_t count : {128, 32, 8}) {
    const std::size_t each = 64 * count * (count - 1) / 2;
    for (; cost >= each; cost -= each) elements += ElementWithAttributes(count, 63);
  }
  for (; cost > 101; cost -= 64) elements += ElementWithAttributes(2, 63);
  if (cost > 0) elements += "<t " + std::string(100, 'a') + "='' " + std::string(cost - 1, 'b') + "=''/>";
  return elements;
}

// One of the programs' readers with a document it takes: head ends with the root's
// start tag, where the test puts markup of its own.
struct Reader {
  const char* name;
  std::size_t cap;
  std::string head;
  std::string tail;
  std::function<bool(const std::string& bytes)> takes;
};

// A document built to a limit, and the library's own measure of it, which must be the
// limit (or one more, one step past it).
struct Limit {
  const char* name;
  std::function<std::string(const Reader&, bool past)> document;
  std::function<std::size_t(const std::string& bytes)> measure;
  std::function<std::size_t(const Reader&, const std::string& bytes)> limit;
};

std::string PaddedTo(std::string text, std::size_t size) {
  if (text.size() < size) text.append(size - text.size(), ' ');
  return text;
}

const Limit kLimits[] = {
    {"size cap",
     [](const Reader& r, bool past) { return PaddedTo(r.head + r.tail, r.cap + (past ? 1 : 0)); },
     [](const std::string& bytes) { return bytes.size(); }, [](const Reader& r, const std::string&) { return r.cap; }},
    {"nesting depth",
     [](const Reader& r, bool past) {
       const std::size_t chain = kMaxXmlDepth - 1 + (past ? 1 : 0);  // below the root
       return r.head + Repeat("<d>", chain) + Repeat("</d>", chain) + r.tail;
     },
     [](const std::string& bytes) { return corvane_test::DeepestElement(*Built(bytes)); },
     [](const Reader&, const std::string&) { return kMaxXmlDepth; }},
    {"nodes",
     [](const Reader& r, bool past) {
       const std::size_t own = corvane_test::CountNodes(*Built(r.head + r.tail));
       const std::size_t added = NodesAllowed(kBoundsTextBytes) - own + (past ? 1 : 0);
       return PaddedTo(r.head + Repeat("<p/>", added) + r.tail, kBoundsTextBytes);
     },
     [](const std::string& bytes) { return corvane_test::CountNodes(*Built(bytes)); },
     [](const Reader&, const std::string& bytes) { return NodesAllowed(bytes.size()); }},
    {"compared attribute names",
     [](const Reader& r, bool past) {
       const std::size_t cost = ComparedBytesAllowed(kBoundsTextBytes) + (past ? 1 : 0);
       return PaddedTo(r.head + ElementsComparing(cost) + r.tail, kBoundsTextBytes);
     },
     [](const std::string& bytes) { return corvane_test::ComparedAttributeBytes(*Built(bytes)); },
     [](const Reader&, const std::string& bytes) { return ComparedBytesAllowed(bytes.size()); }},
};

const char kSummaryHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<xml>";
const char kSummaryTail[] =
    "<install_date>20250101</install_date><year>2025<month>01<unit><datetime>011200</datetime>"
    "<send_size>1</send_size><recv_size>2</recv_size><unknown_size>3</unknown_size></unit></month></year></xml>\n";
const char kLineSelectHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<lineselect>";
const char kLineSelectTail[] = "<version>7</version><lineselect name=\"AB\" /></lineselect>\n";
const char kLinePriceHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<lineprice>";
const char kLinePriceTail[] =
    "<price_logic><lineselect name=\"AB\"><description1>a</description1><description2>b</description2>"
    "<line_id>ab</line_id><zonecnt>1</zonecnt><zone index=\"0\"><trafficunit>1</trafficunit><trafficmin>0</trafficmin>"
    "<trafficmax>0</trafficmax><slope>0</slope><constprice>2900</constprice></zone></lineselect></price_logic>"
    "</lineprice>\n";

class XmlLimits : public corvane_test::SandboxedTest {
 protected:
  void SetUp() override { StartToolkit(); }

  std::string DataFile(const char* name) const { return (sandbox.DataFolder() / name).string(); }
  std::string UserFile(const char* name) const { return (sandbox.UserDataFolder() / name).string(); }

  // bytes as the file, then what the reader makes of it.
  std::function<bool(const std::string&)> InFile(std::string path, std::function<bool()> read) const {
    return [this, path, read](const std::string& bytes) {
      sandbox.MakeFolder(fs::path(path).parent_path());
      corvane_test::WriteFile(path, bytes);
      return read();
    };
  }

  std::vector<Reader> Readers() const {
    const std::string summary = DataFile("summarydata.xml");
    const auto priceFiles = [this] { sandbox.InstallDefaultPriceFiles(); };
    return {
        {"the viewer's summary reader", SummaryFormat::kSummaryFileMaxBytes, kSummaryHead, kSummaryTail,
         InFile(summary, [] {
           CSummaryData data;
           data.Load();
           return data.IsLoaded() == 1 && data.GetYearCount() == 1;
         })},
        {"the collector's summary load", SummaryFormat::kSummaryFileMaxBytes, kSummaryHead, kSummaryTail,
         InFile(summary, [summary] {
           TiXmlDocument document;
           std::string error;
           return CSummaryFileStore(summary).Load(document, error) == XmlLoadResult::kLoaded;
         })},
        {"the tray's install date", SummaryFormat::kSummaryFileMaxBytes, kSummaryHead, kSummaryTail,
         InFile(summary, [] {
           platform::DateTime date;
           return CTaskWindow(Resident::GetTrayResources()).GetInstallDate(date) == 1 &&
                  date == platform::DateTime(2025, 1, 1);
         })},
        {"the viewer's line selection", Ui::kLineSelectFileMaxBytes, kLineSelectHead, kLineSelectTail,
         InFile(DataFile("lineselect.xml"), [] {
           CPriceLogic prices;
           return prices.LoadLineSelect() == 1 && prices.GetSelectedLineName() == L"AB";
         })},
        {"the viewer's price table", Ui::kLinePriceFileMaxBytes, kLinePriceHead, kLinePriceTail,
         InFile(DataFile("lineprice.xml"), [] {
           CPriceLogic prices;
           return prices.LoadLinePrice() == 1 && prices.GetLines().size() == 1;
         })},
        {"the reckoner's check of lineselect.xml", Ui::kLineSelectFileMaxBytes, kLineSelectHead, kLineSelectTail,
         [this, priceFiles](const std::string& bytes) {
           priceFiles();
           corvane_test::WriteFile(DataFile("lineselect.xml"), bytes);
           return CPriceFiles::Check() == PriceFileState::Ready;
         }},
        {"the reckoner's check of lineprice.xml", Ui::kLinePriceFileMaxBytes, kLinePriceHead, kLinePriceTail,
         [this, priceFiles](const std::string& bytes) {
           priceFiles();
           corvane_test::WriteFile(DataFile("lineprice.xml"), bytes);
           return CPriceFiles::Check() == PriceFileState::Ready;
         }},
        // A file it cannot read it writes anew, so the version it held is gone.
        {"the reckoner's choice of a line", Ui::kLineSelectFileMaxBytes, kLineSelectHead, kLineSelectTail,
         InFile(DataFile("lineselect.xml"), [this] {
           if (!CPriceFiles::WriteSelectedName(L"CD")) return false;
           const std::unique_ptr<TiXmlDocument> written = Built(corvane_test::ReadFile(DataFile("lineselect.xml")));
           const TiXmlElement* version = written->RootElement()->FirstChildElement("version");
           return version != nullptr && std::string(version->GetText()) == "7";
         })},
        {"the tray's sysinfo.xml", Resident::kSysInfoFileMaxBytes, "<system_info>",
         "<version>1.2.3</version></system_info>", InFile(DataFile("sysinfo.xml"), [this] {
           CVersionNumber version;
           return CSysInfoFile(platform::Utf8ToWide(DataFile("sysinfo.xml"))).GetVersion(version) == 1;
         })},
        {"the tray's userinfo.xml", Resident::kUserInfoFileMaxBytes, "<user_info>",
         "<notification><date>202501011200</date><count>1</count></notification></user_info>",
         InFile(UserFile("userinfo.xml"), [this] {
           platform::DateTime date;
           int count = 0;
           int show = 0;
           return CUserInfoFile(platform::Utf8ToWide(UserFile("userinfo.xml"))).GetNotificationDate(date, count, show) == 1;
         })},
        {"the tray's version check", Resident::kVersionFileMaxBytes, "<version_info>",
         "<version>1.2.3</version></version_info>",
         [](const std::string& bytes) { return CVersionFile().ParseVersionXml(platform::Utf8ToWide(bytes)) == 1; }},
    };
  }
};

TEST_F(XmlLimits, EachReaderTakesAFileAtEachLimitAndNoneAStepPast) {
  for (const Reader& reader : Readers()) {
    for (const Limit& limit : kLimits) {
      for (const bool past : {false, true}) {
        SCOPED_TRACE(std::string(reader.name) + ", " + limit.name + (past ? ", one step past" : ", at the limit"));
        const std::string bytes = limit.document(reader, past);
        ASSERT_EQ(limit.measure(bytes), limit.limit(reader, bytes) + (past ? 1 : 0)) << "the file is not built right";
        EXPECT_EQ(reader.takes(bytes), !past);
      }
    }
  }
}

// The payloads that cost the parser the most for their size (tests/costly_xml.py), at the
// cap of each reader's file (larger ones the cap refuses unread;
// bench/xml_payloads.sh times the programs on them at 64 MiB).
TEST_F(XmlLimits, TheCostliestPayloadsAreRefused) {
  const auto make = [this](std::size_t size) {
    const fs::path folder = sandbox.Root() / ("payloads-" + std::to_string(size));
    std::optional<platform::ChildProcess> script =
        platform::ChildProcess::Start(COSTLY_XML_SCRIPT, {folder.string(), std::to_string(size)});
    EXPECT_TRUE(script && script->Wait() && script->ExitCode() == 0);
    return folder;
  };
  for (const Reader& reader : Readers()) {
    const fs::path folder = make(reader.cap);
    for (const char* payload : {"attributes.xml", "siblings.xml", "unknowns.xml"}) {
      SCOPED_TRACE(std::string(reader.name) + ", " + payload);
      const std::string bytes = corvane_test::ReadFile(folder / payload);
      ASSERT_GT(bytes.size(), reader.cap / 2);
      EXPECT_FALSE(reader.takes(bytes));
    }
    fs::remove_all(folder);
  }
}

// The largest files the programs write or ship, far below the caps: a year of the
// collector's own writes (every day of the current month and the twelve before it, the
// 13 months with the most days, each size at its largest) and a price table of 100 lines
// of 10 zones.
TEST_F(XmlLimits, TheLargestLegitimateFilesAreRead) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (int month = 0; month < 13; ++month) {
    const int year = 2023 + (month + 6) / 12;
    const int monthOfYear = (month + 6) % 12 + 1;  // July 2023 to July 2024, with 29 February
    for (int day = 1; platform::DateTime(year, monthOfYear, day).IsValid(); ++day) {
      sandbox.PinClock(year, monthOfYear, day, 23, 59);
      ASSERT_TRUE(CSummaryFile().WriteInterval(kMax, kMax, kMax));
    }
  }
  const std::string summary = corvane_test::ReadFile(sandbox.DataFolder() / "summarydata.xml");
  EXPECT_LE(summary.size() * 16, SummaryFormat::kSummaryFileMaxBytes) << summary.size();
  CSummaryData data;
  data.Load();
  EXPECT_EQ(data.IsLoaded(), 1);
  EXPECT_EQ(data.GetYearCount(), 2u);
  TiXmlDocument document;
  std::string error;
  EXPECT_EQ(CSummaryFileStore((sandbox.DataFolder() / "summarydata.xml").string()).Load(document, error),
            XmlLoadResult::kLoaded);

  std::string table = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<lineprice>\n    <version>1</version>\n"
                      "    <price_logic>\n";
  for (int line = 0; line < 100; ++line) {
    table += "        <lineselect name=\"ソラネ" + std::to_string(line) + "　\">\n"
             "            <description1>月300MBまで2,480円、以降10MBごとに250円加算されます（上限32,480円）。</description1>\n"
             "            <description2>※推定月額料金は、当月のご利用実績から月末までのご利用量を見込んで計算しています。</description2>\n"
             "            <line_id>sorane-" + std::to_string(line) + "</line_id>\n            <zonecnt>9</zonecnt>\n";
    for (int zone = 0; zone < 10; ++zone) {
      table += "            <zone index=\"" + std::to_string(zone) + "\">\n"
               "                <trafficunit>10</trafficunit>\n"
               "                <trafficmin>" + std::to_string(zone * 1000) + "</trafficmin>\n"
               "                <trafficmax>" + std::to_string(zone == 9 ? 0 : zone * 1000 + 1000) + "</trafficmax>\n"
               "                <slope>25</slope>\n                <constprice>32480</constprice>\n            </zone>\n";
    }
    table += "        </lineselect>\n";
  }
  table += "    </price_logic>\n</lineprice>\n";
  EXPECT_LE(table.size() * 8, Ui::kLinePriceFileMaxBytes) << table.size();
  sandbox.WriteData("lineprice.xml", table);
  CPriceLogic prices;
  EXPECT_EQ(prices.LoadLinePrice(), 1);
  EXPECT_EQ(prices.GetLines().size(), 100u);
}

}  // namespace
}  // namespace xml_limits_test
