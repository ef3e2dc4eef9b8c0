// "c" on a user: show its creds file, show or save what nsc generates, or
// make a nats CLI context. A creds file holds the user's seed: a secret.
#include "base/strings.h"
#include "nsc/fileio.h"
#include "ui/actions/expand_path.h"
#include "ui/actions/name_check.h"
#include "ui/actions/output_file.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

struct CredsOf {
  std::string account;
  std::string user;
  std::string file;  // the creds file the store knows of, or empty

  std::string title() const { return "Credentials of " + user; }
};

term::Cmd saveCreds(Model& m, const CredsOf& c) {
  m.formVals.str.clear();
  const std::vector<nsc::Protected> keep = protectedDirs(m.store.get(), m.dirs);
  // No default name: a seed is written only where the user typed.
  return m.openForm(
      inputForm("Save credentials to", "Path of the .creds file to write (it is overwritten).",
                c.user + ".creds", "", requiredOutputPath(keep)),
      [c, keep](Model& m) -> term::Cmd {
        const std::string path = fullPath(m.formVals.str);
        return m.runPlan(outputPlan(
            "Save credentials of " + c.user, "write the creds file",
            {"generate", "creds", "-a", c.account, "-n", c.user, "-o", nsc::PathArg(path)}, path,
            true, keep));
      });
}

// The nats client finds the user's creds by running nsc without corvane's
// directory flags: nsc's variables have to say what the flags said.
std::optional<std::string> contextNote(const nsc::Dirs& dirs) {
  const std::string& config = dirs.ConfigDir();
  const std::string& keystore = dirs.KeystoreDir();
  if (config.empty() && keystore.empty() && dirs.Data.empty()) return std::nullopt;
  std::vector<std::string> vars;
  if (!config.empty()) vars.push_back("NSC_HOME=" + nsc::ShellQuote(config));
  if (!keystore.empty()) vars.push_back("NKEYS_PATH=" + nsc::ShellQuote(keystore));
  std::string note =
      "the nats command-line client runs nsc without the directory flags, so this context "
      "finds the user's credentials only";
  if (!vars.empty()) note += " with " + base::Join(vars, " ") + " set for it";
  if (config.empty()) {
    note += (vars.empty() ? "" : ",") + std::string(" when nsc's own configuration names ") +
            dirs.Data + " as its store";
  }
  return note;
}

term::Cmd makeContext(Model& m, const CredsOf& c) {
  m.formVals.str.clear();
  return m.openForm(
      defaultForm("nats CLI context name",
                  "Written to the nats CLI context directory (~/.config/nats/context).",
                  c.account + "-" + c.user, validName),
      [c](Model& m) -> term::Cmd {
        nsc::Plan plan;
        plan.Title = "nats context for " + c.user;
        plan.Add("create the context", {"generate", "context", "-a", c.account, "-u", c.user,
                                        "--context", m.formVals.str});
        // nsc exits 0 when the context already exists; only this line tells.
        plan.FailsOn = "[ERR ]";
        if (auto note = contextNote(m.dirs)) plan.Notes.push_back(*note);
        return m.runPlan(plan);
      });
}

term::Cmd chosen(Model& m, const CredsOf& c, const std::string& value) {
  if (value == "file") {
    auto text = nsc::ReadFile(c.file);
    if (!text) {
      m.setError(text.error().message);
      return nullptr;
    }
    m.showText(c.title(), *text, {});
    return nullptr;
  }
  if (value == "show") {
    return m.runText(c.title(), {"generate", "creds", "-a", c.account, "-n", c.user});
  }
  if (value == "save") return saveCreds(m, c);
  if (value == "context") return makeContext(m, c);
  return nullptr;
}

}  // namespace

term::Cmd Model::credentials(const Node& row) {
  if (row.kind != nsc::KindUser || row.user == nullptr || row.user->Acct == nullptr) {
    setStatus("Credentials are per user: select a user");
    return nullptr;
  }
  CredsOf c{row.user->Acct->Name, row.user->Name, ""};
  std::vector<PickItem> items;
  // nsc makes credentials only from a stored key, and says "user was not
  // found" when it is missing.
  std::optional<bool> stored = true;
  if (row.user->Claims && store) {
    const std::string& pub = row.user->Claims->Claims.Subject;
    stored = store->KeyStored(pub);
    auto found = store->Creds.find(pub);
    if (found != store->Creds.end()) {
      c.file = found->second;
      items.push_back({"Show the existing creds file " + c.file, "file"});
    }
  }
  const std::string notStored =
      "the key of user " + c.user + " is not in the keystore, so nsc cannot make its credentials";
  if (stored == false && items.empty()) {
    setError(notStored);
    return nullptr;
  }
  if (stored != false) {
    items.push_back({"Show the credentials (nsc generate creds)", "show"});
    items.push_back({"Save the credentials to a file…", "save"});
    items.push_back({"Create a nats CLI context for this user (nsc generate context)", "context"});
  }
  std::string desc = "A creds file holds the user JWT and its private seed: treat it as a secret.";
  if (stored == false) desc += " Only the file is offered: " + notStored + ".";
  if (!stored)
    desc += " Whether the user's key is in the keystore is unknown (nsc's key listing failed).";
  openPicker(c.title(), desc, "", std::move(items),
             [c](Model& m, const std::string& value) { return chosen(m, c, value); });
  return nullptr;
}

}  // namespace corvane::ui
