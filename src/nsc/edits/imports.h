#pragma once
// The editable form of an account's import and the plans that add, replace
// and delete imports. nsc cannot edit an import, so an edit deletes and adds
// it again; a token stored inside the import is handed back to nsc through a
// temporary file, since add import only reads a file or a web address.

#include <string>

#include "jwt/claims.h"
#include "nsc/plan.h"

namespace corvane::nsc {

/// One import of an account as its editor shows it.
struct ImportSpec {
  std::string Account;       // the importing account's name
  std::string Name;          // empty for none
  std::string SrcAccount;    // exporting account's public key; empty when a token names it
  std::string Subject;       // the remote (exported) subject
  std::string LocalSubject;  // empty for the remote one
  bool Service = false;
  bool Share = false;       // share latency data (services)
  bool AllowTrace = false;  // message tracing (streams)
  std::string Token;  // a file path, a web address or the activation JWT itself; empty for none
  bool operator==(const ImportSpec&) const = default;
};

/// The record of one decoded import of the named account.
ImportSpec ImportSpecFrom(const std::string& account, const jwt::Import& imp);

/// Creates the import; an activation JWT as token goes through a temporary file.
Plan AddImport(const ImportSpec& spec);

/// Deletes the import as loaded and adds the import as edited, always. Steps
/// that can fail before anything is lost (writing or finding the token) run
/// before the delete.
Plan EditImport(const ImportSpec& oldSpec, const ImportSpec& newSpec);

/// The one dangerous command that deletes the import; srcAccount tells
/// imports of one subject apart and may be empty.
Plan DeleteImport(const std::string& account, const std::string& subject,
                  const std::string& srcAccount);

}  // namespace corvane::nsc
