// The signing-key row of the account and operator editors: its key list,
// the note that names each key, and the check of typed keys.
#include "nsc/claims.h"
#include "ui/actions/entity_editors.h"
#include "ui/actions/key_list.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

std::string keyNote(const nsc::Store& store, const std::string& item) {
  if (item == "generate") return "generate: a new key pair";
  std::string note = nsc::ShortKey(item);
  const std::optional<bool> stored = store.KeyStored(item);
  if (!stored) return note + " (whether its private key is here is unknown)";
  if (!*stored) return note + " (private key not here)";
  note += " (in the keystore)";
  if (auto scope = scopeIn(store, item)) note += ", scoped: " + scope->Role;
  return note;
}

}  // namespace

Field signingKeyField(std::shared_ptr<const nsc::Store> store, const std::vector<std::string>& keys,
                      const std::string& hint, char prefix) {
  Field f = listField("sk", "Signing keys", keys, hint);
  f.pick = [prefix](Model& m, Field& row) { return m.pickSigningKeys(row, prefix); };
  if (store) {
    f.annotate = [store](const std::string& text) {
      std::vector<std::string> notes;
      for (const std::string& item : nsc::SplitList(text)) notes.push_back(keyNote(*store, item));
      return nsc::JoinList(notes);
    };
  }
  // nsc refuses a signing key of the wrong kind only when the plan runs.
  const std::string wrong =
      keyKindMessage(prefix == 'O' ? "Operator public key" : "Account public key", prefix);
  f.validate = [prefix, wrong](const std::string& text) -> std::optional<std::string> {
    for (const std::string& item : nsc::SplitList(text)) {
      if (item == "generate") continue;
      if (!keyOfKind(item, prefix)) return wrong + " (or generate)";
    }
    return std::nullopt;
  };
  return f;
}

}  // namespace corvane::ui
