#pragma once
// The shared translation from edit records to nsc flags: the growing argument
// list of every plan builder, list differences, the permission and limit
// records and the flags that turn an old and a new record into a change. Pure.

#include <cstdint>
#include <string>
#include <vector>

#include "jwt/claims.h"
#include "nsc/runner.h"

namespace corvane::nsc {

using StringList = std::vector<std::string>;

/// A growing nsc argument list; a flag and its value are two arguments,
/// except for setBool's "=false".
struct flagSet {
  ArgList Args;

  flagSet() = default;
  explicit flagSet(ArgList start) : Args(std::move(start)) {}

  /// The flag and the value, only when the value is not empty.
  void str(const std::string& flag, const std::string& value);
  /// The flag, only when on ("bool" itself is a C++ keyword).
  void boolean(const std::string& flag, bool on);
  /// The flag when on, else the one argument flag + "=false".
  void setBool(const std::string& flag, bool on);
  /// The flag and the values as one CSV line (csvList), only when there is a
  /// value; a line over kMaxArgBytes goes over the flag repeated (csvLines).
  void list(const std::string& flag, const StringList& values);
  /// The flag and one value, once per value.
  void each(const std::string& flag, const StringList& values);
  /// The flag and the number in decimal, always.
  void num(const std::string& flag, int64_t value);
  /// The words as they are.
  void raw(const ArgList& words);
  /// Positional arguments (names), behind "--" when one begins with "-" so
  /// that nsc takes it as that name and not as a flag; goes after every flag.
  void positional(const ArgList& words);
  bool empty() const { return Args.empty(); }
  size_t size() const { return Args.size(); }
};

/// What changed between two lists.
struct ListDiff {
  StringList Added;    // in the new list's order
  StringList Removed;  // in the old list's order
};

/// Items of new not in old and of old not in new, each at most once; items
/// compare exactly.
ListDiff diffList(const StringList& oldList, const StringList& newList);

/// diffList for values nsc stores in lower case (tags, source networks,
/// operator service URLs): items compare lower-cased by Unicode's rules, as
/// nsc lower-cases them, so a value that only changed case is no change.
ListDiff diffTags(const StringList& oldList, const StringList& newList);

/// diffList for connection types, which nsc stores and removes upper-cased:
/// items compare upper-cased, so a type that only changed case is no change.
ListDiff diffConnTypes(const StringList& oldList, const StringList& newList);

/// The values as one line of CSV, the way nsc reads a list flag: a value
/// holding a comma, a double quote or a line break is quoted (its quotes
/// doubled) so that nsc reads it as one value; others are joined by ",".
std::string csvList(const StringList& values);

/// csvList cut between values into lines of at most maxBytes each, in order:
/// one line (csvList's) when it fits; a value longer than that alone on its
/// line. Empty for no values.
std::vector<std::string> csvLines(const StringList& values, size_t maxBytes);

/// The values joined by "," without spaces, for display; flags take csvList.
std::string joinComma(const StringList& values);

/// A Go duration text for nanoseconds: "1h0m0s", "1m30s", "500ms", "1.5s", "0s".
std::string durationText(int64_t nanos);

/// Publish and subscribe permissions of a user, a scope template or an
/// account's defaults.
struct Perms {
  StringList PubAllow;
  StringList PubDeny;
  StringList SubAllow;
  StringList SubDeny;
  int64_t RespMax = 0;  // 0: no response permission
  std::string RespTTL;  // duration text; empty for none
  bool operator==(const Perms&) const = default;
};

/// Permissions and limits of a user or of a scoped signing key's template.
struct PermLimits : Perms {
  bool Bearer = false;
  int64_t Payload = -1;  // bytes; -1 unlimited
  int64_t Data = -1;     // bytes; -1 unlimited
  int64_t Subs = -1;     // -1 unlimited
  StringList Src;        // source networks
  std::vector<jwt::TimeRange> Times;
  std::string Locale;  // time zone of Times
  StringList ConnTypes;
};
bool operator==(const PermLimits& a, const PermLimits& b);

/// The JetStream limits of an account or of one tier; -1 unlimited, 0 none.
struct JSSpec {
  bool Enabled = false;  // filled by the record makers; not compared by jsLimitFlags
  int64_t MemStorage = 0;
  int64_t DiskStorage = 0;
  int64_t Streams = 0;
  int64_t Consumers = 0;
  int64_t MaxAckPending = 0;
  int64_t MemMaxStream = 0;
  int64_t DiskMaxStream = 0;
  bool MaxBytesRequired = false;

  /// Some of the seven limits is other than 0, or MaxBytesRequired is on.
  bool Set() const;
  bool operator==(const JSSpec&) const = default;
};

/// Perms from decoded permissions; a response maximum of 0 reads as 1.
Perms permsFrom(const jwt::Permissions& perms);

/// PermLimits from a user's decoded permissions and limits (also a scope's template).
PermLimits permLimitsFrom(const jwt::UserPermissionLimits& user);

struct PermFlagsResult {
  StringList Remove;  // subjects for one "--rm", sorted, without repeats
  ArgList Add;        // "--allow-pub", "--deny-pub", "--allow-sub", "--deny-sub" with values
  ArgList Response;   // "--rm-response-perms", or "--allow-pub-response=N" [--response-ttl T]
};
/// The flags that turn old permissions into new ones.
PermFlagsResult permFlags(const Perms& oldPerms, const Perms& newPerms);

/// Appends the flags that give an entity being created these permissions:
/// the four lists, then the response permission when it has a maximum.
void newPermFlags(flagSet& flags, const Perms& perms);

struct PermLimitFlagsResult {
  StringList Remove;    // subjects for one "--rm" command, run first
  bool rmResp = false;  // "--rm-response-perms" must run as a command of its own
  ArgList Args;         // every other flag, in nsc's fixed order
};
/// The flags that turn old permissions and limits into new ones.
PermLimitFlagsResult permLimitFlags(const PermLimits& oldPL, const PermLimits& newPL);

/// Start and end of a range as "hh:mm:ss-hh:mm:ss".
std::string timeRangeText(const jwt::TimeRange& range);

struct JSLimitFlagsResult {
  ArgList Args;
  bool maxBytesSkipped = false;  // a max-bytes-required change was left out
};
/// The note a plan carries when jsLimitFlags left a max-bytes-required change out.
inline constexpr char kMaxBytesSkippedNote[] =
    "nsc ignores --js-max-bytes-required unless the limits of the tier are being created "
    "(cmd/editaccount restores the stored value because it tests the flag name "
    "\"js-max-ack-required\", which does not exist), so that change was left out: it can only be "
    "set when the tier is added";
/// The JetStream limit flags from old to new. When creating, every limit is
/// sent (nsc would write -1 for an unsent one) and max-bytes-required goes
/// with them when it changed; otherwise only changed limits are sent and a
/// max-bytes-required change is skipped, since nsc ignores it then.
JSLimitFlagsResult jsLimitFlags(const JSSpec& oldJS, const JSSpec& newJS, bool creating);

}  // namespace corvane::nsc
