#pragma once
// The session's -K value as nsc v2.15.0 resolves it, worked out once for the
// checks of one preview: a key file is read and nsc's key listing searched
// once, and a role looked up once per account. For a JWT that an account
// issues, nsc reads -K first as the role of one of that account's scoped
// signing keys whose private key the keystore holds, then as a public key, a
// seed or a key file; when it is none of these, nsc takes the account's own
// key without a word, so a role the account lacks signs with no scope at all.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nsc/store.h"

namespace corvane::nsc {

/// What nsc signs a JWT that an account issues with under a -K value.
struct FlagSigner {
  std::string Key;        // its public key; empty when it cannot be told
  bool Role = false;      // the value named a role of the account's signing keys
  bool Fallback = false;  // no role of the account, key, seed or file: the account's own key
};

/// The account's scoped signing keys with that role; none when its JWT did
/// not decode.
std::vector<std::string> KeysOfRole(const Account& acct, const std::string& role);

/// How an account key of the store reads in a note: "the key of account
/// A", "a signing key of account A", or "the account key ABCD…WXYZ".
std::string AccountKeyPhrase(const Store& store, const std::string& pub);

/// A -K value resolved against a store. It refers to the store, so it is
/// used while the store lives, on one thread (SignerFor fills a cache).
class KeyFlag {
 public:
  /// Resolves text ("" for a session without -K). A file is looked for
  /// relative to the working directory, "~/" expanded, as nsc does; what it
  /// held is wiped once read.
  KeyFlag(const Store& store, std::string text);
  /// Wipes the value, which may be a seed.
  ~KeyFlag();
  KeyFlag(const KeyFlag&) = delete;
  KeyFlag& operator=(const KeyFlag&) = delete;

  /// The value as given.
  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }

  /// The public key the value names: itself when it is a public key, that
  /// of a seed, or of the key a key file holds (the key nsc lists for a file
  /// of its keystore); none for anything else or a file that cannot be read.
  /// Roles are not looked at.
  const std::optional<std::string>& Key() const { return key_; }

  /// The public key the value names when it is no role of any account of
  /// the store (a role is resolved per account: SignerFor); none otherwise.
  std::optional<std::string> KeyBeyondRoles() const;

  /// What the value names when it is an account key, as a phrase for a
  /// note: the role of one of the accounts' scoped signing keys, an account
  /// public key or seed, or a file holding one; empty when it names none.
  const std::string& AccountKey() const { return accountKey_; }

  /// What nsc signs a JWT that acct issues with under this value, worked out
  /// once for each account.
  const FlagSigner& SignerFor(const Account& acct) const;

 private:
  const Store& store_;
  std::string text_;
  std::optional<std::string> key_;
  bool literal_ = false;  // a public key or a seed as it stands
  bool file_ = false;     // a file of that name exists
  std::string role_;      // the first account key of that role, as a phrase; empty when none
  std::string accountKey_;
  mutable std::map<const Account*, FlagSigner> signers_;
};

}  // namespace corvane::nsc
