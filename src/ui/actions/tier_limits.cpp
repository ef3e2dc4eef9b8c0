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
  term::Cmd cmd = editTierLimits(name, done, tier);
  // nsc takes max-bytes-required only while a tier's limits are created: on
  // limits already there a change is refused here, advice first and short
  // enough to read whole on the editor's error line.
  if (editor && tier.JS.Set()) {
    const bool stored = tier.JS.MaxBytesRequired;
    const std::string advice =
        tier.Tier == 0 ? "remove the limits (d), then set them again (e on the account): nsc sets "
                         "this only then"
                       : "remove the tier (d) and add it again (a): nsc sets this only then";
    editor->check =
        [stored, advice](const Editor& ed) -> std::optional<std::pair<std::string, std::string>> {
      if (ed.on("js_bytes_req") == stored) return std::nullopt;
      return std::pair<std::string, std::string>{"js_bytes_req", advice};
    };
  }
  return cmd;
}

}  // namespace corvane::ui
