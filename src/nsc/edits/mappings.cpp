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
  // Should a later command fail, what the delete removed is added back (nsc's
  // add updates a target that is still there).
  const auto restore = [&](size_t only) {
    std::vector<Command> steps;
    for (size_t i = 0; i < targets.size(); ++i) {
      if (only < targets.size() && i != only) continue;
      const jwt::WeightedMapping& w = targets[i];
      steps.push_back(Command{addArgs(account, from, w.Subject, w.Weight, w.Cluster),
                              "add back the target " + w.Subject,
                              false,
                              {},
                              {}});
    }
    return steps;
  };
  if (to.empty() || index < kCleanDeletes || index >= targets.size()) {
    flagSet f({"delete", "mapping", "-a", account, "--from", from});
    f.str("--to", to);
    f.str("--cluster", cluster);
    plan.AddDanger("delete the mapping", std::move(f.Args));
    if (!to.empty() && index < targets.size()) plan.Cmds.back().Restore = restore(index);
    return;
  }
  plan.AddDanger("delete every target of " + from + " (nsc cannot delete this one alone)",
                 {"delete", "mapping", "-a", account, "--from", from});
  plan.Cmds.back().Restore = restore(targets.size());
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

// Whether nsc takes the targets of one subject: neither the targets of one
// cluster nor those without a cluster weigh more than 100 in all (0 is 100).
bool weightsFit(const std::vector<jwt::WeightedMapping>& targets) {
  std::map<std::string, unsigned> total;
  for (const jwt::WeightedMapping& w : targets) {
    total[w.Cluster] += w.Weight == 0 ? 100u : w.Weight;
    if (total[w.Cluster] > 100) return false;
  }
  return true;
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
  const ArgList addNew =
      addArgs(account, newEntry.From, newEntry.To, newEntry.Weight, newEntry.Cluster);
  const std::vector<jwt::WeightedMapping> targets = targetsOf(stored, oldEntry.From);
  std::vector<jwt::WeightedMapping> both = targets;
  if (oldEntry.From == newEntry.From) {
    // What the add leaves: the entry of that destination and cluster
    // updated, or a new one at the end.
    auto same = [&](const jwt::WeightedMapping& w) {
      return w.Subject == newEntry.To && w.Cluster == newEntry.Cluster;
    };
    auto it = std::find_if(both.begin(), both.end(), same);
    if (it == both.end()) {
      both.push_back({newEntry.To, newEntry.Weight, newEntry.Cluster});
    } else {
      it->Weight = newEntry.Weight;
    }
    // Adding first loses nothing when nsc refuses the new entry, but nsc
    // refuses it whenever the old and the new entry together weigh too much:
    // then, when the new one fits alone, the old one goes first.
    std::vector<jwt::WeightedMapping> alone = both;
    std::erase_if(alone, [&](const jwt::WeightedMapping& w) {
      return w.Subject == oldEntry.To && w.Cluster == oldEntry.Cluster;
    });
    if (!weightsFit(both) && weightsFit(alone)) {
      addDeletion(plan, account, oldEntry.From, oldEntry.To, oldEntry.Cluster, targets);
      plan.Add("add the mapping entry", addNew);
      plan.Notes.insert(plan.Notes.begin(),
                        "nsc finds a mapping entry by destination and cluster, and with both "
                        "entries the weights would exceed 100%: the entry as it was is deleted "
                        "and the changed entry added");
      return plan;
    }
  }
  plan.Add("add the mapping entry", addNew);
  addDeletion(plan, account, oldEntry.From, oldEntry.To, oldEntry.Cluster, both);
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
