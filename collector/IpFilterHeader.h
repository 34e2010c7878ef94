#pragma once
// The addresses whose traffic is not counted, read once from the exclusion file.
// Each capture worker holds its own copy.
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace Velunor::Quillon {

class IpFilterHeader {
 public:
  using IPv6Address = std::array<std::uint8_t, 16>;

  IpFilterHeader();
  IpFilterHeader(const IpFilterHeader& other);
  IpFilterHeader& operator=(const IpFilterHeader& other);
  ~IpFilterHeader();

  // Adds every address of the file, one per line; a file that cannot be opened adds
  // nothing.
  void LoadFile(std::wstring path);
  // Trims one line and adds it when it is an IPv4 or IPv6 address.
  void AddAddress(std::wstring line);

  // Removes leading spaces, ideographic spaces and tabs, and trailing ones plus line
  // feeds. A text made only of those stays as it is.
  static void Trim(std::wstring& text);
  // 1 when text is an IPv6 address in hexadecimal groups (with at most one "::"),
  // written into address; 0 otherwise.
  static int ParseIPv6(std::wstring text, IPv6Address& address);

  void AddIPv4(std::uint32_t address);
  void AddIPv6(const IPv6Address& address);

  // address in network byte order. Defined here, so the per-frame path inlines them.
  int IsExcludedIPv4(std::uint32_t address) const { return m_ipv4Set.count(address) != 0 ? 1 : 0; }
  int IsExcludedIPv6(const IPv6Address& address) const {
    const auto range = m_ipv6Map.equal_range(InterfacePart(address));
    for (auto entry = range.first; entry != range.second; ++entry) {
      if (entry->second == address) return 1;
    }
    return 0;
  }

 private:
  // The last eight bytes, the key of m_ipv6Map.
  static std::uint64_t InterfacePart(const IPv6Address& address) {
    std::uint64_t key = 0;
    std::memcpy(&key, address.data() + 8, sizeof key);
    return key;
  }

  std::set<std::uint32_t> m_ipv4Set;
  // Keyed by the last eight bytes, each entry the whole address. Addresses that share
  // their last eight bytes are different addresses, each listed address is excluded:
  // one key may hold several entries, an address is held once.
  std::multimap<std::uint64_t, IPv6Address> m_ipv6Map;
};

}  // namespace Velunor::Quillon
