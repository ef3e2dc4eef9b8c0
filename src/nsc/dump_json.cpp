#include "nsc/dump_json.h"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

#include "jwt/json_text.h"
#include "nsc/calendar.h"

namespace corvane::nsc {
namespace {

using ojson = nlohmann::ordered_json;

// A new line of the document, depth levels (two spaces each) deep.
void newline(std::string& out, size_t depth) {
  out += '\n';
  out.append(2 * depth, ' ');
}

// Bytes nlohmann writes as they are: printable ASCII but the quote and the
// backslash, which it escapes like the control characters.
bool plain(char c) {
  return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
}

// A string value as nlohmann writes it; anything but plain text (escapes,
// other UTF-8, invalid bytes, which it replaces) is left to nlohmann.
void appendString(std::string& out, std::string_view s) {
  for (const char c : s) {
    if (!plain(c)) {
      out += ojson(std::string(s)).dump(-1, ' ', false, ojson::error_handler_t::replace);
      return;
    }
  }
  out += '"';
  out.append(s);
  out += '"';
}

// The members of an object, each on its own line after the object's opening.
class Members {
 public:
  Members(std::string& out, size_t depth) : out_(out), depth_(depth) {}

  /// Starts the member's line: its key and the colon; its value is next.
  std::string& key(std::string_view name) {
    out_ += first_ ? "{" : ",";
    first_ = false;
    newline(out_, depth_ + 1);
    out_ += '"';
    out_.append(name);
    out_ += "\": ";
    return out_;
  }
  void text(std::string_view name, std::string_view value) { appendString(key(name), value); }
  void flag(std::string_view name, bool value) { key(name) += value ? "true" : "false"; }
  void texts(std::string_view name, const std::vector<std::string>& values) {
    std::string& out = key(name);
    if (values.empty()) {
      out += "[]";
      return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
      out += i == 0 ? "[" : ",";
      newline(out, depth_ + 2);
      appendString(out, values[i]);
    }
    newline(out, depth_ + 1);
    out += ']';
  }
  /// Closes the object; one without members reads "{}".
  void close() {
    if (first_) {
      out_ += "{}";
      return;
    }
    newline(out_, depth_);
    out_ += '}';
  }

 private:
  std::string& out_;
  size_t depth_;
  bool first_ = true;
};

// RFC 3339 in the local zone, "Z" for UTC, the way a JSON time is written.
// Its four-digit year cannot hold every claim time: one outside years 0 to
// 9999 is written as the nearest end of that range.
std::string rfc3339(int64_t unixSeconds) {
  CalendarTime t = Calendar(unixSeconds, false);
  if (t.Year < 0) return "0000-01-01T00:00:00Z";
  if (t.Year > 9999) return "9999-12-31T23:59:59Z";
  char clock[16];
  snprintf(clock, sizeof clock, "T%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
  const std::string out = DayText(t) + clock;
  int64_t off = t.Offset;
  if (off == 0) return out + "Z";
  const char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  char zone[16];
  snprintf(zone, sizeof zone, "%c%02d:%02d", sign, static_cast<int>(off / 3600),
           static_cast<int>(off % 3600 / 60));
  return out + zone;
}

// The keys of one entry, in the document's order; the caller closes it.
void entityMembers(Members& m, const EntityDump& e, size_t depth) {
  m.text("name", e.Name);
  m.text("kind", e.Kind);
  if (!e.PublicKey.empty()) m.text("public_key", e.PublicKey);
  if (!e.Issuer.empty()) m.text("issuer", e.Issuer);
  if (!e.IssuerName.empty()) m.text("issuer_name", e.IssuerName);
  if (e.IssuedAt != 0) m.text("issued_at", rfc3339(e.IssuedAt));
  if (e.Expires != 0) m.text("expires", rfc3339(e.Expires));
  if (e.NotBefore != 0) m.text("not_before", rfc3339(e.NotBefore));
  m.flag("expired", e.Expired);
  m.flag("expires_soon", e.ExpiresSoon);
  m.flag("verified", e.Verified);
  if (!e.Error.empty()) m.text("error", e.Error);
  m.flag("key_stored", e.KeyStored);
  if (!e.KeyPath.empty()) m.text("key_path", e.KeyPath);
  if (!e.Creds.empty()) m.text("creds", e.Creds);
  if (e.Revoked) m.flag("revoked", true);
  if (!e.Tags.empty()) m.texts("tags", e.Tags);
  m.text("jwt_path", e.JWTPath);
  if (!e.JWTLink.empty()) m.text("jwt_link", e.JWTLink);
  if (!e.LinkedDir.empty()) {
    Members link(m.key("dir_link"), depth + 1);
    link.text("path", e.LinkedDir.Path);
    link.text("target", e.LinkedDir.Target);
    link.close();
  }
  if (e.Claims.empty()) return;
  // Claims that do not read as JSON are left out; the key is only written
  // with its value, so the document stays whole.
  std::string value;
  if (AppendIndentedJson(value, e.Claims, depth + 1)) m.key("claims") += value;
}

// Reads one JSON value and writes it indented; false for what it leaves to
// the parser, as AppendIndentedJsonQuickly says.
class Reindenter {
 public:
  Reindenter(std::string& out, std::string_view text) : out_(out), text_(text) {}

  bool Run(size_t depth) {
    if (!value(depth, 0)) return false;
    space();
    return at_ == text_.size();
  }

 private:
  // nsc's claims nest seven levels; past this many the parser takes over.
  static constexpr size_t kMaxNesting = 64;
  // Keys an object compares by a scan before it keeps them in a set.
  static constexpr size_t kScannedKeys = 16;

  void space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool take(char c) {
    space();
    if (at_ == text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool next(char c) {
    space();
    return at_ < text_.size() && text_[at_] == c;
  }

  bool value(size_t depth, size_t nesting) {
    space();
    if (at_ == text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return object(depth, nesting + 1);
    if (c == '[') return array(depth, nesting + 1);
    if (c == '"') return string(nullptr);
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    for (const std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(at_, word.size()) == word) {
        out_.append(word);
        at_ += word.size();
        return true;
      }
    }
    return false;
  }

  bool object(size_t depth, size_t nesting) {
    if (nesting > kMaxNesting) return false;
    ++at_;
    if (take('}')) {
      out_ += "{}";
      return true;
    }
    std::vector<std::string_view> keys;
    std::unordered_set<std::string_view> keySet;
    out_ += '{';
    do {
      newline(out_, depth + 1);
      std::string_view key;
      if (!next('"') || !string(&key)) return false;
      // A repeated key keeps its first place and takes its last value.
      if (keys.size() < kScannedKeys) {
        for (const std::string_view seen : keys) {
          if (seen == key) return false;
        }
        keys.push_back(key);
        if (keys.size() == kScannedKeys) keySet.insert(keys.begin(), keys.end());
      } else if (!keySet.insert(key).second) {
        return false;
      }
      if (!take(':')) return false;
      out_ += ": ";
      if (!value(depth + 1, nesting)) return false;
    } while (take(',') && (out_ += ',', true));
    if (!take('}')) return false;
    newline(out_, depth);
    out_ += '}';
    return true;
  }

  bool array(size_t depth, size_t nesting) {
    if (nesting > kMaxNesting) return false;
    ++at_;
    if (take(']')) {
      out_ += "[]";
      return true;
    }
    out_ += '[';
    do {
      newline(out_, depth + 1);
      if (!value(depth + 1, nesting)) return false;
    } while (take(',') && (out_ += ',', true));
    if (!take(']')) return false;
    newline(out_, depth);
    out_ += ']';
    return true;
  }

  // A short integer: nlohmann reads it as one and writes it back unchanged.
  bool number() {
    const size_t from = at_;
    if (text_[at_] == '-') ++at_;
    const size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    const size_t n = at_ - digits;
    if (n == 0 || n > 18 || (text_[digits] == '0' && (n > 1 || digits > from))) return false;
    if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
      return false;
    }
    out_.append(text_.substr(from, at_ - from));
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // A string, its escapes read and written again as nlohmann writes them.
  // A key (key set) must be plain: it is handed back as written.
  bool string(std::string_view* key) {
    const size_t from = ++at_;
    out_ += '"';
    for (;;) {
      if (at_ == text_.size()) return false;
      const char c = text_[at_];
      if (c == '"') break;
      if (plain(c)) {
        const size_t run = at_;
        while (at_ < text_.size() && plain(text_[at_])) ++at_;
        out_.append(text_.substr(run, at_ - run));
        continue;
      }
      if (c != '\\' || key != nullptr || at_ + 1 == text_.size()) return false;
      if (!escape()) return false;
    }
    if (key != nullptr) *key = text_.substr(from, at_ - from);
    ++at_;
    out_ += '"';
    return true;
  }

  // One escape in a string, at its backslash.
  bool escape() {
    uint32_t code = 0;
    switch (text_[at_ + 1]) {
      case '"':
        code = '"';
        break;
      case '\\':
        code = '\\';
        break;
      case '/':
        code = '/';
        break;
      case 'b':
        code = '\b';
        break;
      case 'f':
        code = '\f';
        break;
      case 'n':
        code = '\n';
        break;
      case 'r':
        code = '\r';
        break;
      case 't':
        code = '\t';
        break;
      case 'u': {
        if (at_ + 6 > text_.size()) return false;
        for (size_t i = at_ + 2; i < at_ + 6; ++i) {
          const int h = hex(text_[i]);
          if (h < 0) return false;
          code = code * 16 + static_cast<uint32_t>(h);
        }
        if (code >= 0xD800 && code <= 0xDFFF) return false;
        at_ += 4;
        break;
      }
      default:
        return false;
    }
    at_ += 2;
    put(code);
    return true;
  }

  // A character of a string as nlohmann writes it.
  void put(uint32_t code) {
    switch (code) {
      case '\b':
        out_ += "\\b";
        return;
      case '\t':
        out_ += "\\t";
        return;
      case '\n':
        out_ += "\\n";
        return;
      case '\f':
        out_ += "\\f";
        return;
      case '\r':
        out_ += "\\r";
        return;
      case '"':
        out_ += "\\\"";
        return;
      case '\\':
        out_ += "\\\\";
        return;
      default:
        break;
    }
    if (code < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(code));
      out_ += buf;
    } else if (code < 0x80) {
      out_ += static_cast<char>(code);
    } else if (code < 0x800) {
      out_ += static_cast<char>(0xC0 | (code >> 6));
      out_ += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out_ += static_cast<char>(0xE0 | (code >> 12));
      out_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string& out_;
  std::string_view text_;
  size_t at_ = 0;
};

// A text nlohmann wrote, placed levels deep: every line after the first moves
// right. Its strings hold no raw newline, so each one ends a line.
void appendShifted(std::string& out, const std::string& text, size_t levels) {
  size_t from = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
    out.append(text, from, nl + 1 - from);
    out.append(2 * levels, ' ');
    from = nl + 1;
  }
  out.append(text, from);
}

}  // namespace

bool AppendIndentedJsonQuickly(std::string& out, std::string_view text, size_t depth) {
  const size_t size = out.size();
  if (Reindenter(out, text).Run(depth)) return true;
  out.resize(size);
  return false;
}

bool AppendIndentedJson(std::string& out, std::string_view text, size_t depth) {
  if (AppendIndentedJsonQuickly(out, text, depth)) return true;
  const auto value = jwt::ParseOrderedJson(text);
  if (!value) return false;
  appendShifted(out, value->dump(2, ' ', false, ojson::error_handler_t::replace), depth);
  return true;
}

std::string AccountJSON(const AccountDump& a) {
  constexpr size_t kDepth = 2;  // in the document's accounts' array
  std::string out;
  out.reserve(1024 * (1 + a.Users.size()));
  Members m(out, kDepth);
  entityMembers(m, a, kDepth);
  if (a.SystemAccount) m.flag("system_account", true);
  std::string& users = m.key("users");
  if (a.Users.empty()) {
    users += "[]";
  } else {
    for (size_t i = 0; i < a.Users.size(); ++i) {
      users += i == 0 ? "[" : ",";
      newline(users, kDepth + 2);
      Members u(users, kDepth + 2);
      entityMembers(u, a.Users[i], kDepth + 2);
      u.close();
    }
    newline(users, kDepth + 1);
    users += ']';
  }
  m.close();
  return out;
}

std::string HeadJSON(const Dump& d) {
  std::string out;
  Members m(out, 0);
  m.text("store_dir", d.StoreDir);
  m.text("operator", d.Operator);
  if (!d.CurrentAccount.empty()) m.text("current_account", d.CurrentAccount);
  m.texts("operators", d.Operators);
  m.text("expires_soon_within", d.SoonWithin);
  if (d.Entity) {
    Members e(m.key("operator_jwt"), 1);
    entityMembers(e, *d.Entity, 1);
    e.close();
  }
  m.key("accounts");
  return out;
}

std::string TailJSON(const Dump& d) {
  std::string out;
  if (!d.Warnings.empty()) {
    out += ',';
    newline(out, 1);
    out += "\"warnings\": ";
    // The members' writer opens with the brace; the array is written alone.
    for (size_t i = 0; i < d.Warnings.size(); ++i) {
      out += i == 0 ? "[" : ",";
      newline(out, 2);
      appendString(out, d.Warnings[i]);
    }
    newline(out, 1);
    out += ']';
  }
  return out + "\n}";
}

}  // namespace corvane::nsc
