#include "ui/actions/output_file.h"

#include <sys/stat.h>

#include <algorithm>

#include "nsc/edits/secret_files.h"
#include "nsc/plan_checks.h"
#include "nsc/private_dir.h"
#include "ui/actions/expand_path.h"
#include "ui/actions/file_checks.h"

namespace corvane::ui {

std::string keystoreDir(const nsc::Store& store, const nsc::Dirs& dirs) {
  std::string root = store.KeystoreRoot();
  // nsc's environment names the keystore it uses even when NKEYS_PATH is not set.
  for (const std::string* fallback : {&dirs.Keystore, &dirs.All, &store.Env.KeysDir}) {
    if (root.empty()) root = *fallback;
  }
  return root;
}

std::vector<nsc::Protected> protectedDirs(const nsc::Store* store, const nsc::Dirs& dirs) {
  if (store == nullptr) return {};
  return {{"store", store->Env.StoreDir}, {"keystore", keystoreDir(*store, dirs)}};
}

bool blankAnswer(const std::string& answer) {
  return answer.find_first_not_of(" \t\r\n") == std::string::npos;
}

Validator outputPathCheck(std::vector<nsc::Protected> keep) {
  return [keep = std::move(keep)](const std::string& answer) -> std::optional<std::string> {
    if (blankAnswer(answer)) return std::nullopt;
    const std::string path = expandPath(answer);
    if (auto err = nsc::CheckOutputFile(path, keep)) return err;
    return nsc::OthersCanReplaceFile(path);
  };
}

Validator requiredOutputPath(std::vector<nsc::Protected> keep) {
  return [given = nonEmpty("path"), onPath = outputPathCheck(std::move(keep))](
             const std::string& answer) -> std::optional<std::string> {
    if (auto err = given(answer)) return err;
    return onPath(answer);
  };
}

nsc::Plan outputPlan(const std::string& title, const std::string& desc, nsc::ArgList args,
                     const std::string& path, bool secret, std::vector<nsc::Protected> keep) {
  nsc::Plan plan;
  plan.Title = title;
  // A link or a hard link may be put there after the preview.
  plan.Checks.push_back(nsc::OutputFileCheck(path, keep));
  struct stat st {};
  const bool there = ::stat(path.c_str(), &st) == 0;
  if (there) plan.Notes.push_back(path + " exists and will be overwritten");
  // nsc writes where no one else can reach, and the file is then renamed
  // into place: whatever is at the path when the plan runs is replaced,
  // never written through.
  const nsc::PrivateOutput out = nsc::PrivateOutputFor(path);
  const auto named = std::find(args.rbegin(), args.rend(), nsc::PathArg(path));
  if (named != args.rend()) *named = nsc::PathArg(out.File);
  plan.Cmds = nsc::SecretFileSteps(out, nsc::Command{std::move(args), desc, false, {}, {}},
                                   std::move(keep), there);
  plan.Leftovers.push_back([out, secret] { return nsc::PrivateOutputLeft(out, secret); });
  return plan;
}

}  // namespace corvane::ui
