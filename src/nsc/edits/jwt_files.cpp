#include "nsc/edits/jwt_files.h"

#include <utility>

#include "nsc/flags.h"
#include "nsc/output_path.h"
#include "nsc/store.h"

namespace corvane::nsc {

Plan ImportAccount(const std::string& file, bool overwrite, bool force, bool skipValidation) {
  Plan plan;
  plan.Title = "Import an account from " + file;
  flagSet f({"import", "account", "--file", file});
  f.boolean("--overwrite", overwrite);
  f.boolean("--force", force);
  f.boolean("--skip", skipValidation);
  if (overwrite) {
    plan.AddDanger("read the JWT and replace the account of the same name", std::move(f.Args));
  } else {
    plan.Add("read the JWT and add the account", std::move(f.Args));
  }
  return plan;
}

Plan ImportUser(const std::string& file, bool overwrite, bool skipValidation) {
  Plan plan;
  plan.Title = "Import a user from " + file;
  flagSet f({"import", "user", "--file", file});
  f.boolean("--overwrite", overwrite);
  f.boolean("--skip", skipValidation);
  if (overwrite) {
    plan.AddDanger("read the JWT (or creds) and replace the user of the same name",
                   std::move(f.Args));
  } else {
    plan.Add("read the JWT (or creds) and add the user to the account that issued it",
             std::move(f.Args));
  }
  plan.Notes.push_back(
      "the account that issued the user must already be in the store; a creds file brings the "
      "private key in as well");
  return plan;
}

Plan ExportJWT(int kind, const std::string& account, const std::string& name,
               const std::string& file) {
  Plan plan;
  ArgList args;
  switch (kind) {
    case KindOperator:
      args = {"describe", "operator"};
      break;
    case KindAccount:
      args = {"describe", "account"};
      break;
    case KindUser:
      args = {"describe", "user", "-a", account};
      break;
    default:
      return plan;
  }
  plan.Title = "Export the " + KindString(kind) + " JWT of " + name;
  args.insert(args.end(), {"-n", name, "--raw", "--output-file", PathArg(file)});
  plan.Add(
      "write the JWT (nsc add operator -u, nsc import account and nsc import user read it back)",
      std::move(args));
  return plan;
}

}  // namespace corvane::nsc
