#include "ui/tree/node.h"

namespace corvane::ui {

std::string Node::name() const {
  if (op) return op->Name;
  if (acct) return acct->Name;
  if (user) return user->Name;
  return "";
}

const jwt::Common* Node::claims() const {
  if (op && op->Claims) return &op->Claims->Claims;
  if (acct && acct->Claims) return &acct->Claims->Claims;
  if (user && user->Claims) return &user->Claims->Claims;
  return nullptr;
}

std::string Node::pub() const {
  const jwt::Common* c = claims();
  return c ? c->Subject : "";
}

std::optional<Error> Node::err() const {
  if (op) return op->Err;
  if (acct) return acct->Err;
  if (user) return user->Err;
  return std::nullopt;
}

bool Node::verified() const {
  if (op) return op->Verified;
  if (acct) return acct->Verified;
  if (user) return user->Verified;
  return false;
}

const nsc::Account* Node::account() const {
  if (acct) return acct;
  if (user) return user->Acct;
  return nullptr;
}

}  // namespace corvane::ui
