#pragma once
// The check of a public key typed into an add dialog: nsc's -k also takes a
// seed or a key file, and either would end up on the command line and in the
// result, so only a public key of the entity's kind passes.

#include "jwt/nkeys.h"
#include "ui/forms/form.h"

namespace corvane::ui {

/// Passes an empty text (nsc generates the key pair) or a valid public key of
/// the role (an account or a user); else "an account public key is 56
/// characters starting with A" or its user counterpart. The message never
/// repeats the text, which may be a secret.
Validator publicKeyCheck(jwt::KeyRole role);

}  // namespace corvane::ui
