#pragma once
// IP addresses and CIDRs read as Go reads them (netip.ParseAddr,
// net.ParseCIDR): nsc stores a user's source networks unchecked, and the
// server and "nsc validate" then refuse any entry ParseCIDR does not take.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace corvane::nsc {

/// An address as netip.ParseAddr reads it.
struct IPText {
  int bits = 32;       // 32 for IPv4, 128 for IPv6 (an IPv4-mapped one included)
  bool zoned = false;  // an IPv6 address with a "%zone"
};

/// Go's netip.ParseAddr of the text: dotted IPv4 without leading zeros, or
/// IPv6 with an optional zone; fails with a short reason otherwise.
Expected<IPText> ParseIPText(std::string_view text);

/// Whether Go's net.ParseCIDR takes the text: an address without a zone,
/// "/" and a decimal prefix length no longer than the address.
bool ValidCIDR(std::string_view text);

/// None for a source network the server takes: ValidCIDR of the entry as
/// nsc stores it (white space trimmed as Go trims it; case does not matter
/// to ParseCIDR); otherwise why not and how to write it.
std::optional<std::string> CheckSourceNetwork(const std::string& entry);

/// CheckSourceNetwork of each entry of a comma-separated list: the first refusal.
std::optional<std::string> CheckSourceNetworks(const std::string& text);

}  // namespace corvane::nsc
