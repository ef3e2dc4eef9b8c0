/*
 * Checks subjects typed into an editor against the rules nsc and the NATS server apply, returning
 * a message that names the subject when one fails and nothing when it passes. Every check splits
 * the subject into dot-separated tokens with tokens. The stricter checks build on CheckSubject,
 * which itself starts from jwtCheck. CheckPermission splits off an optional queue name at the
 * first space, and CheckLocalSubject matches the wildcards of an import's local subject against
 * its remote one. No state is shared between calls.
 */
#include "nsc/subjects.h"

#include <string_view>
#include <vector>

#include "base/quote.h"

namespace corvane::nsc {
namespace {

using base::Quote;

// Splits at every "." and keeps empty tokens: "a..b" gives "a", "", "b", and "" gives one empty
// token.
std::vector<std::string_view> tokens(std::string_view subject) {
  std::vector<std::string_view> out;
  while (true) {
    const size_t dot = subject.find('.');
    out.push_back(subject.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    subject.remove_prefix(dot + 1);
  }
}

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool hasSpace(std::string_view s) {
  for (char c : s) {
    if (space(c)) return true;
  }
  return false;
}

// The NATS JWT library's own check of a subject: what nsc refuses.
std::optional<std::string> jwtCheck(const std::string& subject) {
  if (subject.empty()) return "a subject is required";
  if (hasSpace(subject)) return "subject " + Quote(subject) + " cannot have spaces";
  if (subject.front() == '.' || subject.back() == '.') {
    return "subject " + Quote(subject) + " cannot start or end with \".\"";
  }
  // With both ends already checked, ".." is the only way left to get an empty token.
  if (subject.find("..") != std::string::npos) {
    return "subject " + Quote(subject) + " cannot contain \"..\"";
  }
  return std::nullopt;
}

size_t countStars(const std::string& subject) {
  size_t n = 0;
  // Only a whole token "*" counts as a wildcard; a "*" inside a longer token such as "a*" is plain
  // text.
  for (std::string_view t : tokens(subject)) n += t == "*";
  return n;
}

bool endsInFull(const std::string& subject) {
  return subject == ">" || subject.ends_with(".>");
}

}  // namespace

std::optional<std::string> CheckSubject(const std::string& subject) {
  if (auto bad = jwtCheck(subject)) return bad;
  // The server takes no subject with ">" before its end; nsc writes one.
  const std::vector<std::string_view> parts = tokens(subject);
  // The bound i + 1 < size stops before the last token, so "a.>" passes and "a.>.b" fails.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == ">") {
      return "subject " + Quote(subject) + " can have \">\" only as its last token";
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckLiteralSubject(const std::string& subject) {
  if (auto bad = CheckSubject(subject)) return bad;
  for (std::string_view t : tokens(subject)) {
    if (t == "*" || t == ">") return "subject " + Quote(subject) + " cannot hold wildcards";
  }
  return std::nullopt;
}

std::optional<std::string> CheckPermission(const std::string& entry, bool queue) {
  // Only the first space splits the entry; a second space in the rest is refused below.
  const size_t blank = entry.find(' ');
  // Without a space, or for a list that takes no queue, the whole entry is checked as one subject,
  // so any space is reported by jwtCheck.
  if (blank == std::string::npos || !queue) return CheckSubject(entry);
  const std::string subject = entry.substr(0, blank);
  const std::string group = entry.substr(blank + 1);
  if (group.find(' ') != std::string::npos) {
    return Quote(entry) + ": a subject, or a subject, one space and a queue name";
  }
  if (auto bad = CheckSubject(subject)) return bad;
  // The queue name gets the same empty, space and dot checks as a subject, but not the ">" rule.
  if (auto bad = jwtCheck(group)) return "queue " + Quote(group) + ": " + *bad;
  return std::nullopt;
}

std::optional<std::string> CheckLocalSubject(const std::string& local, const std::string& remote) {
  if (auto bad = CheckSubject(local)) return bad;
  // Both must end in a full wildcard, or neither may: "a.>" against "b.*" fails.
  if (endsInFull(local) != endsInFull(remote)) {
    return "local subject " + Quote(local) + " and remote subject " + Quote(remote) +
           " must both end in \">\", or neither";
  }
  const size_t stars = countStars(remote);
  size_t used = 0;
  for (std::string_view t : tokens(local)) {
    if (t == "*") ++used;
    if (t.size() < 2 || t[0] != '$') continue;
    size_t ref = 0;
    bool number = true;
    for (char c : t.substr(1)) {
      number = number && c >= '0' && c <= '9';
      if (number) ref = ref * 10 + static_cast<size_t>(c - '0');
      // Digits stop being read once ref passes 1000, so a long digit run cannot overflow.
      if (ref > 1000) break;
    }
    if (!number) continue;
    // Example: remote "a.*.*" has 2 stars, so a local "x.$3" is refused here.
    if (ref > stars) {
      return "local subject " + Quote(local) + " refers to $" + std::to_string(ref) + ", but " +
             Quote(remote) + " has " + std::to_string(stars) + " \"*\"";
    }
    ++used;
  }
  // Each "*" and each $n of the local subject counts once: with remote "a.*.*", local "b.$2.*"
  // gives 2 and passes, while "b.$1" gives 1 and fails.
  if (used != stars) {
    return "local subject " + Quote(local) + " must take up each \"*\" of " + Quote(remote) +
           " once, as \"*\" or as $1, $2 …";
  }
  return std::nullopt;
}

}  // namespace corvane::nsc
