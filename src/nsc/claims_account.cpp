// Keys and the account claims that the tables list: revocations, mappings,
// signing keys and JetStream tiers.
#include <algorithm>
#include <charconv>

#include "nsc/claims.h"

namespace corvane::nsc {
namespace {

// Byte offsets of the first byte of every UTF-8 character of s.
std::vector<size_t> characterStarts(const std::string& s) {
  // A byte whose top two bits are 10 continues a character; every other byte starts one. For "é",
  // the bytes C3 A9 give only offset 0.
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) starts.push_back(i);
  }
  return starts;
}

// A tier name read as Go's Atoi reads it: an optional sign and decimal digits.
std::optional<int> tierNumber(std::string_view name) {
  // from_chars refuses '+', so a single plus is stripped by hand. "R3" gives 3, "+5" gives 5, "-2"
  // gives -2, while "++5", "+-5" and "3x" give none.
  if (name.starts_with('R')) name.remove_prefix(1);
  const bool plus = name.starts_with('+');
  if (plus) name.remove_prefix(1);
  if (name.empty() || name.starts_with('+') || (plus && name.starts_with('-'))) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  if (ec != std::errc{} || end != name.data() + name.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string ShortKey(const std::string& key) {
  const auto starts = characterStarts(key);
  // Length is counted in characters, so a multibyte character is never cut. A 56-character key
  // keeps its first 8 and last 4 characters around the ellipsis.
  if (starts.size() <= 14) return key;
  return key.substr(0, starts[8]) + "…" + key.substr(starts[starts.size() - 4]);
}

std::vector<Revocation> Revocations(const std::map<std::string, int64_t>& revocations) {
  std::vector<Revocation> out;
  for (const auto& [key, at] : revocations) out.push_back({key, at});
  return out;
}

std::optional<Revocation> RevokedBy(const std::map<std::string, int64_t>& revocations,
                                    const std::string& key, int64_t issuedAt) {
  // The server's rule: an entry covers every JWT issued at or before its time.
  for (const std::string& k : {key, std::string("*")}) {
    const auto it = revocations.find(k);
    if (it != revocations.end() && it->second >= issuedAt) return Revocation{k, it->second};
  }
  return std::nullopt;
}

std::vector<MappingEntry> MappingList(
    const std::map<std::string, std::vector<jwt::WeightedMapping>>& mappings) {
  std::vector<MappingEntry> out;
  for (const auto& [from, targets] : mappings) {
    // Only this source's targets, from first onward, are sorted by destination. Sources stay in
    // map order, and stable_sort keeps equal destinations in their given order.
    const size_t first = out.size();
    for (const auto& t : targets) {
      // A weight of 0 is listed as 100.
      out.push_back({from, t.Subject, t.Weight == 0 ? uint8_t{100} : t.Weight, t.Cluster});
    }
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const MappingEntry& a, const MappingEntry& b) { return a.To < b.To; });
  }
  return out;
}

std::vector<std::string> SigningKeyList(
    const std::map<std::string, std::optional<jwt::UserScope>>& keys) {
  std::vector<std::string> out;
  for (const auto& entry : keys) out.push_back(entry.first);
  return out;
}

std::optional<jwt::UserScope> Scoped(
    const std::map<std::string, std::optional<jwt::UserScope>>& keys, const std::string& key) {
  const auto it = keys.find(key);
  // A missing key and a key without a scope both give nullopt.
  return it == keys.end() ? std::nullopt : it->second;
}

std::vector<int> TierNumbers(const jwt::AccountClaims* claims) {
  std::vector<int> numbers;
  if (claims == nullptr) return numbers;
  for (const auto& entry : claims->Limits.JetStreamTiered) {
    // Tier names that do not read as numbers are skipped.
    if (const auto n = tierNumber(entry.first)) numbers.push_back(*n);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

bool JSEnabled(const jwt::AccountClaims& claims) {
  const auto& limits = claims.Limits;
  // When any tier exists, the untiered limits are ignored. A nonzero value, negative included,
  // counts as enabled.
  if (!limits.JetStreamTiered.empty()) {
    return std::any_of(limits.JetStreamTiered.begin(), limits.JetStreamTiered.end(),
                       [](const auto& tier) {
                         return tier.second.MemoryStorage != 0 || tier.second.DiskStorage != 0;
                       });
  }
  return limits.JetStream.MemoryStorage != 0 || limits.JetStream.DiskStorage != 0;
}

}  // namespace corvane::nsc
