/*
 * Finds the JWT in a JWT or creds file the way nsc does and reads its name claim, and builds plans
 * that import an account or a user from a file or write an entity's JWT to one. jwtOf splits the
 * text into lines and takes the token between the first frame/token/frame triple, else the trimmed
 * whole text; NameInJWT decodes that token's payload as JSON. The ImportFile overloads run the
 * path-based plans on a private TokenFile copy of the content read once: fromCopy adds a check
 * that the file still matches, the copy's write step, the inner commands, then the copy's remove
 * step.
 */
#include "nsc/edits/jwt_files.h"

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "base/strings.h"
#include "jwt/decode.h"
#include "nsc/edits/token_file.h"
#include "nsc/fileio.h"
#include "nsc/flags.h"
#include "nsc/output_path.h"
#include "nsc/store.h"

namespace corvane::nsc {

namespace {

// A line of a decorated block's frame, such as "-----BEGIN NATS USER JWT-----":
// runs of at least three dashes at its end and before.
bool frameLine(std::string_view line) {
  // The first run of dashes must leave room for three more after it: "-----BEGIN X-----" passes
  // (run 0, 0+6 <= 17), while "-----" alone fails (0+6 > 5).
  if (!line.ends_with("---")) return false;
  const size_t run = line.find("---");
  return run != std::string_view::npos && run + 6 <= line.size();
}

bool tokenLine(std::string_view line) {
  if (line.empty()) return false;
  for (const char c : line) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // Only letters, digits and _ - . = are allowed, so a line with a space or any other character
    // is never taken as the token.
    if (!word && c != '_' && c != '-' && c != '.' && c != '=') return false;
  }
  return true;
}

// The JWT of a file as jwt.ParseDecoratedJWT finds it: the text between the
// first pair of frame lines, else the whole text.
std::string jwtOf(const std::string& text) {
  std::vector<std::string_view> lines;
  for (std::string_view rest = text; !rest.empty();) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // Dropping a trailing carriage return lets files with CRLF line ends match the same frames.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // A final line with no newline ends the loop here; a text ending in a newline adds no empty
    // last line.
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  // Written as i + 2 < size so that it cannot underflow; fewer than three lines skip straight to
  // the fallback.
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    // The closing frame must also start with dashes, not merely end with them as frameLine
    // requires.
    if (frameLine(lines[i]) && tokenLine(lines[i + 1]) && lines[i + 2].starts_with("---") &&
        frameLine(lines[i + 2])) {
      return std::string(lines[i + 1]);
    }
  }
  return std::string(base::TrimSpace(text));
}

}  // namespace

std::string JWTIn(const std::string& text) {
  return jwtOf(text);
}

Expected<std::string> NameInJWTFile(const std::string& path) {
  auto text = ReadFile(path);
  if (!text) return std::unexpected(Error(text.error().message));
  return NameInJWT(*text);
}

Expected<std::string> NameInJWT(const std::string& text) {
  Expected<std::string> payload = jwt::Payload(jwtOf(text));
  if (!payload) return std::unexpected(payload.error());
  // Parsing without exceptions turns bad JSON into a discarded value, which is not an object and
  // is reported on the next line.
  const nlohmann::json claims = nlohmann::json::parse(*payload, nullptr, false);
  if (!claims.is_object()) return std::unexpected(Error("the JWT's payload is not a JSON object"));
  const auto name = claims.find("name");
  // A missing or null name is not an error: the result is an empty name.
  if (name == claims.end() || name->is_null()) return std::string();
  if (!name->is_string()) return std::unexpected(Error("the JWT's name is not a text"));
  return name->get<std::string>();
}

Plan ImportAccount(const std::string& file, bool overwrite, bool force, bool skipValidation) {
  Plan plan;
  plan.Title = "Import an account from " + file;
  flagSet f({"import", "account", "--file", file});
  f.boolean("--overwrite", overwrite);
  f.boolean("--force", force);
  f.boolean("--skip", skipValidation);
  // Replacing an existing account is marked dangerous; adding a new one is not.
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

Expected<ImportFile> ReadImportFile(const std::string& path) {
  auto text = ReadFile(path);
  if (!text) return std::unexpected(Error(text.error().message));
  Expected<std::string> name = NameInJWT(*text);
  if (!name) return std::unexpected(name.error());
  return ImportFile{path, std::move(*text), std::move(*name)};
}

namespace {

// The plan made for the copy's path, run between the steps that make the
// copy and remove it, under the title of the file as given.
Plan fromCopy(const ImportFile& file, const std::function<Plan(const std::string&)>& import) {
  std::string name = std::filesystem::path(file.Path).filename().string();
  // A path ending in a separator, or naming a dot entry, gives no usable file name, so the copy
  // falls back to import.jwt.
  if (name.empty() || name == "." || name == "..") name = "import.jwt";
  const TokenFile copy =
      TokenFile::CopyOf(file.Path, file.Content, "a private copy of " + file.Path, name);
  Plan made = import(copy.Path());
  Plan plan;
  plan.Title = made.Title;
  plan.Notes = std::move(made.Notes);
  // What was checked of the file is what the shown copy of it gives.
  plan.Checks.push_back(copy.SameSource());
  copy.AddWrite(plan);
  for (Command& c : made.Cmds) plan.Cmds.push_back(std::move(c));
  copy.AddRemove(plan);
  return plan;
}

}  // namespace

Plan ImportAccount(const ImportFile& file, bool overwrite, bool force, bool skipValidation) {
  // The lambda captures by reference, which holds because fromCopy calls it before returning.
  Plan plan = fromCopy(file, [&](const std::string& copy) {
    return ImportAccount(copy, overwrite, force, skipValidation);
  });
  // The inner plan's title names the copy's path, so the title is set again to the path the user
  // gave.
  plan.Title = "Import an account from " + file.Path;
  return plan;
}

Plan ImportUser(const ImportFile& file, bool overwrite, bool skipValidation) {
  Plan plan = fromCopy(
      file, [&](const std::string& copy) { return ImportUser(copy, overwrite, skipValidation); });
  plan.Title = "Import a user from " + file.Path;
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
    // Any other kind returns before a title or a command is set, leaving the plan empty.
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
