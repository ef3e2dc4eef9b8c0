/*
 * Checks IP address and CIDR text the way Go's netip.ParseAddr and net.ParseCIDR do, reporting
 * only whether an address is IPv4 or IPv6 and whether it has a zone, never its value. ParseIPText
 * picks the form from the first '.', ':' or '%' and passes the text to ipv4Fields or parseIPv6.
 * ValidCIDR splits at '/' and checks the prefix length against the address size.
 * CheckSourceNetwork trims white space the way Go does, runs ValidCIDR and, on failure, builds a
 * hint on how to write the entry.
 */
#include "nsc/ip_text.h"

#include <cstdint>

#include <utf8proc.h>

#include "base/quote.h"
#include "nsc/claims.h"

namespace corvane::nsc {
namespace {

// Every failure reads like Go's error text and is prefixed with the quoted input.
Error bad(std::string_view text, const std::string& why) {
  return Error("ParseAddr(" + base::Quote(std::string(text)) + "): " + why);
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// The -1 for a non-hex character is what ends a group in parseIPv6.
int hexValue(char c) {
  if (digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// netip's parseIPv4Fields: four decimal fields of at most 255, no leading zero.
std::optional<std::string> ipv4Fields(std::string_view s) {
  // val is the current field's number, pos counts the dots seen so far, and digits counts the
  // digits of the current field.
  int val = 0, pos = 0, digits = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (digit(s[i])) {
      if (digits == 1 && val == 0) return "IPv4 field has octet with leading zero";
      val = val * 10 + (s[i] - '0');
      ++digits;
      if (val > 255) return "IPv4 field has value >255";
    } else if (s[i] == '.') {
      // A dot at the start, at the end or right after another dot leaves a field with no digits.
      if (i == 0 || i == s.size() - 1 || s[i - 1] == '.') {
        return "IPv4 field must have at least one digit";
      }
      if (pos == 3) return "IPv4 address too long";
      ++pos;
      val = 0;
      digits = 0;
    } else {
      return "unexpected character";
    }
  }
  // Fewer than three dots leave fields missing: "1.2.3" has only two.
  if (pos < 3) return "IPv4 address too short";
  return std::nullopt;
}

// netip's parseIPv6, step for step: groups of 1 to 4 hex digits, one "::",
// an IPv4 tail in the last 32 bits, an optional non-empty zone.
Expected<IPText> parseIPv6(std::string_view in) {
  std::string_view s = in;
  IPText out{.bits = 128, .zoned = false};
  // The zone is cut off here; its text is only required to be non-empty.
  if (const size_t pct = s.find('%'); pct != std::string_view::npos) {
    if (pct + 1 == s.size()) return std::unexpected(bad(in, "zone must be a non-empty string"));
    out.zoned = true;
    s = s.substr(0, pct);
  }
  // ellipsis holds the byte count at which "::" stood, or -1 when there is none.
  int ellipsis = -1;
  if (s.size() >= 2 && s[0] == ':' && s[1] == ':') {
    ellipsis = 0;
    s.remove_prefix(2);
    // "::" alone is the all-zero address.
    if (s.empty()) return out;
  }
  // i counts the bytes of the 16-byte address filled so far: each hex group adds 2, and an IPv4
  // tail adds 4.
  int i = 0;
  while (i < 16) {
    size_t off = 0;
    uint32_t acc = 0;
    for (; off < s.size(); ++off) {
      const int v = hexValue(s[off]);
      if (v < 0) break;
      acc = (acc << 4) + static_cast<uint32_t>(v);
      // The check comes after the digit is taken, so it fires on the fifth digit of a group.
      if (off > 3) return std::unexpected(bad(in, "each group must have 4 or less digits"));
    }
    if (off == 0) {
      return std::unexpected(bad(in, "each colon-separated field must have at least one digit"));
    }
    if (off < s.size() && s[off] == '.') {
      if (ellipsis < 0 && i != 12) {
        return std::unexpected(
            bad(in, "embedded IPv4 address must replace the final 2 fields of the address"));
      }
      if (i + 4 > 16) {
        return std::unexpected(
            bad(in, "too many hex fields to fit an embedded IPv4 at the end of the address"));
      }
      if (auto why = ipv4Fields(s)) return std::unexpected(bad(in, *why));
      s = {};
      i += 4;
      break;
    }
    i += 2;
    s.remove_prefix(off);
    if (s.empty()) break;
    if (s[0] != ':') return std::unexpected(bad(in, "unexpected character, want colon"));
    if (s.size() == 1) {
      return std::unexpected(bad(in, "colon must be followed by more characters"));
    }
    s.remove_prefix(1);
    // A second colon marks "::" at the current byte count. A second "::" later in the text is
    // refused.
    if (s[0] == ':') {
      if (ellipsis >= 0) return std::unexpected(bad(in, "multiple :: in address"));
      ellipsis = i;
      s.remove_prefix(1);
      if (s.empty()) break;
    }
  }
  if (!s.empty()) return std::unexpected(bad(in, "trailing garbage after address"));
  // Without "::", all eight groups are needed: "1:2:3" stops at i=6.
  if (i < 16 && ellipsis < 0) return std::unexpected(bad(in, "address string too short"));
  // A "::" beside eight full groups, as in "1:2:3:4::5:6:7:8", would stand for no zero fields at
  // all.
  if (i == 16 && ellipsis >= 0) {
    return std::unexpected(bad(in, "the :: must expand to at least one field of zeros"));
  }
  return out;
}

// Go's unicode.IsSpace, which strings.TrimSpace trims.
bool goSpace(utf8proc_int32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Go's strings.TrimSpace; bytes that are not UTF-8 are not space.
std::string goTrimSpace(const std::string& text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  // first stays at the text's size until a non-space rune is found; last ends just after the
  // latest non-space rune.
  size_t first = text.size(), last = 0;
  for (size_t i = 0; i < text.size();) {
    utf8proc_int32_t c = 0;
    utf8proc_ssize_t n =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    // A byte that is not valid UTF-8 is stepped over alone with c=-1, which is not a space, so it
    // is kept.
    if (n <= 0) n = 1, c = -1;
    if (!goSpace(c)) {
      if (first == text.size()) first = i;
      last = i + static_cast<size_t>(n);
    }
    i += static_cast<size_t>(n);
  }
  // Empty or all-space text gives an empty string.
  return first == text.size() ? std::string() : text.substr(first, last - first);
}

}  // namespace

Expected<IPText> ParseIPText(std::string_view text) {
  for (const char c : text) {
    if (c == '.') {
      if (auto why = ipv4Fields(text)) return std::unexpected(bad(text, *why));
      // The default IPText is 32 bits with no zone.
      return IPText{};
    }
    if (c == ':') return parseIPv6(text);
    if (c == '%') return std::unexpected(bad(text, "missing IPv6 address"));
  }
  // Text with no dot, colon or percent sign, such as "localhost" or "", fails here.
  return std::unexpected(bad(text, "unable to parse IP"));
}

bool ValidCIDR(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  const auto addr = ParseIPText(text.substr(0, slash));
  // A zoned IPv6 address is never part of a valid CIDR.
  if (!addr || addr->zoned) return false;
  // net's dtoi: decimal digits, giving up at 0xFFFFFF.
  const std::string_view mask = text.substr(slash + 1);
  int n = 0;
  size_t i = 0;
  for (; i < mask.size() && digit(mask[i]); ++i) {
    n = n * 10 + (mask[i] - '0');
    if (n >= 0xFFFFFF) return false;
  }
  return i > 0 && i == mask.size() && n <= addr->bits;
}

std::optional<std::string> CheckSourceNetwork(const std::string& entry) {
  const std::string cidr = goTrimSpace(entry);
  if (ValidCIDR(cidr)) return std::nullopt;
  const std::string what = "source network " + base::Quote(cidr) + ": ";
  if (auto addr = ParseIPText(cidr); addr && !addr->zoned) {
    return what + "write one address with its prefix length, " + cidr + "/" +
           std::to_string(addr->bits);
  }
  const size_t slash = cidr.find('/');
  if (slash != std::string::npos) {
    // The address before the slash parses, so only the prefix length is wrong.
    if (auto addr = ParseIPText(cidr.substr(0, slash)); addr && !addr->zoned) {
      return what + "the prefix length is 0 to " + std::to_string(addr->bits) +
             (addr->bits == 32 ? " for IPv4, as in 10.0.0.0/8" : " for IPv6, as in fe80::/10");
    }
  }
  return what + "not a CIDR such as 10.0.0.0/8 or 127.0.0.1/32";
}

std::optional<std::string> CheckSourceNetworks(const std::string& text) {
  // Checking stops at the first bad entry; later entries are not looked at.
  for (const std::string& entry : SplitList(text)) {
    if (auto bad = CheckSourceNetwork(entry)) return bad;
  }
  return std::nullopt;
}

}  // namespace corvane::nsc
