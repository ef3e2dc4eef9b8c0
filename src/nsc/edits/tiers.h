#pragma once
// The JetStream tiers of an account as edit records, and the plans that add,
// edit and remove a tier's limits.

#include <optional>
#include <string>
#include <vector>

#include "jwt/claims.h"
#include "nsc/flags.h"
#include "nsc/plan.h"

namespace corvane::nsc {

/// One JetStream tier of an account; tier 0 stands for the global limits.
struct TierSpec {
  std::string Account;
  int Tier = 0;  // replication factor
  JSSpec JS;
  bool operator==(const TierSpec&) const = default;
};

/// One record per tier of the account's claims, in ascending tier order.
std::vector<TierSpec> TierSpecs(const std::string& account, const jwt::AccountClaims& claims);

/// Creates the tier with its limits, first removing the account's global
/// limits when it has them (global), which are set again should the tier not
/// be created; a tier without any limit only gets a note.
Plan AddTier(const TierSpec& tier, const std::optional<JSSpec>& global);

/// Sets the changed limits of one tier; empty when nothing differs.
Plan EditTier(const TierSpec& oldTier, const TierSpec& newTier);

/// The one dangerous command that removes the tier (0: the global limits);
/// last: the account has no other JetStream limits, which the notes say
/// turns JetStream off for it.
Plan DeleteTier(const std::string& account, int tier, bool last = false);

}  // namespace corvane::nsc
