// The guard in front of the library, against the library itself: whatever the bytes,
// either the guard refuses them and nothing is parsed, or the library builds a document
// exactly as deep as the guard said and never deeper than the loaders' limit, with no
// more nodes and no more compared attribute names than the guard counted. Whatever the
// guard counts, the parse's work (nodes and compared name bytes) and the memory it holds
// at any moment stay within fixed multiples of the input's size.
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "common/XmlFile.h"
#include "common/XmlNestingGuard.h"
#include "tests/common/AllocationCeiling.h"
#include "tests/common/BuiltDocument.h"

namespace {

using namespace Velunor::Quillon::Common;

// The most the guarded parse may do and hold for an input, whatever the guard's own
// bounds say: the nodes it builds and the attribute name bytes it compares (at the
// guard's bounds one node per 8 bytes and 16 bytes per byte), and about 30 bytes of
// document per byte of input at the node bound, with the text's own copies and the
// guard's bookkeeping.
constexpr std::size_t kWorkPerInputByte = 20;
constexpr std::size_t kWorkForAnyInput = 128 * 1024;
constexpr std::size_t kHeldPerInputByte = 48;
constexpr std::size_t kHeldForAnyInput = 1024 * 1024;

// A document too deep is left alone: freeing it recurses as deep as it nests.
[[noreturn]] void Fail(const char* what, std::size_t guard, std::size_t built) {
  std::fprintf(stderr, "%s (guard: %zu, built: %zu)\n", what, guard, built);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = PrepareXmlText(bytes);
  const std::optional<XmlParseCost> measured = MeasureXmlParse(text, kMaxXmlDepth);
  auto* document = new TiXmlDocument;
  std::size_t held = 0;
  {
    corvane_test::AllocationCeiling watch(std::numeric_limits<std::size_t>::max());
    // No cap of a file's kind: the guard alone decides.
    ParseXmlBytes(*document, bytes, bytes.size());
    held = watch.Peak();
  }
  const std::size_t built = corvane_test::DeepestElement(*document);
  if (built > kMaxXmlDepth) Fail("the library built a document deeper than the limit", 0, built);
  if (!measured || measured->depth > kMaxXmlDepth) {
    if (document->FirstChild() != nullptr) Fail("a refused text was parsed", 0, built);
    delete document;
    return 0;
  }
  if (built != measured->depth) Fail("the guard and the library disagree on the depth", measured->depth, built);
  const std::size_t nodes = corvane_test::CountNodes(*document);
  if (nodes > measured->nodes) Fail("the library built more nodes than the guard counted", measured->nodes, nodes);
  const std::size_t compared = corvane_test::ComparedAttributeBytes(*document);
  if (compared > measured->comparedBytes) {
    Fail("the library compared more attribute names than the guard counted", measured->comparedBytes, compared);
  }
  const std::size_t work = kWorkPerInputByte * size + kWorkForAnyInput;
  if (nodes + compared > work) Fail("the parse did more work than the input's size allows", work, nodes + compared);
  const std::size_t memory = kHeldPerInputByte * size + kHeldForAnyInput;
  if (held > memory) Fail("the parse held more memory than the input's size allows", memory, held);
  delete document;
  return 0;
}
