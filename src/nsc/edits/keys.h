#pragma once
// Plans that move private keys between the keystore and a directory, and
// that generate an nkey.

#include <string>
#include <vector>

#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// The options of a key export.
struct KeyExportSpec {
  std::string Dir;  // trimmed, "~/" already expanded
  bool Operator = false;
  bool Accounts = false;
  bool Users = false;
  bool Curves = false;
  std::string Account;  // one account by name; empty for all
  std::string User;     // one user by name; empty for all
  std::string Filter;   // keep keys whose public key holds this text
  bool NotReferenced = false;
  bool IncludeJWTs = false;
  bool Force = false;   // overwrite files that are there
  bool Remove = false;  // take each key out of the keystore once written
  // The store's curve keys (Store::Keys with Curve set). nsc files an
  // account's curve key among its account keys, so curve keys without account
  // keys are exported one by one.
  std::vector<KeyInfo> CurveKeys;
};

/// Commands that write the chosen keys into the directory (passed through
/// PathArg): one for the kinds nsc can pick, and one per curve key when curve
/// keys are chosen without account keys. Always dangerous (private keys leave
/// the keystore); with Remove a note says which keys are left with no other
/// copy.
Plan ExportKeys(const KeyExportSpec& spec);

/// Copies every nkey of the directory (and, with recurse, below it) into the keystore.
Plan ImportKeys(const std::string& dir, bool recurse);

/// Generates an nkey of the kind ("user", "curve", "account", "operator"),
/// printed or put in the keystore; any other kind gives an empty plan.
Plan GenerateNkey(const std::string& kind, bool store);

}  // namespace corvane::nsc
