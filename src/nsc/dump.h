#pragma once
// The non-interactive modes: the whole store as one JSON document (-json) or
// the current operator's accounts and users as a text tree (-tree). Both are
// written from the same dump records, so the two outputs always agree; the
// store's dump is written one account at a time, never held whole.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jwt/claims.h"
#include "nsc/claims.h"
#include "nsc/runner.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// One operator, account or user as the dump shows it. Times are Unix seconds,
/// 0 when the claim is not set; empty texts are left out of the JSON.
struct EntityDump {
  std::string Name;
  std::string Kind;  // "operator", "account" or "user"
  std::string PublicKey;
  std::string Issuer;
  std::string IssuerName;  // set only when the issuer is not the subject
  int64_t IssuedAt = 0;
  int64_t Expires = 0;
  int64_t NotBefore = 0;
  bool Expired = false;
  bool ExpiresSoon = false;
  bool Verified = false;
  std::string Error;
  bool KeyStored = false;
  bool KeyKnown = true;  // whether KeyStored is known (not written: "key_stored" stays a flag)
  std::string KeyPath;
  std::string Creds;
  bool Revoked = false;
  std::vector<std::string> Tags;
  std::string JWTPath;
  std::string JWTLink;        // what JWTPath links to when it is a symbolic link
  SymLink LinkedDir;          // the operator's or account's own directory that is a link
  std::string LinkedDirName;  // what LinkedDir is to it: "directory", "users directory" ...
  std::string Claims;         // the token's payload as it was signed; empty without claims

  /// Fills the keys that come from the claims: key, issuer, times, expiry
  /// marks and whether the subject's key is stored.
  void fill(const Store& store, const jwt::Common& claims, Time now, Duration window);
};

/// An account entry: its own keys, then whether it is the system account and
/// its users.
struct AccountDump : EntityDump {
  bool SystemAccount = false;
  std::vector<EntityDump> Users;
};

/// The whole document that -json writes and -tree draws from.
struct Dump {
  std::string StoreDir;
  std::string Operator;        // nsc's current operator, possibly empty
  std::string CurrentAccount;  // left out when empty
  std::vector<std::string> Operators;
  std::string SoonWithin;            // the window in whole days, "30d"
  std::optional<EntityDump> Entity;  // "operator_jwt"; none without an operator
  std::vector<AccountDump> Accounts;
  std::vector<std::string> Warnings;  // left out when empty

  /// The document as JSON text, indented by two spaces, without a final newline.
  std::string JSON() const;
  /// The operator, its accounts and their users, one line each, indented by depth.
  std::string Tree(Time now) const;
};

/// The dump of a store at a given time, with the expiring-soon window.
Dump BuildDump(const Store& store, Time now, Duration window);

/// The names "issuer_name" shows, by issuer key: NameOf of every issuer in
/// the store that is not its entity's own key, each looked up once.
using IssuerNames = std::unordered_map<std::string, std::string>;
IssuerNames NamesOfIssuers(const Store& store);

/// What the account entries look up in a store, made once for a dump:
/// NamesOfIssuers, and the listed keys and the creds files by public key in
/// hash tables, which a hundred thousand look-ups find faster than the
/// store's ordered maps do. They point into the store.
struct DumpLookups {
  IssuerNames names;
  std::unordered_map<std::string_view, const KeyInfo*> keys;
  std::unordered_map<std::string_view, const std::string*> creds;
};
DumpLookups LookupsOf(const Store& store);

/// BuildDump without the accounts: what the document holds around them.
Dump DumpHead(const Store& store, Time now, Duration window);
/// The entry of one of the store's accounts, as BuildDump makes it; lookups
/// must be the store's (LookupsOf). Without withClaims the "claims" payloads
/// are left out (the tree does not show them).
AccountDump DumpAccount(const Store& store, const Account& acct, Time now, Duration window,
                        const DumpLookups& lookups, bool withClaims = true);

/// Where a dump's text goes, piece by piece; false once a piece could not be
/// written, and then nothing more is offered.
using TextSink = std::function<bool(std::string_view)>;

/// Writes the JSON document of head with count accounts, the one at index i
/// made by accountAt(i), exactly as Dump::JSON writes the whole record.
/// accountAt is called from several threads at once, each index once.
/// Returns false when sink refused a piece.
bool WriteJSON(const Dump& head, size_t count, const std::function<AccountDump(size_t)>& accountAt,
               const TextSink& sink);
/// The same for the tree, exactly as Dump::Tree draws the whole record.
bool WriteTree(const Dump& head, size_t count, const std::function<AccountDump(size_t)>& accountAt,
               Time now, const TextSink& sink);

/// Loads the store through the runner and writes the JSON document (json on)
/// or the tree to out as it is made, load problems and a failed write to
/// err; returns the exit status (0 or 1). With keep, the loaded store is
/// handed to it instead of being freed: freeing a large store is a
/// noticeable part of a dump, which a process about to end need not pay.
int dump(const Runner& runner, bool json, std::ostream& out, std::ostream& err,
         std::unique_ptr<Store>* keep = nullptr);

}  // namespace corvane::nsc
