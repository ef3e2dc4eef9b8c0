#pragma once
// Which keys the store's JWTs still use, so that deleting an operator's, an
// account's or a user's keys never takes a key that another JWT names: known
// from the load, and looked at again, when the delete is confirmed, only
// where files changed since.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nsc/plan.h"
#include "nsc/stamp.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// By public key, the first entity that uses it ("user carol of account B of
/// operator op2").
using KeyUses = std::map<std::string, std::string>;

/// The store's operators other than the current one, as the load reads them.
struct OtherOperators {
  KeyUses Uses;  // the keys their JWTs name as subject, issuer, signing key or callout key
  std::vector<OperatorStamps> Stamps;  // each taken before what it stamps was read
};

/// Reads the JWTs of the store's operators other than the current one, their
/// claims without checking signatures, on up to threads threads (0: one per
/// core); a file that holds no readable claims is skipped.
OtherOperators ReadOtherOperators(const Store& store, size_t threads = 0);

/// Who, of every JWT of the store but acct with all its users (when not
/// null) and user (when not null), uses key as subject, issuer, signing key
/// or callout encryption key: the first found, the current operator's JWTs
/// as loaded in the store's order ("user carol of account B"), then the
/// other operators' as the load read them; none when no one does. A look-up
/// in indexes built at the load.
std::optional<std::string> KeyUsedOutside(const Store& store, const std::string& key,
                                          const Account* acct, const User* user);

/// Where the store's JWTs lie, stamped as the load found them.
struct StoreStamps {
  std::string StoreDir;
  Stamp Operators;                  // the store directory
  std::string Current;              // the current operator's name
  std::vector<OperatorStamps> Ops;  // the current operator's first
};

/// The stamps of the store as loaded, its current operator's and the others'.
StoreStamps StampsOf(const Store& store);

/// A check made when a plan is confirmed: refuses it when a JWT written or
/// changed since the load, outside excluded (a file, or a directory and all
/// below it), uses one of the keys the plan removes. removed names each of
/// them as the message shows it ("U…ABCD of dave"). Reads only the JWTs of
/// directories and files whose stamps changed.
PreRunCheck KeysUnusedSinceCheck(StoreStamps stamps, std::map<std::string, std::string> removed,
                                 std::string excluded);

}  // namespace corvane::nsc
