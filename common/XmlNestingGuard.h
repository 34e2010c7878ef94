#pragma once
// What TinyXML will build from a text, found before the library sees it: how deep its
// elements nest (its parser and its destructor recurse once per level, so a text nested
// deeply enough ends the program), how many nodes it allocates and how many bytes its
// search for duplicate attributes compares (either can make a small file cost gigabytes
// or minutes). A guard that reads markup by rules of its own can be put out
// of step with the parser (a '>' in a quoted declaration value, an entity that swallows
// a '<'), and then it counts a shallower tree than the parser builds. This one follows
// the parser's own steps instead: the same white space and letter tests (from the C
// library, as the parser calls them), the same ends of comments, CDATA sections, unknown
// tags and declarations, the same attribute and entity rules, the same end tags, and the
// same points at which the parser gives up. fuzz/XmlNestingGuardFuzzer.cpp holds it to
// the document the library then builds: its depth, its nodes, its attributes.
#include <cstddef>
#include <optional>
#include <string>

namespace Velunor::Quillon::Common {

// What a text may cost the parser, in proportion to its size, so that no text of a size
// we read costs more time or memory than its size justifies.
//
// Every node the library allocates (an element with its attribute list, the largest,
// takes about 230 bytes; an attribute, a text, a comment or an unknown tag about 110 to
// 200) is bounded to one per 8 bytes of text on average, plus 1024 for any text: the
// document then holds at most about 30 times the text's size (and, unbounded, it held
// 56 times: "<a/>" is 4 bytes). Our files have at least 12 bytes of text per node, even
// written without any white space (a summary unit, a price zone).
inline constexpr std::size_t kXmlNodesForAnyText = 1024;
inline constexpr std::size_t kXmlTextBytesPerNode = 8;
// The parser looks for a duplicate attribute by comparing the new name with every one
// before it in the element, whole names: each comparison counts 1 and the bytes of the
// shorter name. At most 16 such bytes per byte of text, plus 64 KiB for any text: an
// element may have about 30 long attributes, or 180 short ones. Ours have one or none.
inline constexpr std::size_t kXmlComparedBytesForAnyText = std::size_t{64} * 1024;
inline constexpr std::size_t kXmlComparedBytesPerTextByte = 16;

std::size_t MaxXmlNodes(std::size_t textBytes);
std::size_t MaxXmlComparedBytes(std::size_t textBytes);

// What the parser builds and does for a text, as far as the scan follows it.
struct XmlParseCost {
  std::size_t depth = 0;  // the deepest element nesting, counted up to the limit + 1
  // Every node the parser allocates on the way, kept or not: elements, texts, comments,
  // CDATA sections, unknown tags, declarations and attributes.
  std::size_t nodes = 0;
  std::size_t comparedBytes = 0;  // of the duplicate-attribute search, counted as above
};

// The cost of text to the parser. Nothing when the text holds what the scan does not
// follow (a byte-order mark or the sequence of U+FFFE or U+FFFF anywhere but a mark at
// the start: the parser skips them as white space or not, by an encoding it settles on
// the way), or when it would cost more nodes or compared bytes than its size allows (the
// scan stops there). The depth is counted up to depthLimit + 1, where the scan stops.
//
// text is what the parser is given (PrepareXmlText): nothing after a NUL, and no UTF-8
// lead byte without its continuation bytes, so a step over a whole sequence lands
// where steps over its single bytes do.
std::optional<XmlParseCost> MeasureXmlParse(const std::string& text, std::size_t depthLimit);

}  // namespace Velunor::Quillon::Common
