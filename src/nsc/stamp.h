#pragma once
// When a file or directory of the store last changed, as the load found it:
// a check made later reads again only what changed since.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::nsc {

/// A path's status change time, taken before the load read it; unknown when
/// it could not be looked at, or had changed so shortly before that a change
/// right after could carry the same time. A change since gives another
/// time, whatever the clocks say.
struct Stamp {
  int64_t Sec = -1;  // -1: unknown
  int64_t Nsec = 0;
  bool Known() const { return Sec >= 0; }
  bool operator==(const Stamp&) const = default;
};

/// The stamp of the path (links followed) now.
Stamp StampOf(const std::string& path);

/// Whether the path may have changed since the stamp was taken: the stamp is
/// unknown or the path's differs now.
bool ChangedSince(const std::string& path, const Stamp& stamp);

/// An account directory of an operator read at the load: its JWT and its
/// users directory.
struct AccountStamps {
  std::string Name;
  Stamp File;
  Stamp Users;
};

/// An operator directory read at the load: its JWT, its accounts directory
/// and each account.
struct OperatorStamps {
  std::string Name;
  Stamp File;
  Stamp Accounts;
  std::vector<AccountStamps> Accts;
};

}  // namespace corvane::nsc
