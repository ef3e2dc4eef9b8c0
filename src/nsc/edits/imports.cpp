#include "nsc/edits/imports.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "nsc/edits/token_file.h"
#include "nsc/env.h"
#include "nsc/flags.h"

namespace corvane::nsc {

namespace {

bool webAddress(const std::string& token) {
  auto startsWith = [&](const char* scheme) {
    const size_t n = std::strlen(scheme);
    if (token.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(token[i])) != scheme[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

// The token as nsc's --token gets it, and the steps around it.
struct TokenSource {
  std::string arg;                // empty without a token
  std::optional<TokenFile> file;  // for a token that is the JWT itself
};

TokenSource tokenSource(const std::string& token) {
  TokenSource src;
  if (token.empty()) return src;
  if (InlineToken(token)) {
    src.file.emplace(token);
    src.arg = src.file->Path();
  } else {
    src.arg = token;
  }
  return src;
}

ArgList addArgs(const ImportSpec& s, const std::string& token, std::vector<std::string>& notes) {
  flagSet f({"add", "import", "-a", s.Account});
  f.str("-n", s.Name);
  if (!token.empty()) {
    f.str("--token", token);
  } else {
    f.str("--src-account", s.SrcAccount);
    f.str("--remote-subject", s.Subject);
  }
  f.str("--local-subject", s.LocalSubject);
  f.boolean("--service", s.Service);
  // nsc refuses sharing on a stream and ignores tracing on a service.
  f.boolean("--share", s.Share && s.Service);
  f.boolean("--allow-trace", s.AllowTrace && !s.Service);
  if (s.Share && !s.Service) {
    notes.push_back("sharing latency data applies to service imports only: it was left out");
  }
  if (s.AllowTrace && s.Service) {
    notes.push_back("message tracing applies to stream imports only: it was left out");
  }
  return std::move(f.Args);
}

// Checks that a token file is there before the import it replaces is deleted.
void addTokenCheck(Plan& plan, const std::string& path) {
  LocalStep check = [path]() -> std::optional<Error> {
    if (::access(expandHome(path).c_str(), R_OK) != 0) {
      return Error("token " + path + ": " + std::strerror(errno));
    }
    return std::nullopt;
  };
  plan.Cmds.push_back(Command{{"test", "-r", path},
                              "check that the token file can be read before the import is deleted",
                              false,
                              std::move(check),
                              {}});
}

}  // namespace

ImportSpec ImportSpecFrom(const std::string& account, const jwt::Import& imp) {
  ImportSpec s;
  s.Account = account;
  s.Name = imp.Name;
  s.SrcAccount = imp.Account;
  s.Subject = imp.Subject;
  s.LocalSubject = imp.LocalSubject.empty() ? imp.To : imp.LocalSubject;
  s.Service = imp.Type == "service";
  s.Share = imp.Share;
  s.AllowTrace = imp.AllowTrace;
  s.Token = imp.Token;
  return s;
}

Plan AddImport(const ImportSpec& spec) {
  Plan plan;
  // With a token alone the subject comes from the token: the title leaves it out.
  plan.Title = "Add import " + (spec.Subject.empty() ? "" : spec.Subject + " ") + "to account " +
               spec.Account;
  TokenSource token = tokenSource(spec.Token);
  if (token.file) token.file->AddWrite(plan);
  plan.Add("create the import", addArgs(spec, token.arg, plan.Notes));
  if (token.file) token.file->AddRemove(plan);
  return plan;
}

Plan EditImport(const ImportSpec& oldSpec, const ImportSpec& newSpec) {
  Plan plan;
  plan.Title = "Replace import " + oldSpec.Subject;
  TokenSource token = tokenSource(newSpec.Token);
  if (token.file) {
    token.file->AddWrite(plan);
  } else if (!token.arg.empty() && !webAddress(token.arg)) {
    addTokenCheck(plan, token.arg);
  }
  Plan del = DeleteImport(oldSpec.Account, oldSpec.Subject, oldSpec.SrcAccount);
  // A failed add, or a failure after it, must not lose the import. Its
  // activation token is written before the delete: should that fail, the
  // import is not deleted.
  if (InlineToken(oldSpec.Token)) {
    UndoCopy copy = NewUndoCopy(oldSpec.Token, "the activation token of import " + oldSpec.Subject,
                                "activation.jwt");
    std::vector<std::string> ignored;  // the notes of the add as it was made
    copy.Import = addArgs(oldSpec, copy.Path, ignored);
    del.Cmds.front().Restore = {Command{copy.Import, "create the import", false, {}, {}}};
    plan.Copies.push_back(std::move(copy));
  } else {
    del.Cmds.front().Restore = AddImport(oldSpec).Cmds;
  }
  for (Command& c : del.Cmds) plan.Cmds.push_back(std::move(c));
  plan.Notes.push_back("nsc has no `edit import`: the import is deleted and re-created");
  plan.Add("create the import", addArgs(newSpec, token.arg, plan.Notes));
  plan.Cmds.back().Restore =
      DeleteImport(newSpec.Account, newSpec.Subject, newSpec.SrcAccount).Cmds;
  if (token.file) token.file->AddRemove(plan);
  return plan;
}

Plan DeleteImport(const std::string& account, const std::string& subject,
                  const std::string& srcAccount) {
  Plan plan;
  plan.Title = "Delete import " + subject + " from account " + account;
  flagSet f({"delete", "import", "-a", account, "-s", subject});
  f.str("--src-account", srcAccount);
  plan.AddDanger("delete the import", std::move(f.Args));
  return plan;
}

}  // namespace corvane::nsc
