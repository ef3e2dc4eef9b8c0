#pragma once
// Whether a secret can be put in a directory without another user being
// able to swap in a file or a link of his own first: every directory on the
// way there, and every one that holds a link on the way, must be this
// user's or root's, and none that others may write to (by its mode or its
// ACL) unless it is sticky (then only the owner of a name can replace it).

#include <optional>
#include <string>

namespace corvane::nsc {

/// How the secret reaches the directory.
enum class SecretWay {
  kRename,  // moved in by a rename: a sticky shared directory is safe
  kCreate,  // created there by nsc: no one else may create names in it
};

/// Why a secret may not go into dir (the parts that do not exist yet are made
/// by this user), or none when no one else can put a file or a link where it
/// goes. Each directory met while dir is resolved is judged: "<dir> belongs
/// to another user, …" or "<dir> can be written by other users, …" names the
/// first that lets another user do so, and "<link> is a symbolic link in
/// <dir>, which …" a link that lies in a directory anyone else may write to,
/// sticky or not (he could point it elsewhere). A group-writable directory of
/// a group that only this user is in counts as this user's; an ACL entry
/// that lets any other user or group write does not, and neither does an
/// ACL that cannot be read ("<dir> may be written by other users (its ACL
/// could not be read: …), …").
std::optional<std::string> OthersCanReplace(const std::string& dir, SecretWay way);

/// The same for the file at path that a secret is renamed onto: the
/// directories met while path is resolved, and those holding a link on the
/// way (the file's name too), judged as for kRename.
std::optional<std::string> OthersCanReplaceFile(const std::string& path);

}  // namespace corvane::nsc
