#pragma once
// Files nsc would block on. nsc opens the store's JWTs and the keystore's keys
// without checking what they are, so a FIFO there (or in a directory of keys
// to import) hangs every run that reads it; corvane refuses to start such a
// run.

#include <optional>
#include <string>
#include <vector>

#include "nsc/runner.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// The first file, on the store or in the directory that the arguments name
/// ("import keys --dir"), that nsc would block on when run with them; none
/// when the run can go ahead. store may be null.
std::optional<std::string> BlockingFileFor(const Store* store, const ArgList& args);

/// BlockingFileFor over the given files instead of those the store found at load.
std::optional<std::string> BlockingFileIn(const std::vector<BlockingFile>& files,
                                          const ArgList& args);

/// The files of the keystore, for the keys that the store's operator, its
/// accounts and its users name, that are not regular files, as they are on
/// disk now. Reads the keystore's directories rather than each key's path.
std::vector<BlockingFile> BlockingKeyFiles(const Store& store);

/// The files that nsc runs with the given arguments may read and block on,
/// as a check made when a plan is confirmed looks at them again: found from
/// the store as loaded, then held without it. Accounts and users made since
/// the load count too where a run reads them all.
struct BlockingWatch {
  std::string OperatorDir;
  std::vector<BlockingFile> Files;   // each looked at on its own
  bool AllAccounts = false;          // every account JWT of the operator
  bool AllUsers = false;             // every user JWT of the operator
  std::vector<std::string> UsersOf;  // accounts whose every user JWT counts
  std::string KeysDir;               // when set, the keystore is read for the keys of KeyHashes
  std::vector<size_t> KeyHashes;     // std::hash of every key the store names, sorted
  std::string CredsDir;              // when set, every creds file of the operator
};
/// The watch for the runs' files, from the store as loaded.
BlockingWatch WatchBlocking(const Store& store, const std::vector<ArgList>& runs);

/// The files of the watch that nsc would block on, as they are on disk now:
/// JWTs first, then key files, then creds files.
std::vector<BlockingFile> BlockingNow(const BlockingWatch& watch);

/// The first file that every nsc run reads before any other (its
/// configuration, the current operator's JWT) that is not a regular file, as
/// far as the directory flags, NSC_HOME and the configuration tell where they
/// are: nsc would block on it from its first run, nsc env. Which operator is
/// current only nsc tells, so the JWT of every operator in the store counts.
std::optional<std::string> FirstRunBlockingFile(const Dirs& dirs);

/// "nsc would block reading <path>, which is not a regular file; remove it".
std::string BlockedReason(const std::string& path);

/// "nsc <args> not run: " and BlockedReason, for a run that BlockingFileFor refuses.
std::string BlockedMessage(const ArgList& args, const std::string& path);

/// BlockedMessage for a run that BlockingFileFor refuses; none when it can go ahead.
std::optional<std::string> BlockedRun(const Store* store, const ArgList& args);

/// The first file ending in ".nk" in dir (and in its subdirectories with
/// recurse) that is not a regular file; none when there is no such file or
/// the directory cannot be read.
std::optional<std::string> NonRegularKeyFile(const std::string& dir, bool recurse);

}  // namespace corvane::nsc
