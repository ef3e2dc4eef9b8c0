#pragma once
// Claim values and texts: how dates, expiries, sizes, limits, keys and lists
// are shown, and how what the user types is read back. All pure.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "jwt/claims.h"

namespace corvane::nsc {

/// An absolute instant in whole seconds, so that every claim time (any
/// 64-bit count of seconds) is one; the zero (epoch) value stands for "not set".
using Time = std::chrono::sys_seconds;
using Duration = std::chrono::seconds;

/// The current time, to the second.
Time Now();
/// to − from, held at the ends of Duration's range instead of overflowing.
Duration Between(Time from, Time to);
/// What is left from now until a later t. Now is taken to the second below,
/// and the true instant lies within that second: a whole second less, as a
/// finer clock would truncate it.
Duration Until(Time now, Time t);

/// One weighted target of an account's subject mapping.
struct MappingEntry {
  std::string From;
  std::string To;
  uint8_t Weight = 0;
  std::string Cluster;
  bool operator==(const MappingEntry&) const = default;
};

/// One revoked key of an account and the time of its revocation (Unix seconds).
struct Revocation {
  std::string Key;
  int64_t At = 0;
  bool operator==(const Revocation&) const = default;
};

// Times and expiry; a null claims pointer stands for absent claims.
Time ExpiresAt(const jwt::Common* claims);
Time StartsAt(const jwt::Common* claims);
bool Expired(const jwt::Common* claims, Time now);
bool ExpiresWithin(const jwt::Common* claims, Time now, Duration window);
std::string HumanExpiry(const jwt::Common* claims, Time now);
std::string HumanDuration(Duration d);
/// Local time as "2006-01-02 15:04"; empty for the zero time.
std::string Date(Time t);
/// UTC as "2006-01-02 15:04:05 UTC"; empty for the zero time.
std::string TimeFlag(Time t);

/// The instant an expiry or start given as a date stands for, read in UTC as
/// nsc reads it: "2027-01-31" (its midnight) or TimeFlag's form; none for a
/// day that is not on the calendar and for every other text ("0", "30d" …).
std::optional<Time> ExpiryDate(const std::string& text);

// Field validators: no error for a valid (or empty) input.
/// ValidExpiry refuses a date that is not on the calendar (2027-02-30) with
/// "no such date: <date>".
std::optional<std::string> ValidExpiry(const std::string& text);
/// The window of an expirations report: a date or an amount other than 0
/// (nsc reads 0, 0d … as no window and reports against 1970); blank refused.
std::optional<std::string> ValidWindow(const std::string& text);
/// ValidTTL takes what ParseDuration reads, but no negative duration.
std::optional<std::string> ValidTTL(const std::string& text);
/// The nanoseconds of a duration as nsc reads it (Go's time.ParseDuration:
/// 1h30m, 1m0s, 1.5s, 500ms, 250us, 0); none for a text nsc refuses.
std::optional<int64_t> ParseDuration(std::string_view text);

// Sizes, limits and lists.
std::string Bytes(int64_t size);
std::string trimFloat(double number);
/// A size in bytes: digits with an optional fraction and an optional unit
/// (b, k/kb … t/tb, kib … tib) and nothing else, read exactly; -1,
/// "unlimited" or nothing give -1. Fails "not a size: …" on anything else
/// (an exponent or another negative value included), "not a whole number of
/// bytes: …" on 0.5 or 1.5, and on a size that nsc, reading sizes through a
/// double, would keep as another value: "too large a size: …" past
/// 9223372036854774784, "a size nsc cannot store exactly: …" past 2^53.
Expected<int64_t> ParseBytes(const std::string& text);
std::string Limit(int64_t value);
/// A decimal count in its canonical form; -1, "unlimited" or nothing give -1.
/// Fails "not a number: …" on anything else, another negative value included.
Expected<int64_t> ParseLimit(const std::string& text);
std::vector<std::string> SplitList(const std::string& text);
std::string JoinList(const std::vector<std::string>& items);
std::string Times(const std::vector<jwt::TimeRange>& ranges);
Expected<std::vector<jwt::TimeRange>> ParseTimes(const std::string& text);

// Keys and account claims.
std::string ShortKey(const std::string& key);
std::vector<Revocation> Revocations(const std::map<std::string, int64_t>& revocations);
/// The revocation for which a server refuses a JWT of the key issued at
/// issuedAt (Unix seconds): the key's own entry when its time is at or after
/// issuedAt, else the entry of "*" under the same rule; none when neither is.
std::optional<Revocation> RevokedBy(const std::map<std::string, int64_t>& revocations,
                                    const std::string& key, int64_t issuedAt);
std::vector<MappingEntry> MappingList(
    const std::map<std::string, std::vector<jwt::WeightedMapping>>& mappings);
std::vector<std::string> SigningKeyList(
    const std::map<std::string, std::optional<jwt::UserScope>>& keys);
/// The scope the map gives the key; none for a plain or unknown key.
std::optional<jwt::UserScope> Scoped(
    const std::map<std::string, std::optional<jwt::UserScope>>& keys, const std::string& key);
std::vector<int> TierNumbers(const jwt::AccountClaims* claims);
bool JSEnabled(const jwt::AccountClaims& claims);

}  // namespace corvane::nsc
