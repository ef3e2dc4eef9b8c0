#pragma once
// Who an export change cuts off. A private export lets in only the importers
// that hold an activation token, so making a public export private takes it
// from every account that imports it without one, once the exporter's JWT
// reaches the servers.

#include <string>
#include <vector>

#include "nsc/edits/exports.h"
#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// The names of the store's accounts, in the store's order, with an import
/// of the export as spec describes it (the exporting account's key, the same
/// type, a subject within the export's, as the server matches them) that
/// holds no activation token. An import whose subject another export of the
/// same type names exactly is served by that one (the server looks for the
/// exact subject first) and not counted, unless that export is the one the
/// change replaces (replaced: its subject).
std::vector<std::string> ImportersWithoutToken(const Store& store, const ExportSpec& spec,
                                               const std::string& replaced = {});

/// When the edit turns a public export into a private one and accounts of
/// the store import it without a token (ImportersWithoutToken), marks the
/// commands that make it private dangerous and adds a note naming those
/// accounts; leaves the plan as it is otherwise.
void MarkImportersCutOff(Plan& plan, const Store& store, const ExportSpec& oldSpec,
                         const ExportSpec& newSpec);

}  // namespace corvane::nsc
