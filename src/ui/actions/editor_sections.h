#pragma once
// The field sections several editors share: validity (expiry and start),
// permissions with their reader, and the check of connection types.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "jwt/claims.h"
#include "nsc/flags.h"
#include "ui/editor/editor.h"

namespace corvane::ui {

/// The seven connection types nsc knows, in nsc's order.
const std::vector<std::string>& knownConnTypes();

/// The "Validity" heading, the current expiry ("never" without claims or
/// expiry) and the "expiry" and "start" rows, which open empty (keep).
std::vector<Field> validityFields(const jwt::Common* claims);

/// The check of a subject row: "a subject is required" when blank, "no
/// spaces in a subject" with a space or tab, else nsc::CheckSubject's reason.
std::optional<std::string> validSubject(const std::string& text);

/// nsc::CheckSubject of the trimmed text; none for a blank one.
std::optional<std::string> optionalSubject(const std::string& text);

/// nsc::CheckLiteralSubject of the trimmed text (a subject the server
/// publishes to: no wildcards); none for a blank one.
std::optional<std::string> optionalLiteralSubject(const std::string& text);

/// The check of a comma-separated list of permission subjects: the reason of
/// the first entry nsc or the server would refuse; queue allows "subject queue".
Validator checkPermissions(bool queue);

/// A heading with the title and the six permission rows filled from perms;
/// the four subject lists are checked by checkPermissions, and a Response
/// TTL without "Responses per request" is refused on OK (and noted before).
std::vector<Field> permFields(const std::string& title, const nsc::Perms& perms);

/// The permissions read back from permFields' rows; a time to live without a
/// response maximum (which the rows refuse) is left out.
nsc::Perms permsFromEditor(const Editor& ed);

/// The items upper-cased, or "connection type %q: use ..." naming the first
/// item that is not one of the seven known types.
Expected<std::vector<std::string>> connTypes(const std::vector<std::string>& items);

/// connTypes as a field check of a comma-separated text, so that an editor
/// stays open on an unknown type.
std::optional<std::string> checkConnTypes(const std::string& text);

/// ParseTimes as a field check: its message, or none for a readable text.
std::optional<std::string> checkTimes(const std::string& text);

/// CheckTimeZone of the trimmed text as a field check: none for a zone nsc
/// loads, and for kept, the zone as opened, which an unchanged row never sends.
Validator timeZoneCheck(const std::string& kept);

/// base with what the user and scope editors share read back from their rows:
/// permissions, "bearer", "payload", "data", "subs", "src", "times", "locale"
/// and "conn". Fails with the message of unreadable times or an unknown
/// connection type.
Expected<nsc::PermLimits> permLimitsFromEditor(const Editor& ed, nsc::PermLimits base);

}  // namespace corvane::ui
