/*
 * Checks operator URLs by re-running the parts of Go's url.Parse that can refuse a text. ParseURL
 * cuts off the fragment and hands the rest to parse, which reads the scheme, drops the query, and
 * passes any "//" authority to parseAuthority and parseHost; every piece goes through unescape in
 * the mode Go uses for it. The Check functions turn a parse error, or a part nsc refuses, into a
 * message that ends with how to write the URL.
 */
#include "nsc/operator_urls.h"

#include <cctype>
#include <string_view>

#include "base/quote.h"
#include "nsc/claims.h"
#include "nsc/flags.h"
#include "nsc/ip_text.h"

namespace corvane::nsc {
namespace {

// Go's url package, the parts url.Parse runs; each returns Go's reason.
enum class Mode { path, host, zone, userPassword, fragment };

bool alnum(unsigned char c) {
  return std::isalnum(c) != 0;
}

bool isHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Expects a byte that isHex accepted: a letter is lower-cased first, so 'F' gives 'f' - 'a' + 10 =
// 15.
int unhex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

// shouldEscape(c, encodeHost), which encodeZone shares for these bytes.
bool hostEscapes(unsigned char c) {
  // True for a byte that Go would escape in a host: any byte that is neither alphanumeric nor
  // listed, such as a space or '%'.
  if (alnum(c)) return false;
  return std::string_view("!$&'()*+,;=:[]<>\"-_.~").find(static_cast<char>(c)) ==
         std::string_view::npos;
}

// unescape: the text with its %XX escapes decoded, or why it cannot be.
Expected<std::string> unescape(std::string_view s, Mode mode) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      // Both hex digits must be present, so "a%4" fails at i = 1 and quotes the short "%4".
      if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) {
        return std::unexpected(
            Error("invalid URL escape " + base::Quote(std::string(s.substr(i, 3)))));
      }
      const std::string escape(s.substr(i, 3));
      // For example "%41" gives 4 << 4 | 1 = 0x41.
      const auto v = static_cast<unsigned char>(unhex(s[i + 1]) << 4 | unhex(s[i + 2]));
      // In a host, an escape whose first digit is below 8 (an ASCII byte) is refused unless it is
      // "%25": "%41" fails, "%C3" passes.
      if (mode == Mode::host && unhex(s[i + 1]) < 8 && escape != "%25") {
        return std::unexpected(Error("invalid URL escape " + base::Quote(escape)));
      }
      // A zone takes "%25", "%20" and escapes of ASCII bytes that a host keeps as they are, such
      // as "%41".
      if (mode == Mode::zone && escape != "%25" && v != ' ' && (v >= 0x80 || hostEscapes(v))) {
        return std::unexpected(Error("invalid URL escape " + base::Quote(escape)));
      }
      out += static_cast<char>(v);
      i += 3;
      continue;
    }
    // Literal ASCII bytes that a host would escape are refused; bytes of 0x80 and above pass
    // unchanged.
    if ((mode == Mode::host || mode == Mode::zone) && c < 0x80 && hostEscapes(c)) {
      return std::unexpected(Error("invalid character " +
                                   base::Quote(std::string(1, static_cast<char>(c))) +
                                   " in host name"));
    }
    out += static_cast<char>(c);
    ++i;
  }
  return out;
}

// validOptionalPort: empty, or ":" and digits.
bool optionalPort(std::string_view port) {
  // A lone ":" counts as a valid port, because the loop finds no digit to reject.
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (char c : port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<Error> parseHost(std::string_view host) {
  const size_t open = host.rfind('[');
  // A '[' that is not the first byte fails, so "a[::1]" is refused.
  if (open != std::string_view::npos && open > 0) return Error("invalid IP-literal");
  if (open == 0) {
    const size_t close = host.rfind(']');
    if (close == std::string_view::npos) return Error("missing ']' in host");
    // In "[::1]:4222" the text after the last ']' is ":4222".
    const std::string_view colonPort = host.substr(close + 1);
    if (!optionalPort(colonPort)) {
      return Error("invalid port " + base::Quote(std::string(colonPort)) + " after host");
    }
    const std::string_view name = host.substr(1, close - 1);
    // The zone starts at the first "%25" and keeps it, so "fe80::1%25eth0" unescapes to
    // "fe80::1%eth0" before ParseIPText reads it.
    const size_t zone = name.find("%25");
    Expected<std::string> address = unescape(name.substr(0, zone), Mode::host);
    if (address && zone != std::string_view::npos) {
      auto zonePart = unescape(name.substr(zone), Mode::zone);
      if (!zonePart) return zonePart.error();
      *address += *zonePart;
    }
    if (!address) return address.error();
    const auto ip = ParseIPText(*address);
    if (!ip) return ip.error().Wrap("invalid host");
    if (ip->bits == 32) return Error("invalid IP-literal");
    return std::nullopt;
  }
  // nsc's Go reads the port from the last colon on (urlstrictcolons=0).
  if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    // "host:42a" fails here with the port ":42a". The port is kept in the text unescaped next,
    // which ':' passes.
    const std::string_view colonPort = host.substr(colon);
    if (!optionalPort(colonPort)) {
      return Error("invalid port " + base::Quote(std::string(colonPort)) + " after host");
    }
  }
  if (auto name = unescape(host, Mode::host); !name) return name.error();
  return std::nullopt;
}

bool validUserinfo(std::string_view s) {
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // Only ASCII letters and digits pass without being listed; any byte from 0x80 up is refused.
    if (alnum(c) && c < 0x80) continue;
    if (std::string_view("-._:~!$&'()*+,;=%@").find(ch) == std::string_view::npos) return false;
  }
  return true;
}

std::optional<Error> parseAuthority(std::string_view authority, URLParts& url) {
  // The host is taken after the last '@' and checked first, so its error wins; any earlier '@'
  // stays in the userinfo.
  const size_t at = authority.rfind('@');
  if (auto bad = parseHost(at == std::string_view::npos ? authority : authority.substr(at + 1))) {
    return bad;
  }
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view userinfo = authority.substr(0, at);
  if (!validUserinfo(userinfo)) return Error("net/url: invalid userinfo");
  // The user ends at the first ':'; everything after it is the password.
  const size_t colon = userinfo.find(':');
  if (auto name = unescape(userinfo.substr(0, colon), Mode::userPassword); !name) {
    return name.error();
  }
  if (colon != std::string_view::npos) {
    if (auto pw = unescape(userinfo.substr(colon + 1), Mode::userPassword); !pw) {
      return pw.error();
    }
  }
  url.User = true;
  return std::nullopt;
}

Expected<URLParts> parse(std::string_view raw) {
  for (const char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    // A control byte or DEL anywhere, even in the fragment part that ParseURL has already cut off,
    // fails the whole URL.
    if (b < ' ' || b == 0x7f) {
      return std::unexpected(Error("net/url: invalid control character in URL"));
    }
  }
  URLParts url;
  if (raw == "*") {
    url.Path = "*";
    return url;
  }
  // getScheme: [a-zA-Z][a-zA-Z0-9+.-]* before the first ":".
  std::string_view rest = raw;
  for (size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (std::isalpha(c) != 0) continue;
    if (std::isdigit(c) != 0 || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      // A text that starts with ':', such as ":4222", has no scheme to read.
      if (i == 0) return std::unexpected(Error("missing protocol scheme"));
      for (const char s : raw.substr(0, i)) {
        url.Scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(s)));
      }
      rest = raw.substr(i + 1);
    }
    break;
  }
  // The query, from the first '?', is dropped unread in both branches.
  if (rest.ends_with('?') && rest.find('?') == rest.size() - 1) {
    rest.remove_suffix(1);
  } else {
    rest = rest.substr(0, rest.find('?'));
  }
  if (!rest.starts_with('/')) {
    // "host:4222" ends here with the scheme "host" and an empty Path.
    if (!url.Scheme.empty()) return url;  // opaque: nothing more is read
    if (rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
      // Without a scheme, "1a:b" fails because its first segment holds a colon.
      return std::unexpected(Error("first path segment in URL cannot contain colon"));
    }
  }
  // Without a scheme, "///x" has no authority and is read whole as the path.
  if ((!url.Scheme.empty() || !rest.starts_with("///")) && rest.starts_with("//")) {
    std::string_view authority = rest.substr(2);
    rest = {};
    // The authority runs up to the first '/', and the path starts at that '/'.
    if (const size_t slash = authority.find('/'); slash != std::string_view::npos) {
      rest = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    if (auto bad = parseAuthority(authority, url)) return std::unexpected(*bad);
  }
  auto path = unescape(rest, Mode::path);
  if (!path) return std::unexpected(path.error());
  url.Path = std::move(*path);
  return url;
}

constexpr char kServiceHowTo[] = "write it as nats://host:4222 (or tls://, ws://, wss://)";

}  // namespace

Expected<URLParts> ParseURL(const std::string& text) {
  // The fragment starts at the first '#'; its escapes are checked, but its value is not kept.
  const size_t hash = text.find('#');
  auto url = parse(std::string_view(text).substr(0, hash));
  if (!url) return url;
  if (hash != std::string::npos) {
    if (auto frag = unescape(std::string_view(text).substr(hash + 1), Mode::fragment); !frag) {
      return std::unexpected(frag.error());
    }
  }
  return url;
}

std::optional<std::string> CheckServiceURL(const std::string& url) {
  // An empty URL is accepted with no message.
  if (url.empty()) return std::nullopt;
  const std::string what = "service URL " + base::Quote(url) + ": ";
  const auto parts = ParseURL(url);
  if (!parts) return what + parts.error().Message() + "; " + kServiceHowTo;
  if (parts->User) return what + "no user or password in a service URL; " + kServiceHowTo;
  if (!parts->Path.empty()) return what + "no path in a service URL; " + kServiceHowTo;
  const std::string& s = parts->Scheme;
  if (s == "nats" || s == "tls" || s == "ws" || s == "wss") return std::nullopt;
  return what + "nsc takes only nats, tls, ws and wss; " + kServiceHowTo;
}

std::optional<std::string> CheckAccountServerURL(const std::string& url) {
  if (url.empty()) return std::nullopt;
  const std::string what = "account server URL " + base::Quote(url) + ": ";
  const std::string howTo = "write it as nats://host:4222 or https://host/jwt/v1";
  const auto parts = ParseURL(url);
  if (!parts) return what + parts.error().Message() + "; " + howTo;
  // "//host/jwt/v1" parses, with the host "host" and the path "/jwt/v1", but has no scheme and is
  // refused.
  if (parts->Scheme.empty()) return what + "it needs a scheme; " + howTo;
  return std::nullopt;
}

std::optional<std::string> CheckServiceURLs(const std::string& text,
                                            const std::vector<std::string>& kept) {
  // Only the entries that diffTags reports as added, compared with kept, are checked; the first
  // message found is returned.
  for (const std::string& url : diffTags(kept, SplitList(text)).Added) {
    if (auto bad = CheckServiceURL(url)) return bad;
  }
  return std::nullopt;
}

}  // namespace corvane::nsc
