// The imports table of an account: its rows, its keys and the import editor.
// nsc cannot edit an import, so a changed import is deleted and added again;
// an unchanged one is left alone.
#include <map>

#include "nsc/edits/imports.h"
#include "nsc/subjects.h"
#include "ui/actions/editor_sections.h"
#include "ui/actions/expand_path.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/tables/account_rows.h"

namespace corvane::ui {
namespace {

const char kTypeKey[] = "(type a key below)";

// The accounts an import can name by choice: name and public key.
using Sources = std::vector<std::pair<std::string, std::string>>;

// The exports of the store's accounts by account public key: subject and
// whether it is a service.
using Exported = std::map<std::string, std::vector<std::pair<std::string, bool>>>;

// nsc's rule for a local subject: both it and the remote one end in ">", or neither.
bool endsInTail(const std::string& subject) {
  return subject == ">" || subject.ends_with(".>");
}

std::vector<std::string> tokens(const std::string& subject) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t dot; (dot = subject.find('.', start)) != std::string::npos; start = dot + 1) {
    out.push_back(subject.substr(start, dot - start));
  }
  out.push_back(subject.substr(start));
  return out;
}

// The export subject covers the imported one, token by token.
bool covers(const std::string& exported, const std::string& imported) {
  const std::vector<std::string> e = tokens(exported);
  const std::vector<std::string> i = tokens(imported);
  for (size_t k = 0; k < e.size(); ++k) {
    if (e[k] == ">") return k < i.size();
    if (k >= i.size() || (e[k] != "*" && e[k] != i[k])) return false;
  }
  return e.size() == i.size();
}

// What nsc would refuse of the import, as a field and its message: a local
// subject that does not end in ">" as the remote one does (or the reverse),
// or a type other than that of the export it names, when the exporting
// account is in the store. A refused add after the delete loses the import.
std::optional<std::pair<std::string, std::string>> importProblem(const nsc::ImportSpec& s,
                                                                 const Exported& exported) {
  if (!s.Subject.empty() && !s.LocalSubject.empty() &&
      endsInTail(s.Subject) != endsInTail(s.LocalSubject)) {
    return std::pair<std::string, std::string>(
        "local", "the local subject must end in > exactly when the remote subject does");
  }
  const auto exports = exported.find(s.SrcAccount);
  if (s.Subject.empty() || exports == exported.end()) return std::nullopt;
  bool other = false;
  for (const auto& [subject, service] : exports->second) {
    if (!covers(subject, s.Subject)) continue;
    if (service == s.Service) return std::nullopt;
    other = true;
  }
  if (!other) return std::nullopt;
  return std::pair<std::string, std::string>(
      "type", std::string("the account exports ") + s.Subject + " as a " +
                  (s.Service ? "stream" : "service") + ", not a " +
                  (s.Service ? "service" : "stream"));
}

// nsc adds an import of a subject the source account does not export, and
// its validate finds nothing wrong, but the server gives the import nothing.
// A source account outside the store is not judged.
std::optional<std::string> unexportedNote(const nsc::ImportSpec& s, const Sources& sources,
                                          const Exported& exported) {
  const auto exports = exported.find(s.SrcAccount);
  if (s.Subject.empty() || exports == exported.end()) return std::nullopt;
  for (const auto& [subject, service] : exports->second) {
    if (service == s.Service && covers(subject, s.Subject)) return std::nullopt;
  }
  std::string name = s.SrcAccount;
  for (const auto& [n, key] : sources) {
    if (key == s.SrcAccount) name = n;
  }
  const char* type = s.Service ? "service" : "stream";
  return "account " + name + " exports no " + type + " that covers " + s.Subject +
         ": the import is added, but it receives nothing until " + name + " exports one";
}

nsc::ImportSpec importFromEditor(const nsc::ImportSpec& opened, const Sources& sources,
                                 const Editor& ed) {
  nsc::ImportSpec s = opened;
  s.Name = ed.str("name");
  const std::string src = ed.choice("src");
  s.SrcAccount.clear();
  if (src == kTypeKey) {
    s.SrcAccount = ed.str("src_key");
  } else {
    for (const auto& [name, key] : sources) {
      if (name == src) s.SrcAccount = key;
    }
  }
  s.Subject = ed.str("subject");
  s.LocalSubject = ed.str("local");
  s.Service = ed.choice("type") == "service";
  s.Token = expandPath(ed.str("token"));
  s.Share = ed.on("share");
  s.AllowTrace = ed.on("trace");
  return s;
}

std::vector<Field> importRows(const nsc::ImportSpec& s, const Sources& sources) {
  std::vector<std::string> choices = {kTypeKey};
  std::string current = kTypeKey;
  for (const auto& [name, key] : sources) {
    choices.push_back(name);
    if (key == s.SrcAccount) current = name;
  }
  return {
      section("Import"),
      textField("name", "Name", s.Name, "", "(same as the subject)"),
      choiceField("src", "Source account", choices, current, "the exporting account"),
      textField("src_key", "Source account key", current == kTypeKey ? s.SrcAccount : "",
                "public key of an account of another operator, when not listed above", "A…"),
      textField("subject", "Remote subject", s.Subject,
                "the export's subject (public exports); with a token it comes from the token",
                "required unless a token is given", optionalSubject),
      textField("local", "Local subject", s.LocalSubject,
                "how it appears in this account (blank: same as the remote subject); a > export "
                "needs a > local subject",
                "(same)", optionalSubject),
      choiceField("type", "Type", {"stream", "service"}, s.Service ? "service" : "stream",
                  "must match the export"),
      textField("token", "Activation token", s.Token,
                "file path or URL of the token the exporter generated (private exports only)",
                "(public export)"),
      boolField("share", "Share latency data with the exporter (services)", s.Share, ""),
      boolField("trace", "Allow message tracing", s.AllowTrace, ""),
  };
}

}  // namespace

term::Cmd Model::showImports(const nsc::Account* acct) {
  return showAccountTable(acct, "Imports of which account?", &Model::importsTable);
}

Table Model::importsTable(const nsc::Account& acct) const {
  Table t = accountTable(tableImports, acct, store);
  t.title = "Imports of account " + acct.Name;
  t.desc =
      "Subjects this account uses from other accounts' exports, and the local subject they "
      "appear as.";
  t.help = {"a", "add", "enter/e", "edit (delete + add)", "d", "delete", "esc", "back"};
  t.empty = "no imports (a adds one)";
  t.cols = {{"Name", 18},         {"Type", 8},          {"Remote subject", 0},
            {"From account", 20}, {"Local subject", 0}, {"Details", 16}};
  if (!acct.Claims) return t;
  for (const jwt::Import& i : acct.Claims->Imports) {
    t.rows.push_back({{i.Name, typeWord(i.Type), i.Subject, store->NameOf(i.Account),
                       i.LocalSubject.empty() ? i.To : i.LocalSubject,
                       joinParts({i.Token.empty() ? "" : "activation", i.Share ? "share" : "",
                                  i.AllowTrace ? "trace" : ""})},
                      nullptr,
                      i});
  }
  return t;
}

term::Cmd Model::importKeys(const std::string& key) {
  const nsc::Account& acct = *tbl->acct;
  if (key == "a") return editImport(acct, nullptr);
  const jwt::Import* imp = tbl->selectedAs<jwt::Import>();
  if (imp == nullptr) return nullptr;
  if (key == "e" || key == "enter") return editImport(acct, imp);
  if (key == "d" || key == "x" || key == "delete") {
    return runPlan(nsc::DeleteImport(acct.Name, imp->Subject, imp->Account));
  }
  return nullptr;
}

term::Cmd Model::editImport(const nsc::Account& acct, const jwt::Import* imp) {
  nsc::ImportSpec opened;
  opened.Account = acct.Name;
  if (imp != nullptr) opened = nsc::ImportSpecFrom(acct.Name, *imp);
  Sources sources;
  Exported exported;
  if (store) {
    for (const nsc::Account* a : otherAccounts(*store, acct.Name)) {
      sources.emplace_back(a->Name, a->Claims->Claims.Subject);
      auto& list = exported[a->Claims->Claims.Subject];
      for (const jwt::Export& e : a->Claims->Exports) {
        list.emplace_back(e.Subject, e.Type == "service");
      }
    }
  }
  const std::string title =
      imp != nullptr ? "Edit import " + opened.Subject : "Add import to " + acct.Name;
  Editor ed = newEditor(title, importRows(opened, sources), width, height);
  // Checked while the editor is open, so that nothing typed is lost.
  ed.check = [opened, sources,
              exported](const Editor& e) -> std::optional<std::pair<std::string, std::string>> {
    const nsc::ImportSpec s = importFromEditor(opened, sources, e);
    if (s.Token.empty() && (s.SrcAccount.empty() || s.Subject.empty())) {
      return std::pair<std::string, std::string>(
          s.SrcAccount.empty() ? "src" : "subject",
          "an import needs a source account and a remote subject, or an activation token");
    }
    if (auto bad = importProblem(s, exported)) return bad;
    // With a token alone the remote subject comes from the token, unseen here.
    if (s.LocalSubject.empty() || s.Subject.empty()) return std::nullopt;
    if (auto bad = nsc::CheckLocalSubject(s.LocalSubject, s.Subject)) {
      return std::pair<std::string, std::string>("local", *bad);
    }
    return std::nullopt;
  };
  const bool isNew = imp == nullptr;
  openEditor(std::move(ed), [opened, sources, exported, isNew](Model& m, Editor& e) {
    const nsc::ImportSpec edited = importFromEditor(opened, sources, e);
    // A re-add that fails (an expired token, a removed export) would lose
    // the import: an unchanged one is not touched.
    if (!isNew && edited == opened) return m.runPlan(nsc::Plan{});
    nsc::Plan plan = isNew ? nsc::AddImport(edited) : nsc::EditImport(opened, edited);
    if (auto note = unexportedNote(edited, sources, exported)) plan.Notes.push_back(*note);
    return m.runPlan(std::move(plan));
  });
  return nullptr;
}

}  // namespace corvane::ui
