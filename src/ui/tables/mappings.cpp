// The subject mappings table of an account: one row per weighted target, its
// keys and the mapping editor. Edits and deletes work from the mappings as
// stored, since nsc finds a target by destination and cluster.
#include <algorithm>

#include "nsc/edits/mappings.h"
#include "ui/actions/editor_sections.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/tables/account_rows.h"

namespace corvane::ui {
namespace {

nsc::StoredMappings storedOf(const nsc::Account& acct) {
  return acct.Claims ? acct.Claims->Mappings : nsc::StoredMappings{};
}

std::optional<std::string> validWeight(const std::string& text) {
  const Expected<int64_t> weight = nsc::ParseLimit(text);
  if (!weight || *weight < 1 || *weight > 100) return "a percentage from 1 to 100";
  return std::nullopt;
}

// What nsc leaves of 100 % for a new target of from in the cluster: the
// other targets' weights (an absent one is 100) count, while a target with
// the same destination and cluster would be replaced and does not.
int64_t weightLeft(const nsc::StoredMappings& stored, const std::string& from,
                   const std::string& to, const std::string& cluster) {
  int64_t left = 100;
  const auto it = stored.find(from);
  if (it == stored.end()) return left;
  for (const jwt::WeightedMapping& m : it->second) {
    if (m.Cluster != cluster || m.Subject == to) continue;
    left -= m.Weight == 0 ? 100 : m.Weight;
  }
  return std::max<int64_t>(left, 0);
}

}  // namespace

term::Cmd Model::showMappings(const nsc::Account* acct) {
  return showAccountTable(acct, "Mappings of which account?", &Model::mappingsTable);
}

Table Model::mappingsTable(const nsc::Account& acct) const {
  Table t = accountTable(tableMappings, acct, store);
  t.title = "Subject mappings of account " + acct.Name;
  t.desc =
      "Messages published to a source subject are delivered to the destination; weights split "
      "traffic between several destinations.";
  t.help = {"a", "add", "enter/e", "edit weight", "d", "delete", "esc", "back"};
  t.empty = "no mappings (a adds one)";
  t.cols = {{"From", 0}, {"To", 0}, {"Weight", 8}, {"Cluster", 16}};
  for (const nsc::MappingEntry& e : nsc::MappingList(storedOf(acct))) {
    t.rows.push_back({{e.From, e.To, std::to_string(e.Weight) + "%", e.Cluster}, nullptr, e});
  }
  return t;
}

term::Cmd Model::mappingKeys(const std::string& key) {
  const nsc::Account& acct = *tbl->acct;
  if (key == "a") return editMapping(acct, nullptr);
  const nsc::MappingEntry* entry = tbl->selectedAs<nsc::MappingEntry>();
  if (entry == nullptr) return nullptr;
  if (key == "e" || key == "enter") return editMapping(acct, entry);
  if (key == "d" || key == "x" || key == "delete") {
    return runPlan(
        nsc::DeleteMapping(acct.Name, entry->From, entry->To, entry->Cluster, storedOf(acct)));
  }
  return nullptr;
}

term::Cmd Model::editMapping(const nsc::Account& acct, const nsc::MappingEntry* entry) {
  const bool isNew = entry == nullptr;
  const nsc::MappingEntry listed = isNew ? nsc::MappingEntry{} : *entry;
  std::vector<Field> rows = {section("Mapping")};
  if (isNew) {
    rows.push_back(textField("from", "From subject", "", "the subject clients publish to",
                             "required", validSubject));
    rows.push_back(textField("to", "To subject", "",
                             "where the message goes ($1… reuse wildcard tokens of the source)",
                             "required", validSubject));
  } else {
    rows.push_back(infoField("From subject", listed.From));
    rows.push_back(infoField("To subject", listed.To));
  }
  Field weight = intField("weight", "Weight %", isNew ? 100 : listed.Weight,
                          "1-100; several entries for one source split the traffic");
  // Refused while the editor is open rather than after it closed.
  weight.validate = validWeight;
  rows.push_back(std::move(weight));
  rows.push_back(textField("cluster", "Cluster", listed.Cluster,
                           "only apply in this cluster (blank: everywhere)", "(all)"));
  const std::string title = isNew ? "Add mapping to " + acct.Name : "Edit mapping " + listed.From;
  const std::string account = acct.Name;
  const nsc::StoredMappings stored = storedOf(acct);
  Editor ed = newEditor(title, std::move(rows), width, height);
  if (isNew) {
    // The weight starts as what is left for the subject typed, and follows
    // the subject, destination and cluster until the weight is typed itself.
    ed.committed = [stored, offered = ed.get("weight").text](Editor& e) mutable {
      for (Field& f : e.fields) {
        if (f.key != "weight" || f.text != offered) continue;
        offered = std::to_string(weightLeft(stored, e.str("from"), e.str("to"), e.str("cluster")));
        f.text = offered;
      }
    };
  }
  openEditor(std::move(ed), [account, listed, isNew, stored](Model& m, Editor& e) {
    nsc::MappingEntry edited = listed;
    if (isNew) {
      edited.From = e.str("from");
      edited.To = e.str("to");
    }
    edited.Weight = static_cast<uint8_t>(e.int64("weight").value_or(100));
    edited.Cluster = e.str("cluster");
    if (isNew) {
      return m.runPlan(
          nsc::AddMapping(account, edited.From, edited.To, edited.Weight, edited.Cluster));
    }
    return m.runPlan(nsc::EditMapping(account, listed, edited, stored));
  });
  return nullptr;
}

}  // namespace corvane::ui
