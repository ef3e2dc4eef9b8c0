// The key export dialog: which kinds of key, narrowed how, written where.
// A directory inside nsc's keystore is refused: nsc takes any .nk file there
// outside its own key folders for an old layout and then asks every later
// command for a keystore migration. So is one inside the store, and one
// where another user could make a key file or a link before nsc does, or
// point a link on the way elsewhere. The preview counts the keys by kind.
#include "nsc/edits/exported_keys.h"
#include "nsc/edits/keys.h"
#include "nsc/edits/secret_files.h"
#include "nsc/fileio.h"
#include "nsc/plan_checks.h"
#include "nsc/private_dir.h"
#include "ui/actions/expand_path.h"
#include "ui/actions/file_checks.h"
#include "ui/actions/output_file.h"
#include "ui/app/model.h"

namespace corvane::ui {
namespace {

const char kAll[] = "(all)";

}  // namespace

term::Cmd Model::exportKeysToDir() {
  if (!store || !store->Op) return nullptr;
  const std::string keystore = keystoreDir(*store, dirs);
  const std::vector<nsc::Protected> keep = protectedDirs(store.get(), dirs);
  Validator dirCheck = [keystore, keep](const std::string& text) -> std::optional<std::string> {
    if (auto err = nonEmpty("directory")(text)) return err;
    if (nsc::InsideDir(expandPath(text), keystore)) {
      return "a directory inside the keystore " + keystore +
             " makes nsc ask for a keystore migration: pick one outside it";
    }
    if (auto err = nsc::CheckOutputDir(expandPath(text), keep)) return err;
    return nsc::OthersCanReplace(expandPath(text), nsc::SecretWay::kCreate);
  };
  std::vector<std::string> accounts = {kAll};
  for (const nsc::Account& acct : store->Op->Accounts) accounts.push_back(acct.Name);

  std::vector<Field> fields = {
      section("Export keys of operator " + store->Op->Name),
      textField("dir", "Directory", "",
                "the private keys are written there as <public key>.nk files; keep it as secret "
                "as the keystore",
                "required", std::move(dirCheck)),
      section("What"),
      boolField("op", "Operator keys (identity and signing)", true, ""),
      boolField("accts", "Account keys", true, ""),
      boolField("users", "User keys", true, ""),
      boolField("curves", "Curve keys (xkeys, used by the authorization callout)", true, ""),
      choiceField("acct", "Limit to account", accounts, kAll,
                  "only this account's keys, and its users'"),
      textField("user", "Limit to user", "", "a single user name, within the account above",
                "(all)"),
      textField("filter", "Filter", "", "keep only the keys whose public key contains this text",
                "(none)"),
      boolField("unref", "Only keys the operator does not reference (leftovers in the keystore)",
                false, ""),
      section("Files"),
      boolField("jwts", "Also write the JWTs next to the keys", false, ""),
      boolField("force", "Overwrite files that are already there", false, ""),
      boolField("remove", "Remove each key from the keystore once it is written", false,
                "the keystore keeps no copy; the users' creds files still hold their seeds"),
  };
  std::vector<nsc::KeyInfo> curves;
  for (const auto& [pub, key] : store->Keys) {
    if (key.Curve) curves.push_back(key);
  }
  openEditor(newEditor("Export keys", std::move(fields), width, height),
             [curves, keep](Model& m, Editor& ed) -> term::Cmd {
               nsc::KeyExportSpec spec;
               // nsc is given the path that was judged: with every link
               // resolved, none can be pointed elsewhere before it writes.
               const std::string typed = fullPath(ed.str("dir"));
               const Expected<std::string> resolved = nsc::ResolvePath(typed);
               spec.Dir = resolved ? *resolved : typed;
               spec.Operator = ed.on("op");
               spec.Accounts = ed.on("accts");
               spec.Users = ed.on("users");
               spec.Curves = ed.on("curves");
               if (!spec.Operator && !spec.Accounts && !spec.Users && !spec.Curves) {
                 m.setError(
                     "Pick at least one kind of key: with none nsc exports everything of the "
                     "current account");
                 return nullptr;
               }
               if (ed.choice("acct") != kAll) spec.Account = ed.choice("acct");
               spec.User = ed.str("user");
               spec.Filter = ed.str("filter");
               spec.NotReferenced = ed.on("unref");
               spec.IncludeJWTs = ed.on("jwts");
               spec.Force = ed.on("force");
               spec.Remove = ed.on("remove");
               spec.CurveKeys = curves;
               nsc::Plan plan = nsc::ExportKeys(spec);
               if (m.store) nsc::NoteExportedKeys(plan, *m.store, m.store->KeystoreRoot());
               // nsc writes over a .nk file keeping its mode with --force, and
               // through a link there without: both are settled when it runs.
               if (!plan.Empty()) {
                 plan.Cmds.insert(plan.Cmds.begin(), nsc::KeyDirStep(spec.Dir, keep));
                 plan.Checks.push_back(nsc::OutputDirCheck(spec.Dir, keep));
                 // Made by corvane, so that it is this user's and private
                 // before nsc writes the first key into it.
                 if (!nsc::Exists(spec.Dir)) {
                   plan.Cmds.insert(plan.Cmds.begin(), nsc::MakeKeyDirStep(spec.Dir));
                 }
               }
               return m.runPlan(plan);
             });
  return nullptr;
}

}  // namespace corvane::ui
