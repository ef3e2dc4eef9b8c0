#include "nsc/edits/exports.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "base/quote.h"
#include "base/strings.h"
#include "nsc/claims.h"
#include "nsc/flags.h"

namespace corvane::nsc {

namespace {

const char kSingleton[] = "Singleton";

const char kPositionPrivateNote[] =
    "nsc refuses an account token position on a private export: the position was left out";
const char kTraceStreamNote[] =
    "message tracing can only be allowed on a service export: it was left out";
const char kInfoLostNote[] =
    "nsc sets an account token position (or the advertise mark) only when it creates an export, "
    "and its edit export drops them: the description and info URL, which only edit export sets, "
    "were left out";
const char kRecreateNote[] =
    "nsc edit export drops the account token position and the advertise mark: the export is "
    "deleted and re-created with add export instead";
const char kRevocationsNote[] =
    "nsc edit export drops the export's activation revocations: they are added back with their "
    "original times";

ArgList baseEdit(const std::string& account, const std::string& subject) {
  return {"edit", "export", "-a", account, "-s", subject};
}

// nsc reads an empty response type as Singleton.
std::string responseType(const std::string& stored) {
  return stored.empty() ? kSingleton : stored;
}

// The export nsc can actually be given, and the notes on what had to go.
struct Target {
  ExportSpec spec;
  std::vector<std::string> notes;
};

Target achievable(const ExportSpec& wanted) {
  Target t{wanted, {}};
  if (t.spec.Private && t.spec.AccountTokenPosition > 0) {
    t.spec.AccountTokenPosition = 0;
    t.notes.push_back(kPositionPrivateNote);
  }
  if (!t.spec.Service && t.spec.AllowTrace) {
    t.spec.AllowTrace = false;
    t.notes.push_back(kTraceStreamNote);
  }
  return t;
}

// Only add export sets the token position and the advertise mark.
bool onlyAddKeeps(const ExportSpec& s) {
  return s.AccountTokenPosition > 0 || s.Advertise;
}

bool hasInfo(const ExportSpec& s) {
  return !s.Description.empty() || !s.InfoURL.empty();
}

ExportSpec withoutInfo(ExportSpec s) {
  s.Description.clear();
  s.InfoURL.clear();
  return s;
}

bool isStreamed(const std::string& rt) {
  return !rt.empty() && rt != kSingleton;
}

void addRevocations(Plan& plan, const ExportSpec& s) {
  for (const auto& [key, at] : s.Revocations) {
    flagSet f({"revocations", "add_activation", "-a", s.Account, "-s", s.Subject, "-t", key, "--at",
               std::to_string(at)});
    f.boolean("--service", s.Service);
    plan.Add("add back the activation revocation of " + ShortKey(key), std::move(f.Args));
  }
  if (!s.Revocations.empty()) plan.Notes.push_back(kRevocationsNote);
}

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// Whether anything nsc stores for the export differs between the two.
bool differs(const ExportSpec& a, const ExportSpec& b) {
  if (a.Name != b.Name && !b.Name.empty()) return true;
  if (a.Private != b.Private || a.AllowTrace != b.AllowTrace) return true;
  if (a.AccountTokenPosition != b.AccountTokenPosition || a.Advertise != b.Advertise) return true;
  if (a.Description != b.Description || a.InfoURL != b.InfoURL) return true;
  if (!b.Service) return false;
  return responseType(a.ResponseType) != responseType(b.ResponseType) ||
         a.ResponseThreshold != b.ResponseThreshold || a.Latency != b.Latency ||
         a.Sampling != b.Sampling;
}

// The in-place edit: one command with every change, plus what edit export
// would otherwise reset (the response type, tracing).
void editInPlace(Plan& plan, const ExportSpec& o, const ExportSpec& n) {
  flagSet f(baseEdit(n.Account, n.Subject));
  if (n.Name != o.Name) f.str("-n", n.Name);
  if (n.Private != o.Private) f.setBool("--private", n.Private);
  bool restoreType = false;
  if (n.Service) {
    if (responseType(n.ResponseType) != responseType(o.ResponseType)) {
      f.str("--response-type", responseType(n.ResponseType));
    } else if (isStreamed(n.ResponseType)) {
      // edit export keeps a response type only when it changes, so it is
      // switched away here and back in a second command.
      f.str("--response-type", kSingleton);
      restoreType = true;
    }
    if (n.ResponseThreshold != o.ResponseThreshold) {
      f.str("--response-threshold", n.ResponseThreshold.empty() ? "0s" : n.ResponseThreshold);
    }
    if (n.Latency != o.Latency || n.Sampling != o.Sampling) {
      if (n.Latency.empty()) {
        f.boolean("--rm-latency-sampling", true);
      } else {
        f.str("--latency", n.Latency);
        f.str("--sampling", n.Sampling);
      }
    }
    if (n.AllowTrace) {
      f.boolean("--allow-trace", true);  // edit export clears it unless it is sent
    } else if (o.AllowTrace) {
      f.setBool("--allow-trace", false);
    }
  }
  if (n.Description != o.Description) f.Args.insert(f.Args.end(), {"--description", n.Description});
  if (n.InfoURL != o.InfoURL) f.Args.insert(f.Args.end(), {"--info-url", n.InfoURL});
  plan.Add("apply the changes", std::move(f.Args));
  if (restoreType) {
    flagSet again(baseEdit(n.Account, n.Subject));
    again.str("--response-type", n.ResponseType);
    again.boolean("--allow-trace", n.AllowTrace);
    plan.Add("set the response type " + n.ResponseType +
                 " again (edit export resets an unchanged one to Singleton)",
             std::move(again.Args));
  }
}

}  // namespace

ExportSpec ExportSpecFrom(const std::string& account, const jwt::Export& exp) {
  ExportSpec s;
  s.Account = account;
  s.Name = exp.Name;
  s.Subject = exp.Subject;
  s.Service = exp.Type == "service";
  s.Private = exp.TokenReq;
  s.ResponseType = exp.ResponseType;
  if (exp.ResponseThreshold > 0) s.ResponseThreshold = durationText(exp.ResponseThreshold);
  if (exp.Latency) {
    s.Latency = exp.Latency->Results;
    // "headers" is stored as 0 by nsc's library and read as -1 by ours.
    const int sampling = exp.Latency->Sampling;
    s.Sampling = sampling <= 0 ? "header" : std::to_string(sampling);
  }
  s.AccountTokenPosition = exp.AccountTokenPosition;
  s.AllowTrace = exp.AllowTrace;
  s.Description = exp.Description;
  s.InfoURL = exp.InfoURL;
  s.Advertise = exp.Advertise;
  s.Revocations = exp.Revocations;
  return s;
}

std::optional<std::string> CheckLatencySampling(const std::string& text) {
  const std::string_view t = base::TrimSpace(text);
  std::string word(t);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word.empty() || word == "header" || word == "headers") return std::nullopt;
  int percent = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), percent);
  if (ec == std::errc() && end == t.data() + t.size() && percent >= 1 && percent <= 100) {
    return std::nullopt;
  }
  return "latency sampling " + base::Quote(std::string(t)) +
         ": use a whole percentage from 1 to 100, or header";
}

std::optional<Error> ValidateExport(const ExportSpec& spec) {
  const uint64_t pos = spec.AccountTokenPosition;
  if (pos == 0) return std::nullopt;
  if (spec.Private) return Error("account token position is only valid for public exports");
  // The JWT library's own check, which nsc runs before it writes the export.
  std::vector<std::string> tokens;
  for (size_t start = 0;;) {
    const size_t dot = spec.Subject.find('.', start);
    tokens.push_back(spec.Subject.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (std::find(tokens.begin(), tokens.end(), "*") == tokens.end()) {
    return Error("an account token position needs a subject with a * token for the account");
  }
  if (pos > tokens.size()) {
    return Error("account token position " + std::to_string(pos) + " is past the " +
                 std::to_string(tokens.size()) + " tokens of " + spec.Subject);
  }
  if (tokens[pos - 1] != "*") {
    return Error("account token position " + std::to_string(pos) + " is \"" + tokens[pos - 1] +
                 "\" in " + spec.Subject + ": it must be a * token");
  }
  return std::nullopt;
}

Plan AddExport(const ExportSpec& spec) {
  Target t = achievable(spec);
  const ExportSpec& s = t.spec;
  Plan plan;
  plan.Title = "Add export " + s.Subject + " to account " + s.Account;
  const bool infoCommand = hasInfo(s) && !onlyAddKeeps(s);
  // The second command would reset a Stream or Chunked type set by the first,
  // so that type goes with the second command.
  const bool typeLater = infoCommand && s.Service && isStreamed(s.ResponseType);

  flagSet f({"add", "export", "-a", s.Account, "-s", s.Subject});
  f.str("-n", s.Name);
  f.boolean("--service", s.Service);
  f.boolean("--private", s.Private);
  if (s.Service) {
    if (!typeLater) f.str("--response-type", s.ResponseType);
    f.str("--response-threshold", s.ResponseThreshold);
    f.str("--latency", s.Latency);
    if (!s.Latency.empty()) f.str("--sampling", s.Sampling);
  }
  if (s.AccountTokenPosition > 0) {
    f.str("--account-token-position", std::to_string(s.AccountTokenPosition));
  }
  f.boolean("--allow-trace", s.AllowTrace);
  f.boolean("--advertise", s.Advertise);
  plan.Add("create the export", std::move(f.Args));

  if (infoCommand) {
    flagSet e(baseEdit(s.Account, s.Subject));
    e.str("--description", s.Description);
    e.str("--info-url", s.InfoURL);
    if (typeLater) e.str("--response-type", s.ResponseType);
    e.boolean("--allow-trace", s.AllowTrace);
    plan.Add("set description / info url", std::move(e.Args));
  } else if (hasInfo(s)) {
    t.notes.push_back(kInfoLostNote);
  }
  append(plan.Notes, t.notes);
  return plan;
}

namespace {

// The steps that put an export back as loaded, revocations included.
std::vector<Command> restoreExport(const ExportSpec& s) {
  std::vector<Command> steps = AddExport(s).Cmds;
  Plan revocations;
  addRevocations(revocations, s);
  for (Command& c : revocations.Cmds) steps.push_back(std::move(c));
  return steps;
}

// The export deleted, then the commands that add its new form: when one of
// them fails, what was added goes and the export as loaded comes back.
// Returns the notes of the add.
std::vector<std::string> replaceExport(Plan& plan, const ExportSpec& oldSpec,
                                       const ExportSpec& newSpec) {
  Plan del = DeleteExport(oldSpec.Account, oldSpec.Subject);
  del.Cmds.front().Restore = restoreExport(oldSpec);
  plan.Cmds.push_back(std::move(del.Cmds.front()));
  Plan add = AddExport(newSpec);
  add.Cmds.front().Restore = DeleteExport(newSpec.Account, newSpec.Subject).Cmds;
  for (Command& c : add.Cmds) plan.Cmds.push_back(std::move(c));
  return std::move(add.Notes);
}

}  // namespace

Plan EditExport(const ExportSpec& oldSpec, const ExportSpec& newSpec) {
  if (oldSpec.Subject != newSpec.Subject || oldSpec.Service != newSpec.Service) {
    Plan plan;
    plan.Title = "Replace export " + oldSpec.Subject;
    const std::vector<std::string> notes = replaceExport(plan, oldSpec, newSpec);
    plan.Notes.push_back(
        "the subject or type changed: the export is deleted and re-created (its revocations are "
        "lost)");
    append(plan.Notes, notes);
    return plan;
  }

  Target t = achievable(newSpec);
  ExportSpec& n = t.spec;
  Plan plan;
  plan.Title = "Edit export " + n.Subject + " of account " + n.Account;
  if (onlyAddKeeps(n)) {
    // Re-created, the export keeps no description or info URL: worth it for
    // any other change, or to clear them, but not to lose them for nothing.
    ExportSpec kept = withoutInfo(n);
    if (differs(withoutInfo(oldSpec), kept) || (hasInfo(oldSpec) && !hasInfo(n))) {
      if (hasInfo(n)) t.notes.push_back(kInfoLostNote);
      replaceExport(plan, oldSpec, kept);
      t.notes.push_back(kRecreateNote);
      addRevocations(plan, oldSpec);
    } else if (n.Description != oldSpec.Description || n.InfoURL != oldSpec.InfoURL) {
      t.notes.push_back(kInfoLostNote);
    }
  } else if (differs(oldSpec, n)) {
    editInPlace(plan, oldSpec, n);
    addRevocations(plan, oldSpec);
  }
  // Notes on what was left out come first: they change what the user asked.
  t.notes.insert(t.notes.end(), plan.Notes.begin(), plan.Notes.end());
  plan.Notes = std::move(t.notes);
  return plan;
}

Plan DeleteExport(const std::string& account, const std::string& subject) {
  Plan plan;
  plan.Title = "Delete export " + subject + " from account " + account;
  plan.AddDanger("delete the export (importers lose access)",
                 {"delete", "export", "-a", account, "-s", subject});
  return plan;
}

}  // namespace corvane::nsc
