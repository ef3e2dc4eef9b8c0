#pragma once
// Checks of the files and directories typed into the import and export
// dialogs. The file checks stat the path on the event loop's thread: they are
// quick, and they keep nsc from being handed something it would block on.

#include <expected>
#include <optional>
#include <string>

#include "nsc/edits/jwt_files.h"
#include "nsc/plan.h"
#include "nsc/store.h"
#include "ui/forms/form.h"

namespace corvane::ui {

/// "a file is required" for a blank text; "cannot read %s" when the path
/// (trimmed, "~/" expanded) cannot be stat'ed; "%s is a directory"; "%s is
/// not a regular file" for a FIFO, device or socket, which nsc would block on
/// or misread. The messages name the trimmed text as typed.
std::optional<std::string> existingFile(const std::string& text);

/// existingFile, then the name that the JWT in the file gives its account
/// or user, which nsc makes a path in the store: "%s holds no JWT: <why>",
/// or "the JWT's name <quoted> cannot be used: <validName's reason>".
std::optional<std::string> importableJWT(const std::string& text);

/// The file importableJWT checks, read once and refused as it refuses it:
/// an import gives nsc a copy of exactly these bytes.
std::expected<nsc::ImportFile, std::string> importFile(const std::string& text);

/// The import plan of file (as an account with account, else as a user),
/// judged on the bytes read here: why nsc would write a JWT file of store
/// through a symbolic link (nsc::ImportThroughLink), or else the plan with
/// the same judgement made again when it runs (nsc::ImportLinkCheck, on the
/// same paths); the plan as it is without a store.
std::expected<nsc::Plan, std::string> linksJudged(const nsc::Store* store,
                                                  const nsc::ImportFile& file, bool account,
                                                  nsc::Plan plan);

/// Whether the trimmed text begins with http:// or https://.
bool webAddress(const std::string& text);

/// A web address passes unchecked; anything else must
/// be an existingFile.
std::optional<std::string> jwtSource(const std::string& text);

/// A check that refuses a blank text with "a <noun> is required".
Validator nonEmpty(const std::string& noun);

}  // namespace corvane::ui
