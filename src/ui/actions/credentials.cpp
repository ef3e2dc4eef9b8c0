// "c" on a user: show its creds file, show or save what nsc generates, or
// make a nats CLI context. A creds file holds the user's seed: a secret.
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
  Validator check =
      [onPath = outputPathCheck(keep)](const std::string& answer) -> std::optional<std::string> {
    if (blankAnswer(answer)) return "a path is required";
    return onPath(answer);
  };
  return m.openForm(
      inputForm("Save credentials to", "Path of the .creds file to write (it is overwritten).",
                c.user + ".creds", "", std::move(check)),
      [c, keep](Model& m) -> term::Cmd {
        const std::string path = expandPath(m.formVals.str);
        return m.runPlan(outputPlan(
            "Save credentials of " + c.user, "write the creds file",
            {"generate", "creds", "-a", c.account, "-n", c.user, "-o", nsc::PathArg(path)}, path,
            true, keep));
      });
}

term::Cmd makeContext(Model& m, const CredsOf& c) {
  m.formVals.str = c.account + "-" + c.user;
  return m.openForm(inputForm("nats CLI context name",
                              "Written to the nats CLI context directory (~/.config/nats/context).",
                              "", m.formVals.str, validName),
                    [c](Model& m) -> term::Cmd {
                      nsc::Plan plan;
                      plan.Title = "nats context for " + c.user;
                      plan.Add("create the context", {"generate", "context", "-a", c.account, "-u",
                                                      c.user, "--context", m.formVals.str});
                      // nsc exits 0 when the context already exists; only this line tells.
                      plan.FailsOn = "[ERR ]";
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
    m.showText(c.title(), *text, "");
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
  if (row.user->Claims && store) {
    auto found = store->Creds.find(row.user->Claims->Claims.Subject);
    if (found != store->Creds.end()) {
      c.file = found->second;
      items.push_back({"Show the existing creds file " + c.file, "file"});
    }
  }
  items.push_back({"Show the credentials (nsc generate creds)", "show"});
  items.push_back({"Save the credentials to a file…", "save"});
  items.push_back({"Create a nats CLI context for this user (nsc generate context)", "context"});
  openPicker(
      c.title(), "A creds file holds the user JWT and its private seed: treat it as a secret.", "",
      std::move(items), [c](Model& m, const std::string& value) { return chosen(m, c, value); });
  return nullptr;
}

}  // namespace corvane::ui
