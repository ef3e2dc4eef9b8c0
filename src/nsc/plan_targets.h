#pragma once
// The entities of the store that a plan's nsc commands name, read from their
// arguments: the files the plan was built from, and whether nsc would write
// one of them back under another name. nsc finds an account by its directory
// and a user by its file, but writes either by the name inside its JWT (an
// operator by its store's own name, so its JWT name never redirects a write).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// The account and the user an nsc command is about, as it names them; each
/// null where it names none, and pointing into the arguments otherwise.
struct CommandNames {
  const std::string* account = nullptr;
  const std::string* user = nullptr;
};
/// The names in args: the account of -a, or for account commands of -n (of
/// rename, its old name); the user of -n in a command about an existing user.
CommandNames NamesIn(const ArgList& args);

/// The account of the store that a command names by -a or --account, when
/// its JWT decoded; null otherwise.
const Account* AccountFlagged(const Store& store, const ArgList& args);

/// The name inside the account's JWT when nsc would write the account under
/// it rather than its directory's name; none when they agree or the JWT did
/// not decode.
std::optional<std::string> MisnamedAs(const Account& acct);
/// The name inside the user's JWT when nsc would write the user as a file of
/// that name rather than its own; none when they agree or it did not decode.
std::optional<std::string> MisnamedAs(const User& user);

/// The account's warning about its JWT's name, or empty when it has none.
std::string MisnamedWarning(const Account& acct);
/// The user's warning about its JWT's name, or empty when it has none.
std::string MisnamedWarning(const User& user);

/// The warning about a JWT file that is a symbolic link to target, or empty
/// when target is (the entity's JWT is no link).
std::string LinkWarning(const std::string& target);
/// The warning about the JWT file at path reached through the link via (the
/// file itself, as above, or a directory above it); empty when via is.
std::string LinkWarning(const std::string& path, const SymLink& via);

/// The first symbolic link on the way to the entity's JWT file, as loaded:
/// the operator's directory or its accounts directory, the account's
/// directory or its users directory, else the file itself; empty when none.
SymLink JWTLinkOf(const Operator& op);
SymLink JWTLinkOf(const Account& acct);
SymLink JWTLinkOf(const User& user);

/// What the entity's LinkedDir is to it: "directory" (its own), "accounts
/// directory" or "users directory"; empty when it has none.
std::string LinkedDirName(const Operator& op);
std::string LinkedDirName(const Account& acct);

/// The warning about the entity's LinkedDir, or empty when it has none.
std::string LinkedDirWarning(const Operator& op);
std::string LinkedDirWarning(const Account& acct);

/// The JWT files of the store's entities that the plan's commands (restore
/// steps included) read or change, each once, with their content as loaded.
std::vector<SourceFile> SourcesOf(const Store& store, const Plan& plan);

/// Fails when a command of the plan would make nsc write an entity whose JWT
/// holds another name than its file: nsc would write that other name,
/// possibly over another entity. The message names both. Fails too when
/// nsc would write a JWT file of the store that is a symbolic link or lies
/// under a directory of the store that is one (it writes through the link,
/// wherever it points), or delete such a file under a linked directory,
/// naming the link. A file nsc makes (add, import, the new name of a rename)
/// is looked at on disk as it is now, a dangling link included.
std::optional<Error> CheckTargets(const Store& store, const Plan& plan);

/// The JWT files of the store that the plan's commands (restore and undo
/// steps included) make nsc write or delete, as CheckTargets finds them, and
/// the paths on the way to each that a link may be put in later: the
/// operator's directory and every directory below it down to the file's own,
/// then the file itself unless nsc deletes it (a link there goes, not what it
/// points to). Paths only, each once: it holds no store, and looking at them
/// again costs an lstat call for each, however large the store.
struct LinkWatch {
  struct File {
    std::string What;  // whose file: "user \"u\" of account \"A\""
    std::string Path;
  };
  struct Look {
    std::string Path;
    size_t File = 0;  // the index in Files of the first file it lies on the way to
  };
  std::vector<File> Files;
  std::vector<Look> Looks;  // in the order CheckTargets looks: file by file, top down
};
LinkWatch WatchLinks(const Store& store, const Plan& plan);

/// CheckTargets' refusal and WatchLinks' watch, worked out in one pass over
/// the plan: what a preview refuses and what its check looks at again at "y".
struct TargetCheck {
  std::optional<Error> Refusal;
  LinkWatch Watch;
};
TargetCheck JudgeTargets(const Store& store, const Plan& plan);

/// CheckTargets' refusal for the first path of the watch that is a symbolic
/// link now, ending with outcome; none when none is.
std::optional<Error> LinkedNow(const LinkWatch& watch,
                               std::string_view outcome = "nothing was changed");

/// The same watch for importing the JWT token (an account's with account,
/// else a user's) from a private copy, which WatchLinks cannot read before
/// the plan writes it: the file nsc would write and the paths on its way.
LinkWatch WatchImport(const Store& store, bool account, std::string_view token);

/// The same refusal for importing the JWT token (an account's with account,
/// else a user's) from a private copy, which CheckTargets cannot read before
/// the plan writes it: LinkedNow of WatchImport, looked at now.
std::optional<Error> ImportThroughLink(const Store& store, bool account, std::string_view token);

}  // namespace corvane::nsc
