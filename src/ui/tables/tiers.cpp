// The JetStream tiers table of an account: its global limits, when it has
// them, and one row per replication tier; adding a tier, editing the limits
// of a row and removing one become plans. The system account can hold
// neither (nsc refuses them, or reports success while storing nothing), so
// its table only says so.
#include <charconv>
#include <climits>
#include <optional>

#include "base/printable.h"
#include "base/strings.h"
#include "nsc/claims.h"
#include "nsc/edits/account.h"
#include "nsc/edits/tiers.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/tables/account_rows.h"

namespace corvane::ui {
namespace {

const char kSystemNote[] =
    "The system account cannot have JetStream limits or tiers: nsc refuses them.";

// The account is the system account when the operator names its subject as the system account. The
// test is false when any of the claims are missing.
bool isSystem(const nsc::Account& acct) {
  return acct.Claims && acct.Op && acct.Op->Claims &&
         acct.Op->Claims->SystemAccount == acct.Claims->Claims.Subject;
}

// Tier 0 stands for the global limits; any other tier n shows as "Rn", for example 3 gives "R3".
std::string tierLabel(int tier) {
  return tier == 0 ? "global" : "R" + std::to_string(tier);
}

// The nine cells follow the order of the columns set in tiersTable. The row holds a copy of the
// TierSpec, so tierKeys gets it back with as<TierSpec>.
trow tierRow(const nsc::TierSpec& t) {
  const nsc::JSSpec& js = t.JS;
  return trow{{tierLabel(t.Tier), nsc::Bytes(js.MemStorage), nsc::Bytes(js.DiskStorage),
               nsc::Limit(js.Streams), nsc::Limit(js.Consumers), nsc::Limit(js.MaxAckPending),
               nsc::Bytes(js.MemMaxStream), nsc::Bytes(js.DiskMaxStream),
               js.MaxBytesRequired ? "yes" : "no"},
              nullptr,
              t};
}

// The replication factor typed into the form: a whole number of 1 or more
// that fits a tier number and is not a tier yet.
Expected<int> readFactor(const std::string& text, const std::vector<int>& existing) {
  // Traces: " 3 " gives 3. "99999999999" overflows and gets the message naming INT_MAX.
  // "-99999999999" also overflows but starts with "-", so it gets the plain message, as "-5"
  // (parsed, below 1) and "3x" (not whole) do. With R3 present, "3" is refused as already there.
  const std::string_view t = base::TrimSpace(text);
  int n = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  const bool whole = end == t.data() + t.size();
  if (ec == std::errc::result_out_of_range && whole && !t.starts_with("-")) {
    return std::unexpected(Error("a number of 1 or more, at most " + std::to_string(INT_MAX)));
  }
  if (t.empty() || ec != std::errc() || !whole || n < 1) {
    return std::unexpected(Error("a number of 1 or more"));
  }
  if (std::find(existing.begin(), existing.end(), n) != existing.end()) {
    return std::unexpected(Error("tier R" + std::to_string(n) + " is already there"));
  }
  return n;
}

}  // namespace

term::Cmd Model::showTiers(const nsc::Account* acct) {
  if (acct == nullptr) {
    return pickAccount("JetStream tiers of which account?",
                       [](Model& m, const nsc::Account& a) { return m.showTiers(&a); });
  }
  openTable(tiersTable(*acct));
  return nullptr;
}

Table Model::tiersTable(const nsc::Account& given) const {
  Table t = accountTable(tableTiers, given, store);
  // From here on the code reads the account the table keeps, through t.acct, rather than the one
  // passed in.
  const nsc::Account& acct = *t.acct;
  t.title = "JetStream tiers of account " + base::Printable(acct.Name);
  t.cols = {{"Tier", 8},       {"Memory", 12},      {"Disk", 12},           {"Streams", 9},
            {"Consumers", 10}, {"Ack pending", 12}, {"Max mem stream", 15}, {"Max disk stream", 16},
            {"Max bytes", 0}};
  if (isSystem(acct)) {
    t.desc = kSystemNote;
    t.help = {"esc", "back"};
    t.empty = "no JetStream limits: the system account cannot have them";
  } else {
    t.desc =
        "A tier is the allowance of the streams with that replica count: R3 covers streams with "
        "3 replicas, which cost three times the storage. The global tier covers every asset "
        "instead, and an account has either it or the replication tiers.";
    t.help = {"a", "add a tier", "enter/e", "edit", "d", "remove", "esc", "back"};
    t.empty = "no JetStream limits (a adds a tier; e on the account sets the global one)";
  }
  // An account without claims gets a table with no rows, which then shows the empty text.
  if (!acct.Claims) return t;
  const nsc::AccountSpec spec = nsc::AccountSpecFrom(acct.Name, &*acct.Claims);
  // The global limits come first as tier 0, built from the account's JetStream spec. The
  // replication tiers follow them.
  if (spec.JS.Enabled) t.rows.push_back(tierRow({acct.Name, 0, spec.JS}));
  for (const nsc::TierSpec& tier : nsc::TierSpecs(acct.Name, *acct.Claims)) {
    t.rows.push_back(tierRow(tier));
  }
  return t;
}

term::Cmd Model::tierKeys(const std::string& key) {
  if (!tbl || tbl->acct == nullptr) return nullptr;
  const nsc::Account& acct = *tbl->acct;
  // Every key that would change the limits is named here, so that on the system account they all
  // show the note instead.
  const bool change =
      key == "a" || key == "e" || key == "enter" || key == "d" || key == "x" || key == "delete";
  if (change && isSystem(acct)) {
    setStatus(kSystemNote);
    return nullptr;
  }
  // Adding a tier needs no selected row, so it is handled before the row is looked up.
  if (key == "a") return addTier(acct);
  const trow* row = tbl->selected();
  // An empty table, or a row that holds something else, leaves these keys doing nothing.
  const nsc::TierSpec* tier = row ? row->as<nsc::TierSpec>() : nullptr;
  if (tier == nullptr) return nullptr;
  if (key == "e" || key == "enter") return editTier(acct, *tier);
  if (key == "d" || key == "x" || key == "delete") {
    // The rows are every JetStream limit the account has: the global one or its tiers.
    return runPlan(nsc::DeleteTier(acct.Name, tier->Tier, tbl->rows.size() == 1));
  }
  return nullptr;
}

term::Cmd Model::addTier(const nsc::Account& acct) {
  const jwt::AccountClaims* claims = acct.Claims ? &*acct.Claims : nullptr;
  // Factors that are already tiers are left out of the offered choices and refused by readFactor.
  const std::vector<int> existing = nsc::TierNumbers(claims);
  std::optional<nsc::JSSpec> global;
  // Global limits are captured only when set, and AddTier gets them so the plan can account for
  // them.
  if (nsc::JSSpec js = nsc::AccountSpecFrom(acct.Name, claims).JS; js.Set()) global = js;
  std::vector<PickItem> items;
  // R1, R3 and R5 are offered when they are not tiers yet; any other factor is typed into a form.
  for (int factor : {1, 3, 5}) {
    if (std::find(existing.begin(), existing.end(), factor) != existing.end()) continue;
    const std::string n = std::to_string(factor);
    items.push_back({"R" + n + " — streams kept in " + n + " place(s)", n});
  }
  items.push_back({"Another replication factor…", "other"});

  const std::string name = acct.Name;
  auto withFactor = [name, global](Model& m, int factor) -> term::Cmd {
    // The new tier starts from unlimitedJS limits. The user edits them, and only then does the
    // AddTier plan run.
    const nsc::TierSpec fresh{name, factor, unlimitedJS()};
    auto done = [global](Model& mm, const nsc::TierSpec& edited) {
      return mm.runPlan(nsc::AddTier(edited, global));
    };
    return m.editTierLimits(name, done, fresh);
  };
  openPicker("Add a JetStream tier to " + acct.Name,
             global ? "The account carries global JetStream limits, which are removed first: "
                      "nsc will not let an account hold both."
                    : "The limits of the new tier are asked next; a tier exists as soon as it "
                      "has one.",
             "", std::move(items),
             [existing, withFactor](Model& m, const std::string& value) -> term::Cmd {
               if (value != "other") {
                 // The preset choices also pass through readFactor; a value it refuses opens
                 // nothing.
                 auto factor = readFactor(value, existing);
                 return factor ? withFactor(m, *factor) : nullptr;
               }
               // The form's text is cleared before the form opens, so no earlier entry is carried
               // over.
               m.formVals.str.clear();
               // The validator and the final check both use readFactor, so the form shows the same
               // messages that would refuse the value.
               Validator check = [existing](const std::string& text) -> std::optional<std::string> {
                 auto factor = readFactor(text, existing);
                 if (!factor) return factor.error().Message();
                 return std::nullopt;
               };
               Form f = inputForm("Replication factor",
                                  "The number of replicas the tier covers (the key becomes R<n>).",
                                  "3", "", std::move(check));
               return m.openForm(std::move(f), [existing, withFactor](Model& mm) -> term::Cmd {
                 auto factor = readFactor(mm.formVals.str, existing);
                 return factor ? withFactor(mm, *factor) : nullptr;
               });
             });
  return nullptr;
}

}  // namespace corvane::ui
