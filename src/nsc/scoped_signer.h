#pragma once
// What nsc refuses to sign with a scoped signing key. nsc v2.15.0's add user
// and edit user check the user they would write against the key's scope
// (checkUserForScope): a user that a scoped key signs must hold no
// permissions or limits of its own, since the scope's template gives them
// ("scoped users require no permissions or limits set"). jwt's
// HasEmptyPermissions compares them with Go's reflect.DeepEqual, so a list
// that an edit emptied (nsc keeps it as an empty list, not none) and a limit
// of -1 (what nsc gives a user of an unscoped key) count as held.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "nsc/key_flag.h"
#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// Why nsc would refuse the plan under keyFlag: the first command (restore
/// and undo steps too) that adds or edits a user, that nsc signs with -K
/// (no -K of its own), where -K resolves (KeyFlag::SignerFor) to a scoped signing
/// key of the user's account, and after which the user would hold
/// permissions or limits of its own: those of its JWT as loaded, or as an
/// earlier command of the plan leaves it, with those the command's flags
/// give. The message names the key by its role, what the user would hold,
/// and what to do instead. None otherwise, and when what a user holds
/// cannot be told and the command's flags give it nothing.
std::optional<Error> ScopeRefusal(const Store& store, const Plan& plan, const KeyFlag& keyFlag);

/// What of its own permissions and limits the user JWT token holds, as nsc
/// reads it, as phrases ("a subscription limit of -1"): empty when it holds
/// none, so that a scoped signing key may sign it and servers let it in
/// under the scope; none when the JWT cannot be read.
std::optional<std::vector<std::string>> RightsHeld(const std::string& token);

}  // namespace corvane::nsc
