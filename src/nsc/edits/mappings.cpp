#include "nsc/edits/mappings.h"

#include <utility>

#include "nsc/flags.h"

namespace corvane::nsc {

namespace {

ArgList addArgs(const std::string& account, const std::string& from, const std::string& to,
                uint8_t weight, const std::string& cluster) {
  flagSet f({"add", "mapping", "-a", account, "--from", from, "--to", to});
  if (weight != 0 && weight != 100) f.num("--weight", weight);
  f.str("--cluster", cluster);
  return std::move(f.Args);
}

// nsc's delete mapping joins the list at twice the index of the target it
// removes, so only the first two targets of a subject are deleted cleanly.
constexpr size_t kCleanDeletes = 2;

void addDeletion(Plan& plan, const std::string& account, const std::string& from,
                 const std::string& to, const std::string& cluster, const StoredMappings& stored) {
  size_t index = 0;
  const std::vector<jwt::WeightedMapping>* targets = nullptr;
  if (auto it = stored.find(from); it != stored.end() && !to.empty()) {
    targets = &it->second;
    while (index < targets->size() &&
           ((*targets)[index].Subject != to || (*targets)[index].Cluster != cluster)) {
      ++index;
    }
  }
  if (targets == nullptr || index < kCleanDeletes || index >= targets->size()) {
    flagSet f({"delete", "mapping", "-a", account, "--from", from});
    f.str("--to", to);
    f.str("--cluster", cluster);
    plan.AddDanger("delete the mapping", std::move(f.Args));
    return;
  }
  plan.AddDanger("delete every target of " + from + " (nsc cannot delete this one alone)",
                 {"delete", "mapping", "-a", account, "--from", from});
  for (size_t i = 0; i < targets->size(); ++i) {
    if (i == index) continue;
    const jwt::WeightedMapping& keep = (*targets)[i];
    plan.Add("add back the target " + keep.Subject,
             addArgs(account, from, keep.Subject, keep.Weight, keep.Cluster));
  }
  plan.Notes.push_back(
      "nsc's delete mapping loses the targets after the one removed when it is the third or "
      "later of a subject: every target of the subject is deleted and the others are added back "
      "in their order");
}

}  // namespace

Plan AddMapping(const std::string& account, const std::string& from, const std::string& to,
                uint8_t weight, const std::string& cluster) {
  Plan plan;
  plan.Title = "Map " + from + " → " + to + " in account " + account;
  plan.Add("add or update the mapping entry", addArgs(account, from, to, weight, cluster));
  return plan;
}

Plan EditMapping(const std::string& account, const MappingEntry& oldEntry,
                 const MappingEntry& newEntry, const StoredMappings& stored) {
  if (oldEntry.From == newEntry.From && oldEntry.To == newEntry.To &&
      oldEntry.Cluster == newEntry.Cluster) {
    return AddMapping(account, newEntry.From, newEntry.To, newEntry.Weight, newEntry.Cluster);
  }
  Plan plan;
  plan.Title = "Map " + newEntry.From + " → " + newEntry.To + " in account " + account;
  addDeletion(plan, account, oldEntry.From, oldEntry.To, oldEntry.Cluster, stored);
  plan.Add("add the mapping entry",
           addArgs(account, newEntry.From, newEntry.To, newEntry.Weight, newEntry.Cluster));
  plan.Notes.insert(plan.Notes.begin(),
                    "nsc finds a mapping entry by destination and cluster: the entry as it was "
                    "is deleted before the changed one is added");
  return plan;
}

Plan DeleteMapping(const std::string& account, const std::string& from, const std::string& to,
                   const std::string& cluster, const StoredMappings& stored) {
  Plan plan;
  plan.Title = "Delete mapping " + from + " in account " + account;
  addDeletion(plan, account, from, to, cluster, stored);
  return plan;
}

}  // namespace corvane::nsc
