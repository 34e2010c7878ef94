#pragma once
// What a document the library built holds, walked with a stack of our own (the library's
// own walks recurse, and a document that came out too deep must be reported, not end
// the test): how deep its elements nest, how many nodes it holds, and what the parser's
// search for duplicate attributes compared to build it.
#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace corvane_test {

// Calls visit(node, depth of its element nesting) for every node below document.
inline void VisitNodes(const TiXmlNode& document, const std::function<void(const TiXmlNode&, std::size_t)>& visit) {
  std::vector<std::pair<const TiXmlNode*, std::size_t>> pending{{&document, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
      const std::size_t childDepth = child->ToElement() != nullptr ? depth + 1 : depth;
      visit(*child, childDepth);
      pending.emplace_back(child, childDepth);
    }
  }
}

inline std::size_t DeepestElement(const TiXmlNode& document) {
  std::size_t deepest = 0;
  VisitNodes(document, [&](const TiXmlNode& node, std::size_t depth) {
    if (node.ToElement() != nullptr) deepest = std::max(deepest, depth);
  });
  return deepest;
}

// Every node below document, its attributes too.
inline std::size_t CountNodes(const TiXmlNode& document) {
  std::size_t nodes = 0;
  VisitNodes(document, [&](const TiXmlNode& node, std::size_t) {
    ++nodes;
    if (const TiXmlElement* element = node.ToElement()) {
      for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) ++nodes;
    }
  });
  return nodes;
}

// The parser compares each attribute's name with the names of the element's attributes
// before it: each comparison counts 1 and the length of the shorter name.
inline std::size_t ComparedAttributeBytes(const TiXmlNode& document) {
  std::size_t compared = 0;
  VisitNodes(document, [&](const TiXmlNode& node, std::size_t) {
    const TiXmlElement* element = node.ToElement();
    if (element == nullptr) return;
    std::vector<std::size_t> before;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
      const std::size_t length = std::strlen(a->Name());
      for (const std::size_t other : before) compared += 1 + std::min(length, other);
      before.push_back(length);
    }
  });
  return compared;
}

}  // namespace corvane_test
