#include "nsc/edits/keys.h"

#include <cctype>
#include <utility>

#include "nsc/flags.h"
#include "nsc/output_path.h"

namespace corvane::nsc {

namespace {

const char kExportDesc[] = "write the private keys as .nk files (as secret as the keystore itself)";

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The options every command of the export shares, after its kind flags.
void addOptions(flagSet& f, const KeyExportSpec& s) {
  f.str("--account", s.Account);
  f.str("--user", s.User);
  f.str("--filter", s.Filter);
  f.boolean("--not-referenced", s.NotReferenced);
  f.boolean("--include-jwts", s.IncludeJWTs);
  f.boolean("--force", s.Force);
  f.boolean("--remove", s.Remove);
}

// A command of the export: always dangerous, since it writes private keys
// out of the keystore, whatever else it overwrites or removes.
void addExport(Plan& plan, std::string desc, ArgList args) {
  plan.AddDanger(std::move(desc), std::move(args));
}

// What --remove leaves: the keystore keeps no copy, but nsc leaves the
// users' creds files, which hold their seeds.
std::string removeNote(const KeyExportSpec& s) {
  std::vector<std::string> only;
  if (s.Operator) only.push_back("operator");
  if (s.Accounts) only.push_back("account");
  // nsc exports an account's curve key with its account keys, and every
  // curve key the operator does not reference.
  if (s.Accounts || s.Curves || s.NotReferenced) only.push_back("curve");
  const std::string kinds = SpokenList(only);
  std::string note = "--remove takes each key out of the keystore once it is written";
  if (!kinds.empty()) note += ": the exported files become the only copy of the " + kinds + " keys";
  if (s.Users) {
    note += std::string(kinds.empty() ? ";" : ", while") +
            " the creds files of the users still hold their seeds";
  }
  return note;
}

// One curve key by its full public key: nsc only lists it among the account
// keys of its account, so that account's keys are chosen and filtered down.
void addCurveKeys(Plan& plan, const KeyExportSpec& s) {
  const std::string filter = upper(s.Filter);
  for (const KeyInfo& key : s.CurveKeys) {
    if (!s.Account.empty() && key.Name != s.Account) continue;
    if (key.Pub.find(filter) == std::string::npos) continue;
    flagSet f({"export", "keys", "--dir", PathArg(s.Dir), "--accounts", "--filter", key.Pub});
    f.str("--account", key.Name);
    f.boolean("--force", s.Force);
    f.boolean("--remove", s.Remove);
    addExport(plan, "write the curve key of account " + key.Name + " as a .nk file",
              std::move(f.Args));
  }
}

}  // namespace

Plan ExportKeys(const KeyExportSpec& s) {
  Plan plan;
  plan.Title = "Export keys to " + s.Dir;
  const ArgList base = {"export", "keys", "--dir", PathArg(s.Dir)};
  if (s.Operator && s.Accounts && s.Users && s.Curves) {
    flagSet f(base);
    f.boolean("--all", true);
    addOptions(f, s);
    addExport(plan, kExportDesc, std::move(f.Args));
  } else if (s.NotReferenced) {
    // Keys the operator does not reference carry their own kind, and nsc
    // keeps every curve key among them whatever kinds are chosen.
    flagSet f(base);
    f.boolean("--operator", s.Operator);
    f.boolean("--accounts", s.Accounts);
    f.boolean("--users", s.Users);
    f.boolean("--curves", s.Curves);
    // nsc counts --curves as no choice at all and would then export every
    // kind of its current account.
    if (s.Curves && !s.Operator && !s.Accounts && !s.Users) f.setBool("--all", false);
    addOptions(f, s);
    addExport(plan, kExportDesc, std::move(f.Args));
    if (!s.Curves && (s.Operator || s.Accounts || s.Users)) {
      plan.Notes.push_back(
          "nsc writes the curve keys the operator does not reference whichever kinds are chosen");
    }
  } else {
    if (s.Operator || s.Accounts || s.Users) {
      flagSet f(base);
      f.boolean("--operator", s.Operator);
      f.boolean("--accounts", s.Accounts);
      f.boolean("--users", s.Users);
      f.boolean("--curves", s.Curves && s.Accounts);
      addOptions(f, s);
      addExport(plan, kExportDesc, std::move(f.Args));
    }
    if (s.Curves && !s.Accounts) addCurveKeys(plan, s);
    if (s.Accounts && !s.Curves) {
      plan.Notes.push_back(
          "nsc files an account's curve key among its account keys: the curve keys are written "
          "too");
    }
    if (plan.Empty() && s.Curves) plan.Notes.push_back("the store has no curve key to export");
  }
  if (s.Remove && !plan.Empty()) plan.Notes.push_back(removeNote(s));
  return plan;
}

Plan ImportKeys(const std::string& dir, bool recurse) {
  Plan plan;
  plan.Title = "Import keys from " + dir;
  flagSet f({"import", "keys", "--dir", dir});
  f.boolean("--recurse", recurse);
  plan.Add("copy every nkey found in the directory into the keystore", std::move(f.Args));
  return plan;
}

Plan GenerateNkey(const std::string& kind, bool store) {
  static const std::pair<const char*, const char*> kKinds[] = {{"user", "--user"},
                                                               {"curve", "--curve"},
                                                               {"account", "--account"},
                                                               {"operator", "--operator"}};
  const char* flag = nullptr;
  for (const auto& [word, f] : kKinds) {
    if (kind == word) flag = f;
  }
  Plan plan;
  if (flag == nullptr) return plan;
  plan.Title = "Generate a " + kind + " nkey";
  if (store) {
    plan.Add("generate the key pair and put the private key in the keystore",
             {"generate", "nkey", flag, "--store"});
    plan.Notes.push_back(
        "the seed goes into the keystore as a .nk file; only the public key is printed");
  } else {
    plan.Add("generate the key pair and print it", {"generate", "nkey", flag});
    plan.Notes.push_back(
        "the seed is the private key and nothing keeps a copy of it: save it before leaving this "
        "screen");
  }
  return plan;
}

}  // namespace corvane::nsc
