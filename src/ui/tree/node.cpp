/*
 * Answers questions about one tree row by checking which of its operator, account or user pointers
 * is set, in that order, and reading the matching field or calling the matching nsc helper. The
 * empty node, and fields a kind lacks, get shared static empty values, so the references returned
 * never dangle. The public key and tags are reached through the decoded claims, so an entity
 * without claims has neither. Warnings and link details come from nsc functions, given the entity
 * itself.
 */
#include "ui/tree/node.h"

#include "nsc/plan_targets.h"

namespace corvane::ui {
namespace {

// Static, so the const references returned for missing values stay valid for the whole program.
const std::string kEmpty;
const nsc::SymLink kNoLink;
const std::vector<std::string> kNoTags;

}  // namespace

const std::string& Node::name() const {
  if (op != nullptr) return op->Name;
  if (acct != nullptr) return acct->Name;
  if (user != nullptr) return user->Name;
  return kEmpty;
}

const jwt::Common* Node::claims() const {
  if (op != nullptr) return op->Claims ? &op->Claims->Claims : nullptr;
  if (acct != nullptr) return acct->Claims ? &acct->Claims->Claims : nullptr;
  if (user != nullptr) return user->Claims ? &user->Claims->Claims : nullptr;
  return nullptr;
}

const std::string& Node::pub() const {
  const jwt::Common* c = claims();
  return c != nullptr ? c->Subject : kEmpty;
}

// Each check overwrites e, so the last set pointer wins. Node::Of sets exactly one of them.
const Error* Node::err() const {
  const std::optional<Error>* e = nullptr;
  if (op != nullptr) e = &op->Err;
  if (acct != nullptr) e = &acct->Err;
  if (user != nullptr) e = &user->Err;
  return e != nullptr && e->has_value() ? &**e : nullptr;
}

bool Node::verified() const {
  if (op != nullptr) return op->Verified;
  if (acct != nullptr) return acct->Verified;
  if (user != nullptr) return user->Verified;
  return false;
}

bool Node::untrusted() const {
  if (op != nullptr) return op->Untrusted;
  if (acct != nullptr) return acct->Untrusted;
  if (user != nullptr) return user->Untrusted;
  return false;
}

const nsc::Account* Node::account() const {
  if (acct != nullptr) return acct;
  if (user != nullptr) return user->Acct;
  return nullptr;
}

// Only a user can be revoked; the operator and accounts always answer false.
bool Node::revoked() const {
  return user != nullptr && nsc::RevokedBy(*user).has_value();
}

std::optional<std::string> Node::misnamedAs() const {
  if (acct != nullptr) return nsc::MisnamedAs(*acct);
  if (user != nullptr) return nsc::MisnamedAs(*user);
  return std::nullopt;
}

std::string Node::misnamedWarning() const {
  if (acct != nullptr) return nsc::MisnamedWarning(*acct);
  if (user != nullptr) return nsc::MisnamedWarning(*user);
  return "";
}

const std::string& Node::linkTarget() const {
  if (op != nullptr) return op->LinkTarget;
  if (acct != nullptr) return acct->LinkTarget;
  if (user != nullptr) return user->LinkTarget;
  return kEmpty;
}

const nsc::SymLink& Node::linkedDir() const {
  if (op != nullptr) return op->LinkedDir;
  if (acct != nullptr) return acct->LinkedDir;
  return kNoLink;
}

std::string Node::linkedDirName() const {
  if (op != nullptr) return nsc::LinkedDirName(*op);
  if (acct != nullptr) return nsc::LinkedDirName(*acct);
  return "";
}

// Takes the JWT link of whichever entity is set. There is nothing to warn about when there is no
// link or when it is the entity's own directory link.
std::string Node::jwtLinkWarning() const {
  nsc::SymLink via;
  if (op != nullptr) via = nsc::JWTLinkOf(*op);
  if (acct != nullptr) via = nsc::JWTLinkOf(*acct);
  if (user != nullptr) via = nsc::JWTLinkOf(*user);
  // A directory of its own is told by linkedDirWarning.
  if (via.empty() || via.Path == linkedDir().Path) return "";
  // The path of the set entity, chosen in the same order as the link above.
  const std::string& path = op != nullptr ? op->Path : acct != nullptr ? acct->Path : user->Path;
  return nsc::LinkWarning(path, via);
}

std::string Node::linkedDirWarning() const {
  if (op != nullptr) return nsc::LinkedDirWarning(*op);
  if (acct != nullptr) return nsc::LinkedDirWarning(*acct);
  return "";
}

const std::vector<std::string>& Node::tags() const {
  const jwt::Common* c = claims();
  return c != nullptr ? c->Tags : kNoTags;
}

}  // namespace corvane::ui
