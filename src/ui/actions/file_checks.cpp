/*
 * Field checks and readers for the paths typed into the import dialogs. existingFile stats the
 * trimmed, "~/"-expanded path, and importFile reads the JWT there and checks the name it carries.
 * importableJWT turns importFile into a field check, and linksJudged adds a link check to an
 * import plan built from the bytes importFile read.
 */
#include "ui/actions/file_checks.h"

#include <sys/stat.h>

#include "base/quote.h"
#include "base/strings.h"
#include "nsc/edits/jwt_files.h"
#include "nsc/plan_checks.h"
#include "nsc/plan_targets.h"
#include "ui/actions/expand_path.h"
#include "ui/actions/name_check.h"

namespace corvane::ui {

std::optional<std::string> existingFile(const std::string& text) {
  const std::string typed(base::TrimSpace(text));
  if (typed.empty()) return "a file is required";
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes; messages name the typed text,
  // not the expanded path.
  if (::stat(expandPath(typed).c_str(), &st) != 0) return "cannot read " + typed;
  if (S_ISDIR(st.st_mode)) return typed + " is a directory";
  if (!S_ISREG(st.st_mode)) return typed + " is not a regular file";
  return std::nullopt;
}

std::expected<nsc::ImportFile, std::string> importFile(const std::string& text) {
  if (auto err = existingFile(text)) return std::unexpected(*err);
  // Trimmed again because existingFile only reports an error and does not return the trimmed text.
  const std::string typed(base::TrimSpace(text));
  Expected<nsc::ImportFile> file = nsc::ReadImportFile(expandPath(typed));
  if (!file) return std::unexpected(typed + " holds no JWT: " + file.error().Message());
  // The name becomes a path in the store, so it must pass the same check as a typed name.
  if (auto why = validName(file->Name)) {
    return std::unexpected("the JWT's name " + base::Quote(file->Name) +
                           " cannot be used: " + *why);
  }
  return std::move(*file);
}

std::expected<nsc::Plan, std::string> linksJudged(const nsc::Store* store,
                                                  const nsc::ImportFile& file, bool account,
                                                  nsc::Plan plan) {
  // Without a store there is nothing to compare paths against, so the plan goes through unchanged.
  if (store == nullptr) return plan;
  // The plan hands nsc a copy that is written only when it runs: the file
  // nsc would write is worked out from the bytes read here.
  nsc::LinkWatch watch = nsc::WatchImport(*store, account, nsc::JWTIn(file.Content));
  // A link already in place refuses the import now; the pushed check judges the same paths again
  // when the plan runs.
  if (auto err = nsc::LinkedNow(watch)) return std::unexpected(err->Message());
  plan.Checks.push_back(nsc::ImportLinkCheck(std::move(watch)));
  return plan;
}

std::optional<std::string> importableJWT(const std::string& text) {
  auto file = importFile(text);
  // The file is read and parsed on each check, and the result is dropped.
  if (!file) return file.error();
  return std::nullopt;
}

bool webAddress(const std::string& text) {
  const std::string_view typed = base::TrimSpace(text);
  return typed.starts_with("http://") || typed.starts_with("https://");
}

std::optional<std::string> jwtSource(const std::string& text) {
  // A web address is not fetched here, so it passes unchecked.
  if (webAddress(text)) return std::nullopt;
  return existingFile(text);
}

Validator nonEmpty(const std::string& noun) {
  return [noun](const std::string& text) -> std::optional<std::string> {
    // For example, nonEmpty("directory") refuses "  " with "a directory is required".
    if (base::TrimSpace(text).empty()) return "a " + noun + " is required";
    return std::nullopt;
  };
}

}  // namespace corvane::ui
