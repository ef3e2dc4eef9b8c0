#pragma once
// The editable form of an account's export and the plans that add, edit and
// delete exports. nsc's edit export rebuilds the export from that one
// command's flags, so the edit plans send again what it would otherwise drop.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/error.h"
#include "jwt/claims.h"
#include "nsc/plan.h"

namespace corvane::nsc {

/// One export of an account as its editor shows it.
struct ExportSpec {
  std::string Account;  // the exporting account's name
  std::string Name;     // empty for none
  std::string Subject;  // identifies the export within the account
  bool Service = false;
  bool Private = false;               // importers need an activation token
  std::string ResponseType;           // "Singleton", "Stream", "Chunked"; empty for none
  std::string ResponseThreshold;      // duration text; empty for none
  std::string Latency;                // latency report subject; empty for none
  std::string Sampling;               // "header" or a percentage; only with Latency
  uint64_t AccountTokenPosition = 0;  // 0 for none
  bool AllowTrace = false;
  std::string Description;
  std::string InfoURL;
  // Kept from the claims so that an edit can send them again: nsc's edit
  // export drops both. No editor changes them.
  bool Advertise = false;
  std::map<std::string, int64_t> Revocations;  // importing account key -> Unix seconds
  bool operator==(const ExportSpec&) const = default;
};

/// The record of one decoded export of the named account.
ExportSpec ExportSpecFrom(const std::string& account, const jwt::Export& exp);

/// None for a latency sampling nsc takes as the editor shows it: blank, a
/// whole percentage from 1 to 100, or "header(s)" in any case; otherwise why
/// not. nsc refuses other numbers and reads any other text (50.5) as headers.
std::optional<std::string> CheckLatencySampling(const std::string& text);

/// What nsc refuses of an account token position when it creates an export:
/// one on a private export, or one that is not a "*" token of the subject.
/// No error otherwise.
std::optional<Error> ValidateExport(const ExportSpec& spec);

/// Creates the export, then sets its description and info URL when given.
Plan AddExport(const ExportSpec& spec);

/// Turns the export as loaded into the export as edited: one edit command (or
/// a delete and add when the subject, the type or the token position must
/// change), then the activation revocations nsc dropped, added back. Empty
/// when nothing differs.
Plan EditExport(const ExportSpec& oldSpec, const ExportSpec& newSpec);

/// The one dangerous command that deletes the export.
Plan DeleteExport(const std::string& account, const std::string& subject);

}  // namespace corvane::nsc
