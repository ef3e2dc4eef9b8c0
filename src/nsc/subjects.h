#pragma once
// The checks nsc and the NATS JWT library make of the subjects typed into an
// editor, so that a subject nsc or the server would refuse is refused in its
// row instead of when the plan runs. Pure.

#include <optional>
#include <string>

namespace corvane::nsc {

/// None for a subject that nsc and the server take: not empty, without white
/// space, without an empty token (no "." at either end, no ".."), and with ">"
/// only as its last token; otherwise why not, naming the subject.
std::optional<std::string> CheckSubject(const std::string& subject);

/// CheckSubject, and no wildcard token ("*" or ">"): the subjects the server
/// itself publishes to (latency results, message traces).
std::optional<std::string> CheckLiteralSubject(const std::string& subject);

/// One entry of a permission list: a subject, or where queue is true (the
/// subscribe lists) also a subject, one space and a queue name.
std::optional<std::string> CheckPermission(const std::string& entry, bool queue);

/// The local subject of an import against its remote subject, as nsc checks
/// a renaming: a valid subject, ending in ">" exactly when the remote one
/// does, and taking up each "*" of the remote subject once, as "*" or as a
/// reference $1, $2 …
std::optional<std::string> CheckLocalSubject(const std::string& local, const std::string& remote);

}  // namespace corvane::nsc
