#pragma once
// What the account and operator editors share with other editors: the
// signing-key row, and the account editor's reader (the add-account editor
// reuses it with the account editor's rows).

#include <memory>
#include <string>
#include <vector>

#include "nsc/edits/account.h"
#include "nsc/store.h"
#include "ui/editor/editor.h"
#include "ui/editor/field.h"

namespace corvane::ui {

/// The "sk" row: the keys as a list, the hint, a key list on enter (prefix 'A'
/// for an account's keys, 'O' for the operator's), a note per key read from
/// store, and a check that every item is "generate" or a key of that prefix.
Field signingKeyField(std::shared_ptr<const nsc::Store> store, const std::vector<std::string>& keys,
                      const std::string& hint, char prefix);

/// base as edited in the account editor's rows. JetStream is read only when
/// base has no tiers and the rows offer it (not on the system account); with
/// JetStream on and no storage at all, memory and disk become -1. No failure:
/// every row was checked on OK.
nsc::AccountSpec accountFromEditor(const Editor& ed, nsc::AccountSpec base);

}  // namespace corvane::ui
