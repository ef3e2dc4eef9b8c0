// The keys table: every key nsc lists for the store, by kind and name, with
// whether its private key is in the keystore. nsc files the curve key of an
// authorization callout among the account keys; it is shown as what it is.
#include <algorithm>
#include <string_view>

#include "base/printable.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {
namespace {

std::string_view kindOf(const nsc::KeyInfo& key) {
  return key.Curve ? std::string_view("curve") : std::string_view(key.ExpectedKind);
}

// Operator keys first (with any kind nsc may add later), then accounts,
// users, and the curve keys last.
int rank(const nsc::KeyInfo& key) {
  const std::string_view kind = kindOf(key);
  if (kind == "account") return 1;
  if (kind == "user") return 2;
  if (kind == "curve") return 3;
  return 0;
}

// A key with its rank worked out once: the sort compares it in place.
struct RankedKey {
  int rank;
  const nsc::KeyInfo* key;

  bool operator<(const RankedKey& o) const {
    if (rank != o.rank) return rank < o.rank;
    if (const int c = key->Name.compare(o.key->Name); c != 0) return c < 0;
    return key->Pub < o.key->Pub;
  }
};

// The keys in the table's order, each row made from its key as it is drawn:
// on a store of a hundred thousand keys, copies of their texts would be
// about as large as the rest of the interface's memory.
class KeyRows : public RowSource {
 public:
  KeyRows(std::shared_ptr<const nsc::Store> store, std::vector<const nsc::KeyInfo*> keys)
      : store_(std::move(store)), keys_(std::move(keys)) {}

  size_t size() const override { return keys_.size(); }

  trow at(size_t i) const override {
    const nsc::KeyInfo& key = *keys_[i];
    // Names and paths come from nsc's listing: shown as visible characters.
    return trow(std::vector<std::string>{base::Printable(key.Name), base::Printable(kindOf(key)),
                                         base::Printable(key.Pub), key.Signing ? "yes" : "",
                                         key.Stored() ? "yes" : "no", base::Printable(key.KeyPath)},
                key.Stored() ? nullptr : &palette().warnStyle, &key);
  }

 private:
  std::shared_ptr<const nsc::Store> store_;  // where the keys live
  std::vector<const nsc::KeyInfo*> keys_;
};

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
  std::shared_ptr<Table> t = sharedKeysTable();
  // Opened anew, the table starts at the top, as any table does.
  if (t != tbl || scr != screenTable) {
    t->cursor = 0;
    t->offset = 0;
  }
  t->setSize(width, height);
  tbl = std::move(t);
  scr = screenTable;
  return nullptr;
}

std::shared_ptr<Table> Model::sharedKeysTable() {
  if (keysTbl && keysTbl->store == store) return keysTbl;
  // The table a worker builds after the load: taken, waited for while it
  // is being built, or built here if the worker has not come to it yet.
  if (!keysBuild || keysBuild->store() != store.get()) {
    keysBuild = std::make_shared<KeysTableBuild>(store);
  }
  keysTbl = keysBuild->Get();
  return keysTbl;
}

std::shared_ptr<Table> KeysTableBuild::Get() {
  std::call_once(once_, [this] { table_ = std::make_shared<Table>(KeysTableOf(store_)); });
  return table_;
}

Table KeysTableOf(const std::shared_ptr<const nsc::Store>& store) {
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
  std::vector<RankedKey> ranked;
  ranked.reserve(store->Keys.size());
  for (const auto& [pub, key] : store->Keys) ranked.push_back({rank(key), &key});
  std::sort(ranked.begin(), ranked.end());
  std::vector<const nsc::KeyInfo*> keys;
  keys.reserve(ranked.size());
  for (const RankedKey& r : ranked) keys.push_back(r.key);
  t.source = std::make_shared<KeyRows>(store, std::move(keys));
  return t;
}

Table Model::keysTable() const {
  return KeysTableOf(store);
}

term::Cmd Model::buildKeysTable() {
  keysBuild.reset();
  if (!store || !store->Op) return nullptr;
  if (keysTbl && keysTbl->store == store) return nullptr;  // shown over the load: built
  // Sorting a hundred thousand keys takes a few hundredths of a second: done
  // on a worker once the store is in, the table opens at once.
  keysBuild = std::make_shared<KeysTableBuild>(store);
  return [build = keysBuild]() -> term::Msg {
    auto msg = std::make_shared<KeysBuiltMsg>();
    msg->table = build->Get();
    return term::Msg{std::shared_ptr<term::AppMsg>(std::move(msg))};
  };
}

term::Cmd Model::onKeysBuilt(const KeysBuiltMsg& msg) {
  if (msg.table && msg.table->store == store) {
    if (!keysTbl) keysTbl = msg.table;
    if (keysTbl == msg.table) {
      keysBuild.reset();
      return nullptr;
    }
  }
  // Built for a store replaced since, or opened meanwhile: let go of it on
  // a worker, as the store it keeps may be the last hold on a large one.
  return [table = msg.table]() mutable -> term::Msg {
    table.reset();
    return term::Msg{std::shared_ptr<term::AppMsg>(std::make_shared<ReleasedMsg>())};
  };
}

term::Cmd Model::keysKeys(const std::string& key) {
  if (key == "a") return generateNkey();
  if (key == "E") return exportKeysToDir();
  if (key == "I") return importKeysFromDir();
  return nullptr;
}

}  // namespace corvane::ui
