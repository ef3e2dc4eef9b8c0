#include "nsc/edits/mappings.h"

#include <algorithm>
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
                 const std::string& to, const std::string& cluster,
                 const std::vector<jwt::WeightedMapping>& targets) {
  size_t index = 0;
  while (index < targets.size() &&
         (targets[index].Subject != to || targets[index].Cluster != cluster)) {
    ++index;
  }
  if (to.empty() || index < kCleanDeletes || index >= targets.size()) {
    flagSet f({"delete", "mapping", "-a", account, "--from", from});
    f.str("--to", to);
    f.str("--cluster", cluster);
    plan.AddDanger("delete the mapping", std::move(f.Args));
    return;
  }
  plan.AddDanger("delete every target of " + from + " (nsc cannot delete this one alone)",
                 {"delete", "mapping", "-a", account, "--from", from});
  for (size_t i = 0; i < targets.size(); ++i) {
    if (i == index) continue;
    const jwt::WeightedMapping& keep = targets[i];
    plan.Add("add back the target " + keep.Subject,
             addArgs(account, from, keep.Subject, keep.Weight, keep.Cluster));
  }
  plan.Notes.push_back(
      "nsc's delete mapping loses the targets after the one removed when it is the third or "
      "later of a subject: every target of the subject is deleted and the others are added back "
      "in their order");
}

std::vector<jwt::WeightedMapping> targetsOf(const StoredMappings& stored, const std::string& from) {
  auto it = stored.find(from);
  return it == stored.end() ? std::vector<jwt::WeightedMapping>{} : it->second;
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
  // Adding first loses nothing when nsc refuses the new entry (its weights):
  // with the old entry still there the list is as valid as the stored one.
  plan.Add("add the mapping entry",
           addArgs(account, newEntry.From, newEntry.To, newEntry.Weight, newEntry.Cluster));
  std::vector<jwt::WeightedMapping> targets = targetsOf(stored, oldEntry.From);
  if (oldEntry.From == newEntry.From) {
    // What the add leaves: the entry of that destination and cluster
    // updated, or a new one at the end.
    auto same = [&](const jwt::WeightedMapping& w) {
      return w.Subject == newEntry.To && w.Cluster == newEntry.Cluster;
    };
    auto it = std::find_if(targets.begin(), targets.end(), same);
    if (it == targets.end()) {
      targets.push_back({newEntry.To, newEntry.Weight, newEntry.Cluster});
    } else {
      it->Weight = newEntry.Weight;
    }
  }
  addDeletion(plan, account, oldEntry.From, oldEntry.To, oldEntry.Cluster, targets);
  plan.Notes.insert(plan.Notes.begin(),
                    "nsc finds a mapping entry by destination and cluster: the changed entry is "
                    "added and the entry as it was deleted");
  return plan;
}

Plan DeleteMapping(const std::string& account, const std::string& from, const std::string& to,
                   const std::string& cluster, const StoredMappings& stored) {
  Plan plan;
  plan.Title = "Delete mapping " + from + " in account " + account;
  addDeletion(plan, account, from, to, cluster, targetsOf(stored, from));
  return plan;
}

}  // namespace corvane::nsc
