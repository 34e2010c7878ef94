// The guards in front of TinyXML: nesting depth and UTF-8 sequences cut short.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/XmlFile.h"
#include "common/XmlNestingGuard.h"
#include "tests/common/BuiltDocument.h"

namespace Velunor::Quillon::Common {
namespace {

// Concatenates `times` copies of `piece`, for example 3 copies of "<a>" give "<a><a><a>". Zero or
// a negative count gives an empty string.
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Builds `count` distinct attributes with empty values: 2 gives " a0='' a1=''". Names grow from
// two bytes to more digits as `count` rises, so large counts also raise the total length of
// compared names.
std::string Attributes(int count) {
  std::string attributes;
  for (int i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "=''";
  return attributes;
}

// The document the library itself builds from a prepared text, without the guard.
std::unique_ptr<TiXmlDocument> Built(const std::string& text) {
  // The parse result and any error are ignored; callers only inspect the tree the library left
  // behind.
  auto document = std::make_unique<TiXmlDocument>();
  std::string padded = text;
  // Sixteen extra NUL bytes follow the text, so a parser that looks several bytes past the end
  // still reads NULs inside the buffer. `padded` must outlive `Parse`, because only its `c_str()`
  // pointer is passed.
  padded.append(16, '\0');
  document->Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return document;
}

// Depth of the deepest element in the tree the library itself builds, with no guard in front.
std::size_t BuiltDepth(const std::string& text) { return corvane_test::DeepestElement(*Built(text)); }

std::string ReadFile(const std::filesystem::path& path) {
  // Opened in binary mode so that byte-order marks and line ends reach the tests unchanged.
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  return bytes.str();
}

// The size cap the loads here are given: far above the texts they read.
constexpr std::size_t kCap = 64u * 1024u;

// Every file in this folder is expected to be refused; the tree-wide test below skips it.
const std::filesystem::path kHostileFolder = std::filesystem::path(SOURCE_FOLDER) / "tests/common/fixtures/hostile_xml";

TEST(XmlFile, NestingDepth) {
  struct Case {
    const char* name;
    std::string text;
    bool deeper;
  };
  // A local alias for `Repeat`, which keeps the case table short.
  const auto repeat = Repeat;
  const Case cases[] = {
      {"at the limit", repeat("<a>", 4), false},
      {"one more", repeat("<a>", 5), true},
      {"closed elements do not add up", repeat("<a></a>", 50), false},
      {"empty elements do not nest", repeat("<a/>", 50), false},
      {"quoted '>' and '/' stay inside the tag", repeat("<a b=\"/>\" c='>'>", 5), true},
      {"comments, CDATA and declarations do not nest",
       "<?xml version=\"1.0\"?>" + repeat("<!-- <a> --><![CDATA[<a>]]><!DOCTYPE a>", 10), false},
      {"an unfinished tag counts", repeat("<a>", 4) + "<a", true},
  };
  for (const Case& c : cases) {
    // With a limit of 4, four unclosed "<a>" pass and five fail. An unfinished fifth "<a" still
    // counts as a level.
    EXPECT_EQ(PassesXmlGuard(c.text, 4), !c.deeper) << c.name;
  }
}

// Each row is markup that a guard reading by rules of its own gets wrong; the depth is
// what the library builds (checked against the library on every row).
TEST(XmlNestingGuard, MeasuresWhatTheLibraryBuilds) {
  struct Case {
    const char* name;
    std::string text;
    // An empty optional means `MeasureXmlParse` must refuse the text.
    std::optional<std::size_t> depth;  // nothing: refused
  };
  const Case cases[] = {
      {"a quoted '>' in a declaration, then a comment opener", "<?xml version=\"><!--\" ?>" + Repeat("<a>", 5), 5},
      {"the same before a CDATA opener", "<?xml encoding='><![CDATA['?>" + Repeat("<a>", 5), 5},
      {"a declaration in upper case", "<?XML version=\"><!--\" ?>" + Repeat("<a>", 5), 5},
      {"a declaration inside the root", "<r><?xml version=\"><!--\" ?>" + Repeat("<a>", 5), 6},
      {"a declaration's other words are read over to white space", "<?xml a\"b version='x>'?><a><a>", 2},
      {"character references that swallow end tags", "<r>" + Repeat("<a>&#</a>#1;", 5), 6},
      {"a character reference that swallows a quote", "<r>" + Repeat("<a b=\"&#x\"x1;\">", 5), 6},
      {"end tags may have white space before '>'", "<a><b></b ></a ><c/>", 2},
      {"an end tag that does not match ends the parse", "<a></b><c><d/></c>", 1},
      {"a second attribute of one name ends the parse", "<a x=\"1\" x=\"2\"><b><c/></b></a>", 1},
      {"an unquoted value with a quote ends the parse", "<a x=1\"><b/></a>", 1},
      {"a comment ends at the first -->", "<a><!-- <b> --><c></c></a>", 2},
      {"a CDATA section hides an end tag", "<a><![CDATA[</a><b>]]><c/></a>", 2},
      {"an unknown tag ends at its first '>'", "<a><!DOCTYPE x [<!ENTITY y \"<b>\">]><c/></a>", 2},
      {"a processing instruction is an unknown tag", "<a><?pi x=\"<b>\"?><c/></a>", 2},
      {"text after the root ends the document", "<a/>text<b><c/></b>", 1},
      {"an unfinished start tag counts", "<a><b", 2},
      {"a byte-order mark at the start", "\xEF\xBB\xBF<a><b/></a>", 2},
      {"a byte-order mark later on", "<a>\xEF\xBB\xBF<b/></a>", std::nullopt},
      {"the bytes of U+FFFF", "<a>\xEF\xBF\xBF<b/></a>", std::nullopt},
      {"more nodes than the text's size allows", Repeat("<a/>", 3000), std::nullopt},
      {"more compared name bytes than its size allows", "<a" + Attributes(2000) + "/>", std::nullopt},
  };
  for (const Case& c : cases) {
    // The limit of 1000 is far above every row's depth (at most 6), so a refusal in this table
    // comes from some check other than depth.
    const std::optional<XmlParseCost> cost = MeasureXmlParse(c.text, 1000);
    EXPECT_EQ(cost.has_value(), c.depth.has_value()) << c.name;
    if (cost && c.depth) {
      EXPECT_EQ(cost->depth, *c.depth) << c.name;
      // Both the guard and the library tree must give the expected depth, so a guard that merely
      // matches the table is not enough.
      EXPECT_EQ(BuiltDepth(c.text), *c.depth) << c.name;
    }
  }
}

// The nodes and the compared attribute names the guard counts, against what the library
// builds: every kind of node, the white space that makes none, and the comparisons of
// names of different and equal lengths (each counts 1 and the shorter name).
TEST(XmlNestingGuard, CountsTheNodesAndComparisonsTheLibraryMakes) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t nodes;
    std::size_t comparedBytes;
  };
  const Case cases[] = {
      {"every kind of node", "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE x><r a=\"1\">t<![CDATA[c]]><e/><?pi?></r>", 9,
       0},
      {"white space between elements is no node", "<r>\n  <a/>\n  <b></b>\n</r>\n", 3, 0},
      {"names of growing length", "<a x='' yy='' zzz=''/>", 4, (1 + 1) + (1 + 1) + (1 + 2)},
      {"names of one length", "<a xxa='' xxb='' xxc=''/>", 4, (1 + 3) + (1 + 3) + (1 + 3)},
      {"each element compares its own", "<r><a x='' y=''/><b x='' y=''/></r>", 7, 2 + 2},
  };
  for (const Case& c : cases) {
    const std::optional<XmlParseCost> cost = MeasureXmlParse(c.text, kMaxXmlDepth);
    // `ASSERT` rather than `EXPECT`, because the lines below dereference `cost`.
    ASSERT_TRUE(cost.has_value()) << c.name;
    EXPECT_EQ(cost->nodes, c.nodes) << c.name;
    EXPECT_EQ(cost->comparedBytes, c.comparedBytes) << c.name;
    const std::unique_ptr<TiXmlDocument> document = Built(c.text);
    EXPECT_EQ(corvane_test::CountNodes(*document), c.nodes) << c.name;
    EXPECT_EQ(corvane_test::ComparedAttributeBytes(*document), c.comparedBytes) << c.name;
  }
}

TEST(XmlNestingGuard, HostileFilesAreRefusedAsDamaged) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kHostileFolder)) {
    ++files;
    TiXmlDocument document;
    std::string error;
    EXPECT_EQ(LoadXmlFile(document, entry.path().string(), kCap, &error), XmlLoadResult::kNoRoot) << entry.path();
    EXPECT_EQ(document.FirstChild(), nullptr) << entry.path();
    // Confirms that each fixture really is deeper than `kMaxXmlDepth` when the library builds it,
    // so the refusal is not caused by some other fault in the file.
    EXPECT_GT(BuiltDepth(PrepareXmlText(ReadFile(entry.path()))), kMaxXmlDepth) << entry.path();
  }
  // Guards against an empty or missing fixture folder, which would make the loop above pass
  // without checking anything.
  EXPECT_GT(files, 0);
}

// Every XML file of the tree (defaults, fixtures, seeds): the guard passes it and agrees
// with the library on its depth.
TEST(XmlNestingGuard, EveryFileOfTheTreeLoads) {
  int files = 0;
  const std::filesystem::path root(SOURCE_FOLDER);
  for (auto entry = std::filesystem::recursive_directory_iterator(root); entry != decltype(entry)(); ++entry) {
    const std::string name = entry->path().filename().string();
    // `rfind(name, 0) == 0` is a prefix test, so any folder whose name starts with "build" is
    // skipped along with ".git" and the hostile fixtures. `disable_recursion_pending` stops the
    // iterator from descending into them.
    if (entry->is_directory() && (name.rfind("build", 0) == 0 || name == ".git" || entry->path() == kHostileFolder)) {
      entry.disable_recursion_pending();
      continue;
    }
    if (!entry->is_regular_file() || entry->path().extension() != ".xml") continue;
    ++files;
    // Each file goes through `PrepareXmlText` first, matching how the other tests here measure and
    // build text.
    const std::string text = PrepareXmlText(ReadFile(entry->path()));
    const std::optional<XmlParseCost> cost = MeasureXmlParse(text, kMaxXmlDepth);
    ASSERT_TRUE(cost.has_value()) << entry->path();
    EXPECT_EQ(cost->depth, BuiltDepth(text)) << entry->path();
    EXPECT_LE(cost->depth, kMaxXmlDepth) << entry->path();
  }
  // More than 30 files are required, so a wrong `SOURCE_FOLDER` that finds only a few files fails
  // the test.
  EXPECT_GT(files, 30);
}

TEST(XmlFile, CutUtf8SequenceBecomesAQuestionMark) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {std::string("<a>x\xC7", 5), "x?"},
      {std::string("<a>x\xE3\x81", 6), "x?\x81"},  // a lone continuation byte is harmless
      {std::string("<a>x\xE3\x81<b/></a>", 12), "x?\x81"},
      {std::string("<a>x\xE3\x81\x82</a>", 10), "x\xE3\x81\x82"},  // whole sequences stay
      {std::string("<a>x\xC7\0\xE3", 7), "x?"},                    // nothing after a NUL counts
  };
  for (const Case& c : cases) {
    TiXmlDocument document;
    // The return value is ignored; the checks below only require that a root with text exists.
    ParseXmlBytes(document, c.bytes, kCap);
    ASSERT_NE(document.RootElement(), nullptr);
    const char* text = document.RootElement()->GetText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), c.text);
  }
}

TEST(XmlFile, ADeclarationThatWouldNotPrintBackIsWrittenAsOurs) {
  struct Case {
    const char* name;
    std::string declaration;
    std::string written;
  };
  // The declaration written when the parsed one cannot be printed back unchanged.
  const std::string ours = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
  const Case cases[] = {
      {"ordinary", "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>",
       "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\" ?>"},
      {"a quote through an entity", "<?xml version=\"1.0\" encoding=\"a&quot;b\"?>", ours},
      {"a quote inside single quotes", "<?xml version='1.0\"' encoding='UTF-8'?>", ours},
      {"markup and a line end", "<?xml version=\"1.0\" encoding=\"x>\n  <y\"?>", ours},
  };
  for (const Case& c : cases) {
    TiXmlDocument document;
    ParseXmlBytes(document, c.declaration + "<root><a>1</a></root>", kCap);
    ASSERT_NE(document.RootElement(), nullptr) << c.name;
    const std::string rendered = RenderXmlDocument(document);
    // Only the first line is compared, which assumes `RenderXmlDocument` ends its lines with
    // "\r\n".
    EXPECT_EQ(rendered.substr(0, rendered.find("\r\n")), c.written) << c.name;
    TiXmlDocument again;
    // Parsing the rendered text again shows that the written declaration does not break the
    // document: the child "a" still reads "1".
    ParseXmlBytes(again, rendered, kCap);
    ASSERT_NE(again.RootElement(), nullptr) << c.name;
    EXPECT_STREQ(again.RootElement()->FirstChildElement("a")->GetText(), "1") << c.name;
  }
}

}  // namespace
}  // namespace Velunor::Quillon::Common
