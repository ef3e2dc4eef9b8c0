#pragma once
// The loaded store: nsc's environment, the current operator with its accounts
// and users (JWTs read from disk and decoded), the keys nsc lists and the
// users' creds files. Built only by Load and never changed afterwards.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "jwt/claims.h"
#include "nsc/claims.h"
#include "nsc/env.h"
#include "nsc/runner.h"
#include "nsc/stamp.h"

namespace corvane::nsc {

enum Kind : int { KindOperator = 0, KindAccount = 1, KindUser = 2 };

/// "operator", "account", "user", or "?" for any other value.
std::string KindString(int kind);

struct Account;
struct Operator;

/// A file or directory of the store that is a symbolic link: nsc writes it,
/// or what lies under it, wherever the link points.
struct SymLink {
  std::string Path;    // the link as the store names it; empty when none
  std::string Target;  // what the link holds, as it reads

  bool empty() const { return Path.empty(); }
};

struct User {
  std::string Name;   // the JWT file name without ".jwt"
  std::string Path;   // the JWT file
  std::string Token;  // the file's content, trimmed
  std::optional<jwt::UserClaims> Claims;
  std::string LinkTarget;  // what its JWT file links to when it is a symbolic link, else empty
  bool Verified = false;   // its signature checks out and its account trusts the signer
  bool Untrusted = false;  // its signature checks out, but not who made it (Err says why)
  std::optional<Error> Err;
  const Account* Acct = nullptr;
};

struct Account {
  std::string Name;  // the account's directory name
  std::string Dir;
  std::string Path;  // Dir/Name.jwt
  std::string Token;
  std::optional<jwt::AccountClaims> Claims;
  std::string LinkTarget;  // what its JWT file links to when it is a symbolic link, else empty
  bool Verified = false;   // its signature checks out and its operator trusts the signer
  bool Untrusted = false;  // its signature checks out, but not who made it (Err says why)
  std::optional<Error> Err;
  SymLink LinkedDir;        // Dir when it is a symbolic link, else its users directory when that is
  std::vector<User> Users;  // sorted by Name
  bool UsersUnread = false;  // its JWT could not be read (Err says why), so neither were its users
  const Operator* Op = nullptr;
  Stamp FileStamp;   // its JWT, as the load found it
  Stamp UsersStamp;  // its users directory, as the load found it

  /// The account's user of that name, or null.
  const User* FindUser(const std::string& name) const;
};

struct Operator {
  std::string Name;  // the operator's directory name
  std::string Dir;   // store dir / Name
  std::string Path;  // Dir/Name.jwt
  std::string Token;
  std::optional<jwt::OperatorClaims> Claims;
  std::string LinkTarget;  // what its JWT file links to when it is a symbolic link, else empty
  bool Verified = false;   // its signature checks out, made by its own or a signing key
  bool Untrusted = false;  // its signature checks out, but not who made it (Err says why)
  std::optional<Error> Err;
  SymLink LinkedDir;  // Dir when it is a symbolic link, else its accounts directory when that is
  std::vector<Account> Accounts;  // sorted by Name
  Stamp FileStamp;                // its JWT, as the load found it
  Stamp AccountsStamp;            // its accounts directory, as the load found it

  /// The number of users over all accounts.
  size_t UserCount() const;
};

/// The revocation of its account for which a server refuses the user's JWT
/// (RevokedBy over the account's revocations and the JWT's issue time); none
/// when it is not refused or when the user or its account has no claims.
std::optional<Revocation> RevokedBy(const User& user);

/// One record of `nsc list keys -A -J`.
struct KeyInfo {
  std::string Name;          // name
  std::string Pub;           // pub
  std::string Parent;        // parent
  bool Signing = false;      // signing
  bool Curve = false;        // curve
  std::string KeyPath;       // key_path
  bool Invalid = false;      // invalid
  std::string ExpectedKind;  // expected_kind

  /// The key file is known and valid: the key counts as stored.
  bool Stored() const { return !KeyPath.empty() && !Invalid; }
};

/// A file where nsc reads a JWT or a key that is not a regular file (a FIFO,
/// a device, a socket): nsc blocks on it.
struct BlockingFile {
  std::string Path;
  Kind Of = KindUser;   // whose file it stands for
  bool Creds = false;   // a user's creds file rather than its JWT
  std::string Account;  // the name of its account; empty for the operator's
  std::string User;     // the name of its user; empty for an account's
  bool Key = false;     // the key file of its subject or of a signing key of its
};

/// The whole loaded store. Entities point at their parents, so a Store is
/// moved, never copied; hand it around as a shared pointer to const.
struct Store {
  Store();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;

  nsc::Env Env;
  std::vector<std::string> Operators;        // names in the store directory, sorted
  std::unique_ptr<Operator> Op;              // the current operator, null when none
  std::map<std::string, KeyInfo> Keys;       // by public key
  std::map<std::string, std::string> Creds;  // user public key -> creds path
  std::vector<std::string> Warnings;
  // nsc's key listing ran and was read whole: a key it did not list is not
  // stored. Otherwise whether such a key is stored is unknown.
  bool KeysListed = false;
  std::vector<BlockingFile> Blocking;  // in the store's order
  Stamp OperatorsStamp;                // the store directory, as the load found it
  // The store's other operators, read at the load: who uses each key (the
  // first JWT found, "user carol of account B of operator op2"), and where
  // their JWTs lie, stamped.
  std::map<std::string, std::string> OtherKeyUses;
  std::vector<OperatorStamps> OtherStamps;
  // nsc's configuration named the same current store and operator as nsc
  // env did (ContextFromConfig), so it can tell them again without nsc.
  bool ContextInConfig = false;

  /// Whether the key is stored in the keystore: none when that is unknown
  /// (the key listing failed or was not run, and did not list the key).
  std::optional<bool> KeyStored(const std::string& pub) const;

  /// The display name of a key: an entity's name, a listed key's name (with
  /// " (signing key)"), or the key shortened. Entities are found through an
  /// index of their keys built by the first call (or IndexNames), so the
  /// store must not change after that; safe from several threads at once.
  std::string NameOf(const std::string& key) const;
  /// Builds the index NameOf reads unless it is built: Load does it while it
  /// waits for nsc, so no screen pays for it.
  void IndexNames() const;
  /// The keystore directory ROOT that every listed key path lies in as
  /// ROOT/keys/<kind>/<xx>/<file>; empty when no key path is listed, when one
  /// is relative, holds "." or "..", or has another shape, or when they
  /// disagree. Worked out once (or given by KnowKeystoreRoot), so Keys must
  /// not change after the first call; safe from several threads at once.
  const std::string& KeystoreRoot() const;
  /// Takes root as what KeystoreRoot gives, unless it has been worked out
  /// already: Load, which finds it while the keys are listed.
  void KnowKeystoreRoot(std::string root) const;
  /// KeystoreRoot/creds/<operator>; empty without a root or an operator.
  std::string CredsDir() const;
  /// The KeyPath of every stored key, sorted.
  std::vector<std::string> StoredKeyPaths() const;
  const Account* FindAccount(const std::string& name) const;
  const Account* AccountByKey(const std::string& key) const;
  /// The first user in the store's order with that public key, or null;
  /// through NameOf's index, so the same rule holds.
  const User* UserByKey(const std::string& key) const;
  /// The account's first user with that public key, or null; acct must be
  /// one of this store's accounts. Through NameOf's index.
  const User* UserOf(const Account& acct, const std::string& key) const;
  /// The accounts whose JWT names key as its subject, issuer, a signing key
  /// or the callout's encryption key, in the store's order; through NameOf's index.
  std::vector<const Account*> AccountsNaming(std::string_view key) const;
  /// The users whose JWT has key as its subject, or as its issuer where that
  /// is none of its own account's keys, in the store's order; through
  /// NameOf's index.
  std::vector<const User*> UsersNaming(std::string_view key) const;

 private:
  struct NameIndex;
  struct RootCache;
  // The first user with the key, of acct only when it is given.
  const User* userByKey(std::string_view key, const Account* acct) const;
  std::unique_ptr<NameIndex> names_;  // null only in a moved-from store
  std::unique_ptr<RootCache> root_;   // null only in a moved-from store
};

/// What Load gives: a store, an error, both (a partial store) or just an error.
struct Loaded {
  std::unique_ptr<Store> store;
  std::optional<Error> err;
};

/// What a load is for: the interface's checks of a plan need who else uses
/// each key (the store's other operators, read whole), which the dumps never show.
enum class LoadFor { Interface, Dump };

/// Reads the store that nsc env names; never writes anything. When nsc env
/// would block on the current operator's JWT and nsc's configuration names
/// that operator, it is not run: the store comes from the configuration,
/// with that operator refused and every nsc run too. For a dump,
/// the other operators are not read (OtherKeyUses and OtherStamps stay empty).
Loaded Load(const Runner& runner, LoadFor what = LoadFor::Interface);

/// Operator names in the store directory, sorted; a missing directory is empty.
Expected<std::vector<std::string>> ListOperators(const std::string& storeDir);

/// The operator of that name with its accounts and users. The operator may
/// come back together with an error: its accounts could not be listed, or its
/// JWT is no regular file (refused unread, on the operator's Err, no accounts).
/// onListed, when given, runs once the operator's JWT is read and its
/// accounts are listed, before the first account is read, and returns how
/// many threads to read them on; without it (or when it returns 0) they are
/// read on one thread per core.
struct LoadedOperator {
  std::unique_ptr<Operator> op;
  std::optional<Error> err;
};
LoadedOperator LoadOperator(const std::string& storeDir, const std::string& name,
                            const std::function<size_t()>& onListed = {});

/// A decode that keeps what it could read: claims may be present while the
/// check failed, and then err says why.
template <typename Claims>
struct Decoded {
  std::optional<Claims> claims;
  bool verified = false;
  std::optional<Error> err;
};
Decoded<jwt::OperatorClaims> DecodeOperator(const std::string& token);
Decoded<jwt::AccountClaims> DecodeAccount(const std::string& token);
Decoded<jwt::UserClaims> DecodeUser(const std::string& token);

/// The stream of a run that holds the JSON: Stdout when it has "{" or "[".
std::string jsonOf(const Result& result);

}  // namespace corvane::nsc
