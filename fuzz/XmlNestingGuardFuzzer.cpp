// The guard in front of the library, against the library itself: whatever the bytes,
// either the guard refuses them and nothing is parsed, or the library builds a document
// exactly as deep as the guard said and never deeper than the loaders' limit, with no
// more nodes and no more compared attribute names than the guard counted, and so within
// the bounds of the text's size; and the memory the parse holds at any moment stays
// within a fixed multiple of the input's size.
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

// The most the guarded parse may hold for a text: about 30 bytes of document per byte
// of text at the node bound, the text's own copies, and the guard's own bookkeeping.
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
  if (nodes > MaxXmlNodes(text.size())) Fail("more nodes than the text's size allows", MaxXmlNodes(text.size()), nodes);
  const std::size_t compared = corvane_test::ComparedAttributeBytes(*document);
  if (compared > measured->comparedBytes) {
    Fail("the library compared more attribute names than the guard counted", measured->comparedBytes, compared);
  }
  if (compared > MaxXmlComparedBytes(text.size())) {
    Fail("more attribute names compared than the text's size allows", MaxXmlComparedBytes(text.size()), compared);
  }
  const std::size_t allowed = kHeldPerInputByte * size + kHeldForAnyInput;
  if (held > allowed) Fail("the parse held more memory than the input's size allows", allowed, held);
  delete document;
  return 0;
}
