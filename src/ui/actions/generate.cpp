// "g": a nats-server configuration from the operator row, an activation token
// from an account row (credentials from a user row). Each is shown on the
// text screen, or written to a typed path through a previewed plan.
#include "ui/actions/expand_path.h"
#include "ui/actions/labels.h"
#include "ui/actions/output_file.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

// The value of the picker entry that asks for a key typed by hand.
const std::string kManual = std::string(1, '\0') + "manual";

// The account as the store holds it when a dialog continues.
const nsc::Account* current(const Model& m, const std::string& name) {
  // Looked up by name each time a dialog continues, so it sees the store as it is then; a null
  // result makes the continuation do nothing.
  return m.store ? m.store->FindAccount(name) : nullptr;
}

// Only the length and first character are checked; any 56-character text starting with 'A' passes.
std::optional<std::string> accountKey(const std::string& text) {
  if (text.size() == 56 && text[0] == 'A') return std::nullopt;
  return "an account public key is 56 characters starting with A";
}

// Any other type, an empty one included, is listed as "unknown".
std::string exportType(const std::string& type) {
  return type == "stream" || type == "service" ? type : "unknown";
}

// Asks where to write an output: blank shows it through show, a path
// previews the plan that write builds for it.
term::Cmd askOutput(Model& m, const std::string& title, const std::string& desc,
                    std::function<term::Cmd(Model&)> show,
                    std::function<nsc::Plan(const std::string&)> write) {
  // Cleared so that the form opens blank rather than with a previous answer.
  m.formVals.str.clear();
  // The check is given the store's protected directories, so a path inside them is refused while
  // typing.
  Validator check = outputPathCheck(protectedDirs(m.store.get(), m.dirs));
  return m.openForm(inputForm(title, desc, "(show)", "", std::move(check)),
                    [show = std::move(show), write = std::move(write)](Model& m) -> term::Cmd {
                      const std::string answer = m.formVals.str;
                      // A blank answer shows the output on the text screen instead of writing a
                      // file.
                      if (blankAnswer(answer)) return show(m);
                      // fullPath makes the plan name the absolute file that nsc will write.
                      return m.runPlan(write(fullPath(answer)));
                    });
}

term::Cmd serverConfig(Model& m, const std::string& flag) {
  return askOutput(
      m, "Write the configuration to", "A file path, or leave blank to show it here.",
      [flag](Model& m) {
        return m.runText("Server configuration (" + flag + ")", {"generate", "config", flag});
      },
      [flag, keep = protectedDirs(m.store.get(), m.dirs)](const std::string& path) {
        // --force lets nsc overwrite an existing file.
        return outputPlan(
            "Generate server configuration", "write the configuration file",
            {"generate", "config", flag, "--config-file", nsc::PathArg(path), "--force"}, path,
            false, keep);
      });
}

}  // namespace

term::Cmd Model::generate(const Node& row) {
  // A user row generates credentials, and an account row starts the activation dialog with no
  // export chosen yet. Any other row needs an operator.
  if (row.kind == nsc::KindUser && row.user != nullptr) return credentials(row);
  if (row.kind == nsc::KindAccount && row.acct != nullptr) return activation(*row.acct, "");
  if (row.op == nullptr) return nullptr;
  openPicker(
      "Generate a nats-server configuration",
      "nsc generate config; the result is shown, or written to a file.", "",
      {
          {"Server config with a memory resolver (every account JWT inlined)", "--mem-resolver"},
          {"Server config with the full NATS resolver (accounts pushed to the server)",
           "--nats-resolver"},
          {"Server config with a caching NATS resolver", "--nats-resolver-cache"},
      },
      serverConfig);
  return nullptr;
}

term::Cmd Model::activation(const nsc::Account& acct, const std::string& subject) {
  if (!acct.Claims) return nullptr;
  const std::string name = acct.Name;
  // First step: pick a private export. Choosing one calls activation again with its subject, which
  // moves on to the target account.
  if (subject.empty()) {
    std::vector<PickItem> items;
    for (const jwt::Export& e : acct.Claims->Exports) {
      if (!e.TokenReq) continue;
      // Each line shows the type padded to 8 characters, then the subject padded to 30, then the
      // name; the picked value is the subject.
      items.push_back(
          {padRight(exportType(e.Type), 8) + " " + padRight(e.Subject, 30) + " " + e.Name,
           e.Subject});
    }
    if (items.empty()) {
      setStatus("Account " + name + " has no private exports (only those need activation tokens)");
      return nullptr;
    }
    openPicker("Activation token for which export?", "", "", std::move(items),
               [name](Model& m, const std::string& chosen) -> term::Cmd {
                 const nsc::Account* a = current(m, name);
                 return a ? m.activation(*a, chosen) : nullptr;
               });
    return nullptr;
  }
  std::vector<PickItem> items;
  // Other accounts of the operator are offered by their claims' subject, their public key. The
  // account itself and accounts without claims are skipped.
  for (const nsc::Account& other : store->Op->Accounts) {
    if (other.Name == name || !other.Claims) continue;
    const std::string& key = other.Claims->Claims.Subject;
    items.push_back({padRight(other.Name, 20) + " " + key, key});
  }
  items.push_back({"» type an account public key (another operator's account)…", kManual});
  openPicker(
      "Grant " + subject + " to which account?", "The token lets that account import the export.",
      "", std::move(items), [name, subject](Model& m, const std::string& chosen) -> term::Cmd {
        const nsc::Account* a = current(m, name);
        if (a == nullptr) return nullptr;
        // A listed key goes straight on; the manual entry first asks for a key, checked by
        // accountKey.
        if (chosen != kManual) return m.activationFor(*a, subject, chosen);
        m.formVals.str.clear();
        return m.openForm(inputForm("Target account public key", "", "A…", "", accountKey),
                          [name, subject](Model& m) -> term::Cmd {
                            const nsc::Account* a = current(m, name);
                            return a ? m.activationFor(*a, subject, m.formVals.str) : nullptr;
                          });
      });
  return nullptr;
}

term::Cmd Model::activationFor(const nsc::Account& acct, const std::string& subject,
                               const std::string& target) {
  // The same arguments serve both showing and writing; writing only appends "-o" and the path.
  const nsc::ArgList args = {"generate", "activation", "-a", acct.Name,
                             "-s",       subject,      "-t", target};
  return askOutput(
      *this, "Write the token to",
      "A file path (the importing side uses it with add import --token), or blank to show it.",
      [args, subject](Model& m) { return m.runText("Activation token for " + subject, args); },
      [args, keep = protectedDirs(store.get(), dirs)](const std::string& path) {
        nsc::ArgList write = args;
        write.insert(write.end(), {"-o", nsc::PathArg(path)});
        return outputPlan("Generate activation token", "write the token", write, path, false, keep);
      });
}

}  // namespace corvane::ui
