#pragma once
// Plans for an account's subject mappings: add or re-weight a target, move a
// target to another cluster, delete one target or a whole subject. nsc finds
// a target by destination and cluster, and its delete loses targets after the
// third of a subject, so these plans work from the mappings as stored.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jwt/claims.h"
#include "nsc/claims.h"
#include "nsc/plan.h"

namespace corvane::nsc {

/// An account's mappings as stored: source subject to its targets, in order.
using StoredMappings = std::map<std::string, std::vector<jwt::WeightedMapping>>;

/// Adds the target, or sets the weight of the target with the same
/// destination and cluster; a weight of 0 or 100 is the full share.
Plan AddMapping(const std::string& account, const std::string& from, const std::string& to,
                uint8_t weight, const std::string& cluster);

/// Turns one target as listed into the target as edited. A new weight alone
/// is one add; with a new destination or cluster the changed target is added
/// and then the old one deleted, so a refused add loses nothing, unless both
/// together would weigh more than nsc allows: then the old one goes first.
Plan EditMapping(const std::string& account, const MappingEntry& oldEntry,
                 const MappingEntry& newEntry, const StoredMappings& stored);

/// Deletes the target of that destination and cluster, or every target of
/// the subject when to is empty. A target that nsc cannot delete cleanly (the
/// third or later of its subject) is deleted with the whole subject, and the
/// other targets are added back in their order.
Plan DeleteMapping(const std::string& account, const std::string& from, const std::string& to,
                   const std::string& cluster, const StoredMappings& stored);

}  // namespace corvane::nsc
