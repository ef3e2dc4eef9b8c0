// The keys table: every key nsc lists for the store, by kind and name, with
// whether its private key is in the keystore. nsc files the curve key of an
// authorization callout among the account keys; it is shown as what it is.
#include <algorithm>

#include "base/printable.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {
namespace {

std::string kindOf(const nsc::KeyInfo& key) {
  return key.Curve ? "curve" : key.ExpectedKind;
}

// Operator keys first (with any kind nsc may add later), then accounts,
// users, and the curve keys last.
int rank(const nsc::KeyInfo& key) {
  const std::string kind = kindOf(key);
  if (kind == "account") return 1;
  if (kind == "user") return 2;
  if (kind == "curve") return 3;
  return 0;
}

// Why nsc listed no key, when its listing failed or was not run: the load's
// warning about it.
std::string listingFailure(const nsc::Store& store) {
  for (const std::string& warning : store.Warnings) {
    if (warning.starts_with("list keys: ")) return warning;
  }
  return "list keys failed";
}

}  // namespace

term::Cmd Model::showKeys() {
  if (!store || !store->Op) return nullptr;
  openTable(keysTable());
  return nullptr;
}

Table Model::keysTable() const {
  Table t;
  t.kind = ui::tableKeys;  // the kind, not the member of that name
  t.title = "Keys of operator " + base::Printable(store && store->Op ? store->Op->Name : "");
  t.desc =
      "Every key nsc knows for this operator (nsc list keys -A): identity and signing keys, and "
      "whether the private key is in the keystore.";
  t.cols = {{"Entity", 22}, {"Kind", 9},   {"Public key", 56},
            {"Signing", 8}, {"Stored", 7}, {"Key file", 0}};
  t.help = {"a",   "generate an nkey",
            "E",   "export keys to a directory",
            "I",   "import keys from a directory",
            "esc", "back"};
  t.empty = "nsc list keys returned nothing";
  t.store = store;
  if (!store) return t;
  if (!store->KeysListed) t.empty = "no key is known: " + base::Printable(listingFailure(*store));
  std::vector<const nsc::KeyInfo*> keys;
  for (const auto& [pub, key] : store->Keys) keys.push_back(&key);
  std::sort(keys.begin(), keys.end(), [](const nsc::KeyInfo* a, const nsc::KeyInfo* b) {
    return std::tuple(rank(*a), a->Name, a->Pub) < std::tuple(rank(*b), b->Name, b->Pub);
  });
  for (const nsc::KeyInfo* key : keys) {
    // Names and paths come from nsc's listing: shown as visible characters.
    t.rows.push_back(trow{base::PrintableAll(std::vector<std::string>{
                              key->Name, kindOf(*key), key->Pub, key->Signing ? "yes" : "",
                              key->Stored() ? "yes" : "no", key->KeyPath}),
                          key->Stored() ? nullptr : &palette().warnStyle, *key});
  }
  return t;
}

term::Cmd Model::keysKeys(const std::string& key) {
  if (key == "a") return generateNkey();
  if (key == "E") return exportKeysToDir();
  if (key == "I") return importKeysFromDir();
  return nullptr;
}

}  // namespace corvane::ui
