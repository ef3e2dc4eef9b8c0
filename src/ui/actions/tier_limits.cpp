// The limits editor of one JetStream tier (tier 0: the global limits), and
// editing a row of the tiers table with it: the global limits change through
// the account edit, a replication tier through its own plan.
#include "nsc/edits/account.h"
#include "ui/actions/js_fields.h"
#include "ui/app/model.h"

namespace corvane::ui {

nsc::JSSpec unlimitedJS() {
  nsc::JSSpec js;
  js.Enabled = true;
  js.MemStorage = js.DiskStorage = js.Streams = js.Consumers = js.MaxAckPending = js.MemMaxStream =
      js.DiskMaxStream = -1;
  return js;
}

term::Cmd Model::editTierLimits(const std::string& account, TierFn done,
                                const nsc::TierSpec& tier) {
  const std::string label = tier.Tier == 0 ? "the global tier" : "R" + std::to_string(tier.Tier);
  std::vector<Field> fields = {
      section("JetStream limits of " + label + " (account " + account + ")")};
  for (Field& f : jsLimitFields(tier.JS)) fields.push_back(std::move(f));
  openEditor(newEditor(label + " of " + account, std::move(fields), width, height),
             [tier, done](Model& m, Editor& ed) -> term::Cmd {
               nsc::TierSpec edited = tier;
               edited.JS = jsLimitsFromEditor(ed, tier.JS);
               edited.JS.Enabled = true;
               return done(m, edited);
             });
  return nullptr;
}

term::Cmd Model::editTier(const nsc::Account& acct, const nsc::TierSpec& tier) {
  const std::string name = acct.Name;
  const jwt::AccountClaims* claims = acct.Claims ? &*acct.Claims : nullptr;
  const nsc::AccountSpec loaded = nsc::AccountSpecFrom(name, claims);
  auto done = [tier, loaded](Model& m, const nsc::TierSpec& edited) {
    if (tier.Tier != 0) return m.runPlan(nsc::EditTier(tier, edited));
    nsc::AccountSpec changed = loaded;
    changed.JS = edited.JS;
    return m.runPlan(nsc::EditAccount(loaded, changed));
  };
  return editTierLimits(name, done, tier);
}

}  // namespace corvane::ui
