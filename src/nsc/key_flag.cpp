// Checked against nsc v2.15.0's SignerParams.ResolveWithPriority and
// store.ResolveKey: a role of the command's account, then a public key, a
// seed or a key file.
#include "nsc/key_flag.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "base/strings.h"
#include "jwt/nkeys.h"
#include "jwt/seed_key.h"
#include "nsc/claims.h"
#include "nsc/env.h"
#include "nsc/fileio.h"
#include "nsc/runner.h"
#include "nsc/signer.h"

namespace corvane::nsc {
namespace {

// An nkeys seed of an account: "SA" and 56 more base32 characters.
bool accountSeed(const std::string& text) {
  return text.size() == 58 && text[1] == 'A' && IsSeed(text);
}

// The first signing key of an account of the store with that role, as a phrase.
std::string roleNamed(const Store& store, const std::string& role) {
  if (!store.Op) return {};
  for (const Account& acct : store.Op->Accounts) {
    if (!KeysOfRole(acct, role).empty()) {
      return "the signing key of account " + acct.Name + " with role " + role;
    }
  }
  return {};
}

// What a key file holds, read once and wiped.
struct FileKey {
  std::optional<std::string> key;
  std::string accountKey;  // as AccountKey phrases it
};

FileKey fromFile(const Store& store, const std::string& flag) {
  FileKey out;
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(expandHome(flag), ec);
  if (ec) return out;
  const std::string listed = path.lexically_normal().string();
  for (const auto& [pub, key] : store.Keys) {
    if (key.KeyPath != listed) continue;
    out.key = pub;
    if (jwt::IsPublicKey(pub, jwt::KeyRole::Account)) out.accountKey = AccountKeyPhrase(store, pub);
    return out;
  }
  auto content = ReadFile(path.string());
  if (!content) return out;
  std::string text(base::TrimSpace(*content));
  jwt::Wipe(*content);
  if (IsSeed(text)) {
    if (auto pub = jwt::PublicKeyOfSeed(text)) out.key = *pub;
    if (accountSeed(text)) out.accountKey = "the account seed in " + flag;
  } else if (jwt::IsPublicKey(text, jwt::KeyRole::Operator) ||
             jwt::IsPublicKey(text, jwt::KeyRole::Account)) {
    out.key = text;
    if (text[0] == 'A') out.accountKey = AccountKeyPhrase(store, text);
  }
  jwt::Wipe(text);
  return out;
}

}  // namespace

std::vector<std::string> KeysOfRole(const Account& acct, const std::string& role) {
  std::vector<std::string> keys;
  if (!acct.Claims) return keys;
  for (const auto& [key, scope] : acct.Claims->SigningKeys) {
    if (scope && scope->Role == role) keys.push_back(key);
  }
  return keys;
}

std::string AccountKeyPhrase(const Store& store, const std::string& pub) {
  if (const Account* acct = store.AccountByKey(pub)) return "the key of account " + acct->Name;
  if (store.Op) {
    for (const Account& acct : store.Op->Accounts) {
      if (acct.Claims && acct.Claims->SigningKeys.contains(pub)) {
        return "a signing key of account " + acct.Name;
      }
    }
  }
  return "the account key " + ShortKey(pub);
}

KeyFlag::KeyFlag(const Store& store, std::string text) : store_(store), text_(std::move(text)) {
  if (text_.empty()) return;
  role_ = roleNamed(store, text_);
  literal_ = KeyText(text_);
  if (literal_) {
    if (!IsSeed(text_)) {
      key_ = text_;
      if (jwt::IsPublicKey(text_, jwt::KeyRole::Account)) {
        accountKey_ = AccountKeyPhrase(store, text_);
      }
    } else {
      if (auto pub = jwt::PublicKeyOfSeed(text_)) key_ = *pub;
      if (accountSeed(text_)) accountKey_ = "an account seed";
    }
  } else {
    file_ = Exists(expandHome(text_));
    FileKey held = fromFile(store, text_);
    key_ = std::move(held.key);
    accountKey_ = std::move(held.accountKey);
  }
  // nsc takes a role before anything else.
  if (!role_.empty()) accountKey_ = role_;
}

KeyFlag::~KeyFlag() {
  jwt::Wipe(text_);
}

std::optional<std::string> KeyFlag::KeyBeyondRoles() const {
  if (!literal_ && !role_.empty()) return std::nullopt;
  return key_;
}

const FlagSigner& KeyFlag::SignerFor(const Account& acct) const {
  if (auto it = signers_.find(&acct); it != signers_.end()) return it->second;
  FlagSigner signer;
  bool found = false;
  if (acct.Claims && !text_.empty()) {
    for (const std::string& key : KeysOfRole(acct, text_)) {
      // Unknown (nsc's key listing failed) counts as held: nothing is claimed then.
      if (store_.KeyStored(key).value_or(true)) {
        signer.Key = key;
        signer.Role = true;
        found = true;
        break;
      }
    }
  }
  if (!found && !literal_ && !file_) {
    signer.Fallback = true;
    if (acct.Claims) signer.Key = acct.Claims->Claims.Subject;
  } else if (!found) {
    signer.Key = key_.value_or("");
  }
  return signers_.emplace(&acct, std::move(signer)).first->second;
}

}  // namespace corvane::nsc
