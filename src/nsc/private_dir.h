#pragma once
// Whether a secret can be put in a directory without another user being
// able to swap in a file or a link of his own first: every directory on the
// way there must be this user's or root's, and none that others may write
// to unless it is sticky (then only the owner of a name can replace it).

#include <optional>
#include <string>

namespace corvane::nsc {

/// How the secret reaches the directory.
enum class SecretWay {
  kRename,  // moved in by a rename: a sticky shared directory is safe
  kCreate,  // created there by nsc: no one else may create names in it
};

/// Why a secret may not go into dir (its links resolved; the parts that do
/// not exist yet are made by this user): "<dir> belongs to another user, …" or
/// "<dir> can be written by other users, …", naming the first directory on
/// the way that lets another user put a file or a link where the secret
/// goes; none when no one else can. A group-writable directory of a group
/// that only this user is in counts as this user's.
std::optional<std::string> OthersCanReplace(const std::string& dir, SecretWay way);

}  // namespace corvane::nsc
