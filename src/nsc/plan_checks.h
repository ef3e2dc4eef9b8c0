#pragma once
// What a plan checks again when it is confirmed, before its first command
// (Plan::Checks): the preview was built from the store as loaded and from
// the files as they were then, and another terminal may have changed either.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "nsc/output_path.h"
#include "nsc/plan.h"
#include "nsc/plan_targets.h"
#include "nsc/runner.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// The checks of a plan built from store, in the order they run: nsc's
/// first-run files are no FIFOs and nsc's current operator and store
/// directory are still the store's (told by nsc's configuration where it
/// told the load the same as nsc env, else asked of nsc env); no -K key file
/// (KeyFileBlocking) and none of the files the plan's commands may read, as
/// they are now (BlockingNow of WatchBlocking), would block nsc;
/// CheckAccountDirs; no JWT the plan writes or deletes is reached through a
/// symbolic link now (LinkedNow of links, the plan's watch that JudgeTargets
/// made at the preview); and no account the plan deletes has users on disk
/// that the store did not show. The checks hold what they need, not the store.
std::vector<PreRunCheck> StoreChecks(const Store& store, const Plan& plan, const Dirs& dirs,
                                     LinkWatch links);

/// Fails when a command of the plan (restore and undo steps included) makes nsc write
/// a user JWT (add, edit or import user) while an account directory of the
/// store holds no JWT: nsc reads every account directory then and fails on
/// that one. The message names the directory.
std::optional<Error> CheckAccountDirs(const Store& store, const Plan& plan);

/// BlockedMessage for the first command of the plan (restore and undo steps
/// too) that would sign with a -K key file that is a FIFO, device or socket;
/// none when there is none.
std::optional<Error> KeyFileBlocking(const std::string& key, const Plan& plan);

/// A check that the operator has no account or user on disk that the store
/// as loaded did not show: deleting the operator would delete them unseen.
/// Holds the names of its accounts and users, not the store.
PreRunCheck SameAccountsAndUsers(const Operator& op);

/// A check that the JWT file an import makes nsc write is reached through no
/// symbolic link when the plan runs (LinkedNow of watch, the WatchImport of
/// the token imported): the plan's private copy of the token is written only
/// then, so StoreChecks cannot read it.
PreRunCheck ImportLinkCheck(LinkWatch watch);

/// A check that path still passes CheckOutputFile against keep when the plan
/// runs; the message says nothing was run and names the path.
PreRunCheck OutputFileCheck(std::string path, std::vector<Protected> keep);

/// The same with CheckOutputDir, for a directory nsc writes files into.
PreRunCheck OutputDirCheck(std::string dir, std::vector<Protected> keep);

}  // namespace corvane::nsc
