#include "ui/actions/name_check.h"

#include <sys/stat.h>

#include <set>

#include "base/quote.h"
#include "base/strings.h"
#include "nsc/fileio.h"
#include "nsc/letter_case.h"

namespace corvane::ui {
namespace {

// Why the entry at path takes the name: anything there at all, since nsc
// writes into an existing directory and through a link, dangling or not.
std::optional<std::string> onDisk(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  std::string why = base::Quote(path) + " already exists";
  if (S_ISLNK(st.st_mode)) why += ", a link to " + base::Quote(nsc::LinkTarget(path));
  return why;
}

// named, then the trimmed name must not be in taken (folded when fold) nor
// have an entry at pathOf(name); own, the name of the entity renamed, is its
// own entry on disk.
Validator takenCheck(Validator named, std::set<std::string> taken, bool fold, std::string own,
                     std::function<std::string(const std::string&)> pathOf,
                     std::function<std::string(const std::string&)> clash) {
  return [named = std::move(named), taken = std::move(taken), fold, own = std::move(own),
          pathOf = std::move(pathOf),
          clash = std::move(clash)](const std::string& text) -> std::optional<std::string> {
    if (auto bad = named(text)) return bad;
    const std::string name(base::TrimSpace(text));
    if (taken.contains(fold ? nsc::ToLower(name) : name)) return clash(name);
    if (!own.empty() && name == own) return std::nullopt;
    return onDisk(pathOf(name));
  };
}

}  // namespace

std::optional<std::string> validName(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "a name is required";
  if (text.find_first_of("/\\ \t") != std::string::npos) return "no spaces or slashes";
  // nsc joins the name into a path: these two would leave the store's directories.
  if (text == "." || text == "..") return "a name cannot be . or ..";
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "no control characters";
  }
  if (text[0] == '-') return "a name cannot begin with -";
  return std::nullopt;
}

std::optional<std::string> validNewName(const std::string& text) {
  if (auto bad = validName(text)) return bad;
  // nsc's add commands and init take "*" for "make up a name".
  if (base::TrimSpace(text) == "*") return "a name cannot be * (nsc would make up a random name)";
  return std::nullopt;
}

Validator accountNameCheck(const nsc::Operator& op, const nsc::Account* renamed) {
  std::set<std::string> taken;
  for (const nsc::Account& other : op.Accounts) {
    if (&other != renamed) taken.insert(nsc::ToLower(other.Name));
  }
  // nsc renames an account as named; an added one, as validNewName says.
  return takenCheck(
      renamed != nullptr ? Validator(validName) : Validator(validNewName), std::move(taken), true,
      renamed != nullptr ? renamed->Name : std::string(),
      [accounts = op.Dir + "/accounts/"](const std::string& name) { return accounts + name; },
      [](const std::string& name) { return "account " + base::Quote(name) + " already exists"; });
}

Validator userNameCheck(const nsc::Account& acct, const nsc::User* renamed, bool foldCase) {
  std::set<std::string> taken;
  for (const nsc::User& other : acct.Users) {
    if (&other != renamed) taken.insert(foldCase ? nsc::ToLower(other.Name) : other.Name);
  }
  // A renamed user is added again under the new name.
  return takenCheck(
      validNewName, std::move(taken), foldCase, renamed != nullptr ? renamed->Name : std::string(),
      [users = acct.Dir + "/users/"](const std::string& name) { return users + name + ".jwt"; },
      [account = acct.Name](const std::string& name) {
        return "user " + base::Quote(name) + " already exists in " + account;
      });
}

}  // namespace corvane::ui
