#pragma once
// Which key nsc signs a command with when the session gives -K. nsc reads -K
// as a role of the current account before anything else, so a role (or any
// account key) given for users also signs the account JWT itself, which nsc
// validate and every server then reject.

#include <optional>
#include <string>

#include "nsc/key_flag.h"
#include "nsc/plan.h"
#include "nsc/runner.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// Whether nsc signs what the command writes with an operator key (the
/// operator's own or one of its signing keys), or takes -K as the new
/// operator's key: every change to an account JWT (edits, exports, imports,
/// mappings, revocations, the authorization callout, account signing keys,
/// deleting users), adding, deleting, renaming and importing accounts, and
/// editing or adding an operator.
bool OperatorSigns(const ArgList& args);

/// When keyFlag names an account key (KeyFlag::AccountKey), marks the plan's
/// operator-signed commands (restore and undo steps too) WithoutKey and
/// notes it, so that nsc signs them with an operator key of the keystore;
/// otherwise leaves the plan as it is.
void LeaveAccountKeyOff(Plan& plan, const KeyFlag& keyFlag);

/// Why nsc must not sign the plan with -K: the first command (restore and
/// undo steps too) that nsc runs with -K and signs a JWT with it, whose -K key (given as
/// a public key, a seed or a key file holding either) is neither the key that
/// must issue that JWT (the operator's for operator-signed commands, the
/// account's for adding and editing its users and its activation tokens)
/// nor one of its signing keys; the message names both. None when every such
/// command is signed right, or when -K is a role (nsc resolves it per
/// account: RoleMissing judges it) or its key cannot be told.
std::optional<Error> WrongSigner(const Store& store, const Plan& plan, const KeyFlag& keyFlag);

/// Whether a -K value is a public key or a seed as it stands, rather than a
/// role or the path of a key file.
bool KeyText(const std::string& keyFlag);

/// Why corvane refuses the -K value at start: "-K holds a user seed, …", or
/// "-K names the file …, which holds a user seed, …" for a file that nsc
/// would read the seed from ("~/" expanded, relative to the working
/// directory); a user key issues no JWT that nsc writes. None for any other
/// value, and for a file that cannot be read (never blocking on a FIFO).
std::optional<std::string> UserSeedGiven(const std::string& keyFlag);

}  // namespace corvane::nsc
