// The exports table of an account: its rows, its keys, the export editor and
// the pickers of an export's activation revocations. Every change is a plan
// of the export builders, previewed before it runs.
#include <chrono>

#include "base/quote.h"
#include "base/strings.h"
#include "nsc/claims.h"
#include "nsc/edits/export_importers.h"
#include "nsc/edits/exports.h"
#include "nsc/edits/revocations.h"
#include "ui/actions/editor_sections.h"
#include "ui/actions/labels.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/tables/account_rows.h"

namespace corvane::ui {
namespace {

// Builds the Details cell from latency, token position, revocation count and trace, then the
// description. joinParts drops empty parts. Example: position 2, three revocations and no
// description give "token pos 2, 3 revoked".
std::string details(const jwt::Export& e) {
  std::vector<std::string> parts;
  if (e.Latency) parts.push_back("latency " + e.Latency->Results);
  if (e.AccountTokenPosition > 0) {
    parts.push_back("token pos " + std::to_string(e.AccountTokenPosition));
  }
  if (!e.Revocations.empty()) parts.push_back(std::to_string(e.Revocations.size()) + " revoked");
  if (e.AllowTrace) parts.push_back("trace");
  parts.push_back(e.Description);
  return joinParts(parts);
}

// A token position counts from 1; blank or 0 is none.
std::optional<std::string> checkTokenPosition(const std::string& text) {
  // Only a parsed negative number in non-blank text is refused. "", "0" and text that does not
  // parse pass here. Example: "-1" gives the message with "-1" quoted.
  const std::string_view t = base::TrimSpace(text);
  const Expected<int64_t> pos = nsc::ParseLimit(text);
  if (pos && *pos < 0 && !t.empty()) {
    return "account token position " + base::Quote(std::string(t)) +
           ": use the number of a subject token, from 1 (0: none)";
  }
  return std::nullopt;
}

// The export as the editor's rows describe it, over the record as opened.
nsc::ExportSpec exportFromEditor(const nsc::ExportSpec& opened, const Editor& ed) {
  // Starts from the record as opened, so fields with no editor row keep their values.
  nsc::ExportSpec s = opened;
  s.Name = ed.str("name");
  s.Subject = ed.str("subject");
  s.Service = ed.choice("type") == "service";
  s.Private = ed.on("private");
  s.ResponseType = ed.choice("resp");
  s.ResponseThreshold = ed.str("threshold");
  s.Latency = ed.str("latency");
  s.Sampling = ed.str("sampling");
  const Expected<int64_t> pos = ed.int64("pos");
  // Anything but a positive number, including text that does not parse, becomes 0, meaning none.
  // Example: "3" gives 3, "-2" gives 0.
  s.AccountTokenPosition = pos && *pos > 0 ? static_cast<uint64_t>(*pos) : 0;
  s.AllowTrace = ed.on("trace");
  s.Description = ed.str("description");
  s.InfoURL = ed.str("info_url");
  // A latency subject with blank sampling gets 100 percent.
  if (!s.Latency.empty() && s.Sampling.empty()) s.Sampling = "100";
  return s;
}

// Attaches a check to a field built without one, here the int field.
Field withCheck(Field f, Validator check) {
  f.validate = std::move(check);
  return f;
}

// Lists the rows in display order. Their ids ("name", "subject", "type", "pos"…) are the keys
// exportFromEditor reads back, so renaming one means changing both places.
std::vector<Field> exportRows(const nsc::ExportSpec& s) {
  return {
      section("Export"),
      textField("name", "Name", s.Name, "", "(same as the subject)"),
      textField("subject", "Subject", s.Subject, "wildcards allowed when the account permits them",
                "required", validSubject),
      choiceField("type", "Type", {"stream", "service"}, s.Service ? "service" : "stream",
                  "stream: importers subscribe; service: importers send requests"),
      boolField("private", "Private (importers need an activation token from this account)",
                s.Private, ""),
      withCheck(
          intField("pos", "Account token position", static_cast<int64_t>(s.AccountTokenPosition),
                   "public exports: subject token that must be the importing account's "
                   "key (0: none)"),
          checkTokenPosition),
      boolField("trace", "Allow message tracing across the export", s.AllowTrace, ""),
      section("Service options"),
      choiceField("resp", "Response type", {"Singleton", "Stream", "Chunked"}, s.ResponseType,
                  "Singleton: one reply; Stream: many; Chunked: one reply in pieces"),
      textField("threshold", "Response threshold", s.ResponseThreshold,
                "max time for the response (500ms, 2s…)", "(none)", nsc::ValidTTL),
      textField("latency", "Latency subject", s.Latency,
                "subject the server publishes latency metrics to (blank: none)", "(none)",
                optionalLiteralSubject),
      textField("sampling", "Latency sampling", s.Sampling,
                "1-100 percent, or header (clients ask with a header)", "100",
                nsc::CheckLatencySampling),
      section("Info"),
      textField("description", "Description", s.Description, "", "(none)"),
      textField("info_url", "Info URL", s.InfoURL, "", "(none)"),
  };
}

// Shows the revoked key by the store's name for it, padded to 24, followed by the date it was
// revoked before.
std::string revocationLabel(const nsc::Store& store, const nsc::Revocation& r) {
  return padRight(store.NameOf(r.Key), 24) + " revoked before " +
         nsc::Date(nsc::Time(std::chrono::seconds(r.At))) + "   (enter removes the revocation)";
}

// The add entry's value starts with NUL, following the picker's rule for action values.
const char kAddRevocation[] = "\0add";

}  // namespace

term::Cmd Model::showExports(const nsc::Account* acct) {
  return showAccountTable(acct, "Exports of which account?", &Model::exportsTable);
}

Table Model::exportsTable(const nsc::Account& acct) const {
  Table t = accountTable(tableExports, acct, store);
  t.title = "Exports of account " + acct.Name;
  t.desc =
      "Subjects this account offers to other accounts: streams (they subscribe) and services "
      "(they request).";
  t.help = {"a", "add",         "enter/e", "edit", "d", "delete", "t", "activation token",
            "R", "revocations", "esc",     "back"};
  t.empty = "no exports (a adds one)";
  t.cols = {{"Name", 18},  {"Type", 8},      {"Subject", 0},
            {"Access", 8}, {"Response", 10}, {"Details", 0}};
  // An account whose JWT did not decode gets the frame with no rows, so the table shows its empty
  // text.
  if (!acct.Claims) return t;
  for (const jwt::Export& e : acct.Claims->Exports) {
    // Each row keeps the export as its payload, which selectedAs<jwt::Export> returns for the
    // keys. Only services show a response type.
    t.rows.push_back({{e.Name, typeWord(e.Type), e.Subject, e.TokenReq ? "private" : "public",
                       e.Type == "service" ? e.ResponseType : "", details(e)},
                      nullptr,
                      e});
  }
  return t;
}

term::Cmd Model::exportKeys(const std::string& key) {
  // Reads the table's account without a check; accountTable set it when the table was built.
  const nsc::Account& acct = *tbl->acct;
  // Adding needs no selected row, so it comes before the selection check.
  if (key == "a") return editExport(acct, nullptr);
  const jwt::Export* exp = tbl->selectedAs<jwt::Export>();
  if (exp == nullptr) return nullptr;
  if (key == "e" || key == "enter") return editExport(acct, exp);
  // Deletion goes straight to a plan keyed by account and subject, with no editor.
  if (key == "d" || key == "x" || key == "delete") {
    return runPlan(nsc::DeleteExport(acct.Name, exp->Subject));
  }
  if (key == "t") {
    // A public export only gets a status line.
    if (!exp->TokenReq) {
      setStatus("Public exports need no activation token");
      return nullptr;
    }
    return activation(acct, exp->Subject);
  }
  if (key == "R") return exportRevocations(acct, *exp);
  return nullptr;
}

// A null exp opens a blank export with response type Singleton for adding. Otherwise the editor
// starts from the export's spec.
term::Cmd Model::editExport(const nsc::Account& acct, const jwt::Export* exp) {
  nsc::ExportSpec opened;
  std::string title;
  if (exp == nullptr) {
    opened.Account = acct.Name;
    opened.ResponseType = "Singleton";
    title = "Add export to " + acct.Name;
  } else {
    opened = nsc::ExportSpecFrom(acct.Name, *exp);
    title = "Edit export " + opened.Subject;
  }
  Editor ed = newEditor(title, exportRows(opened), width, height);
  // Refused here rather than by nsc, possibly after the export was deleted.
  ed.check = [opened](const Editor& e) -> std::optional<std::pair<std::string, std::string>> {
    if (auto bad = nsc::ValidateExport(exportFromEditor(opened, e))) {
      return std::pair<std::string, std::string>("pos", bad->Message());
    }
    return std::nullopt;
  };
  // The continuation captures copies (opened, isNew) rather than exp, which points into the
  // account's claims.
  const bool isNew = exp == nullptr;
  openEditor(std::move(ed), [opened, isNew](Model& m, Editor& e) {
    const nsc::ExportSpec edited = exportFromEditor(opened, e);
    if (isNew) return m.runPlan(nsc::AddExport(edited));
    // An edit is a plan from the opened spec to the edited one.
    nsc::Plan plan = nsc::EditExport(opened, edited);
    // Made private, the export is lost to the accounts that import it without a token.
    if (m.store) nsc::MarkImportersCutOff(plan, *m.store, opened, edited);
    return m.runPlan(plan);
  });
  return nullptr;
}

term::Cmd Model::exportRevocations(const nsc::Account& acct, const jwt::Export& exp) {
  std::vector<PickItem> items;
  // One entry per revocation, valued by the revoked key that UnrevokeActivation receives.
  for (const nsc::Revocation& r : nsc::Revocations(exp.Revocations)) {
    items.push_back({revocationLabel(*store, r), r.Key});
  }
  // sizeof counts the literal's closing NUL; subtracting 1 keeps the four characters: NUL, then
  // "add".
  const std::string add(kAddRevocation, sizeof(kAddRevocation) - 1);
  // The add entry always comes last, after any revocations.
  items.push_back({"» revoke an account's activation…", add});
  const std::string account = acct.Name;
  const std::string subject = exp.Subject;
  const bool service = exp.Type == "service";
  openPicker(
      "Activation revocations of " + subject,
      "Revoking an activation makes the importing account lose the export (after a push).", "",
      std::move(items), [account, subject, service, add](Model& m, const std::string& value) {
        // Any value other than the add marker is a revoked key, and choosing it removes that
        // revocation.
        if (value != add) {
          return m.runPlan(nsc::UnrevokeActivation(account, subject, value, service));
        }
        // The targets are the operator's other decoded accounts, valued by their subject key. With
        // no store this picker opens empty.
        std::vector<PickItem> targets;
        if (m.store) {
          for (const nsc::Account* a : otherAccounts(*m.store, account)) {
            targets.push_back({padRight(a->Name, 20) + " " + a->Claims->Claims.Subject,
                               a->Claims->Claims.Subject});
          }
        }
        // The choice in this second picker is the account key whose activation gets revoked.
        m.openPicker("Revoke the activation of which account?", "", "", std::move(targets),
                     [account, subject, service](Model& m2, const std::string& key) {
                       return m2.runPlan(nsc::RevokeActivation(account, subject, key, service));
                     });
        // Returns an empty command, because choosing the add entry only opens the second picker.
        return term::Cmd{};
      });
  return nullptr;
}

}  // namespace corvane::ui
