/*
 * Turns an account's JetStream tiers into TierSpec records and builds the nsc plans that add, edit
 * or remove one tier. Every command is an `edit account -n <account>` with --js-tier or
 * --rm-js-tier, and the limit flags come from jsLimitFlags comparing an old JSSpec with a new one.
 */
#include "nsc/edits/tiers.h"

#include <utility>

#include "nsc/claims.h"

namespace corvane::nsc {

namespace {

std::string num(int n) {
  return std::to_string(n);
}

ArgList tierArgs(const std::string& account, int tier, const ArgList& limits) {
  flagSet f({"edit", "account", "-n", account, "--js-tier", num(tier)});
  f.raw(limits);
  return std::move(f.Args);
}

}  // namespace

std::vector<TierSpec> TierSpecs(const std::string& account, const jwt::AccountClaims& claims) {
  std::vector<TierSpec> out;
  // A tier's limits are looked up under "R<number>", so tier 3 reads "R3"; a tier without an entry
  // keeps default limits and only Enabled set.
  for (int number : TierNumbers(&claims)) {
    TierSpec t;
    t.Account = account;
    t.Tier = number;
    t.JS.Enabled = true;
    const auto& tiered = claims.Limits.JetStreamTiered;
    if (auto it = tiered.find("R" + num(number)); it != tiered.end()) {
      const jwt::JetStreamLimits& l = it->second;
      t.JS.MemStorage = l.MemoryStorage;
      t.JS.DiskStorage = l.DiskStorage;
      t.JS.Streams = l.Streams;
      t.JS.Consumers = l.Consumer;
      t.JS.MaxAckPending = l.MaxAckPending;
      t.JS.MemMaxStream = l.MemoryMaxStreamBytes;
      t.JS.DiskMaxStream = l.DiskMaxStreamBytes;
      t.JS.MaxBytesRequired = l.MaxBytesRequired;
    }
    out.push_back(std::move(t));
  }
  return out;
}

Plan AddTier(const TierSpec& tier, const std::optional<JSSpec>& global) {
  Plan plan;
  plan.Title = "Add JetStream tier R" + num(tier.Tier) + " to account " + tier.Account;
  // The global limits are removed first, as tier 0, in a dangerous command.
  if (global) {
    plan.AddDanger(
        "remove the global JetStream limits, which an account cannot hold alongside tiers (nsc "
        "writes them as unlimited on any account edit, even without JetStream)",
        {"edit", "account", "-n", tier.Account, "--rm-js-tier", "0"});
    // Should the tier not be created, the account gets its limits back rather
    // than none at all.
    flagSet back({"edit", "account", "-n", tier.Account});
    // The restore sets every global limit from an empty spec, and it is attached to the removal
    // command so it runs only if a later command fails.
    back.raw(jsLimitFlags(JSSpec{}, *global, true).Args);
    plan.Cmds.back().Restore.push_back(
        Command{std::move(back.Args), "set the global JetStream limits again", false, {}, {}});
  }
  // The plan is returned with the commands added above still in it; only the tier creation is
  // skipped.
  if (!tier.JS.Set()) {
    plan.Notes.push_back("a tier needs at least one limit: nothing to create");
    return plan;
  }
  // Created limits are all sent, 0 included: nsc writes -1 for an unsent one.
  JSLimitFlagsResult limits = jsLimitFlags(JSSpec{}, tier.JS, true);
  plan.Add("create tier R" + num(tier.Tier) + " with these limits",
           tierArgs(tier.Account, tier.Tier, limits.Args));
  return plan;
}

Plan EditTier(const TierSpec& oldTier, const TierSpec& newTier) {
  Plan plan;
  plan.Title = "Edit JetStream tier R" + num(newTier.Tier) + " of account " + newTier.Account;
  JSSpec before = oldTier.JS;
  JSSpec after = newTier.JS;
  // Enabled is copied over so that only the limits are compared.
  before.Enabled = after.Enabled;  // not a limit
  if (before == after) return plan;
  // When the old tier had no limit set, every limit is sent, as for a new tier.
  JSLimitFlagsResult limits = jsLimitFlags(oldTier.JS, newTier.JS, !oldTier.JS.Set());
  if (!limits.Args.empty()) {
    plan.Add("set the limits of the tier", tierArgs(newTier.Account, newTier.Tier, limits.Args));
  }
  // The note is added whenever jsLimitFlags reports that it skipped max-bytes-required, even if no
  // command was added.
  if (limits.maxBytesSkipped) plan.Notes.push_back(kMaxBytesSkippedNote);
  return plan;
}

Plan DeleteTier(const std::string& account, int tier, bool last) {
  Plan plan;
  // Tier 0 is named "the global tier" and any other tier "R<n>", for example R3.
  const std::string label = tier == 0 ? "the global tier" : "R" + num(tier);
  plan.Title = "Remove " + label + " from account " + account;
  plan.AddDanger("remove the tier and its limits (its streams lose their allowance)",
                 {"edit", "account", "-n", account, "--rm-js-tier", num(tier)});
  // nsc leaves no JetStream limits behind, which servers read as JetStream off.
  if (last) {
    plan.Notes.push_back("the account then has no JetStream limits: JetStream is off for account " +
                         account + " until limits are set again");
  }
  return plan;
}

}  // namespace corvane::nsc
