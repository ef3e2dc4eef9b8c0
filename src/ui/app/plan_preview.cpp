// Previewing a plan: every command as the shell line it stands for, its
// description, a warning when something is deleted or overwritten, the notes.
#include <algorithm>
#include <span>

#include "base/printable.h"
#include "nsc/blocking.h"
#include "nsc/claims.h"
#include "nsc/issued_by.h"
#include "nsc/plan_checks.h"
#include "nsc/plan_targets.h"
#include "nsc/scoped_signer.h"
#include "nsc/shell_line.h"
#include "nsc/signer.h"
#include "nsc/user_signer.h"
#include "term/width.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

namespace {

// The line split at the spaces between shell words: a space inside single
// quotes, or escaped by a backslash, belongs to its word, and so does one
// inside a masked seed ("<operator seed SOAF…>": shell quoting leaves no
// other "<" bare). A doubled space gives an empty piece.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> pieces(1);
  bool quoted = false;
  bool masked = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' && !quoted && !masked) {
      pieces.emplace_back();
      continue;
    }
    pieces.back() += c;
    if (c == '\'') {
      quoted = !quoted;
    } else if (c == '\\' && !quoted && i + 1 < line.size()) {
      pieces.back() += line[++i];
    } else if ((c == '<' || c == '>') && !quoted) {
      masked = c == '<';
    }
  }
  return pieces;
}

// nsc writes an expiry that has already passed without a word, and what it
// sets is expired from the start: the preview says so.
void notePastExpiry(nsc::Plan& plan, nsc::Time now) {
  for (const nsc::Command& c : plan.Cmds) {
    if (c.Local || c.Args.size() < 2) continue;
    for (size_t i = 0; i + 1 < c.Args.size(); ++i) {
      if (c.Args[i] != "--expiry") continue;
      const std::optional<nsc::Time> at = nsc::ExpiryDate(c.Args[i + 1]);
      if (!at || *at > now) continue;
      plan.Notes.push_back("the expiry " + c.Args[i + 1] + " has already passed: the " + c.Args[1] +
                           " is expired as soon as nsc writes it");
    }
  }
}

}  // namespace

std::string wrapCommand(const std::string& line, int width, const std::string& indent) {
  if (term::StringWidth(line) <= width || width < 20) return line;
  const int limit = width - 2;
  const std::vector<std::string> pieces = splitWords(line);
  std::string out = pieces[0];
  int length = term::StringWidth(pieces[0]);
  for (size_t i = 1; i < pieces.size(); ++i) {
    const int piece = term::StringWidth(pieces[i]);
    if (length + piece + 1 > limit) {
      out += " \\\n" + indent + "  ";
      length = 2;
    } else {
      out += " ";
      length += 1;
    }
    out += pieces[i];
    length += piece;
  }
  return out;
}

std::string Model::commandLine(const nsc::Command& command) const {
  if (!command.Local) {
    return base::Printable(
        (command.WithoutKey ? dirs.WithoutKey() : dirs).CommandLine(command.Args));
  }
  return base::Printable(nsc::ShellLine(command.Args));
}

term::Cmd Model::runPlan(const nsc::Plan* p) {
  planBack = screenMain;
  if (scr == screenDetails || (scr == screenTable && tbl)) planBack = scr;
  if (nsc::Empty(p)) {
    scr = planBack;
    planBack = screenMain;
    std::string notes;
    if (p != nullptr) {
      for (const std::string& note : p->Notes) notes += (notes.empty() ? "" : "; ") + note;
    }
    setStatus(notes.empty() ? "Nothing to change" : notes);
    return nullptr;
  }
  // Refused here, before a preview, what nsc could not be given, would write
  // under another name, or would block on.
  std::optional<Error> refusal = p->Refusal();
  // Judged once: what is refused now is looked at again when the plan runs.
  nsc::LinkWatch links;
  if (!refusal && store) {
    nsc::TargetCheck targets = nsc::JudgeTargets(*store, *p);
    refusal = std::move(targets.Refusal);
    links = std::move(targets.Watch);
  }
  if (!refusal && store) refusal = nsc::CheckAccountDirs(*store, *p);
  if (!refusal) refusal = nsc::KeyFileBlocking(dirs.Key, *p);
  for (const nsc::Command& c : p->Cmds) {
    if (refusal) break;
    if (c.Local) continue;
    if (auto blocked = nsc::BlockedRun(store.get(), c.Args)) refusal = Error(*blocked);
  }
  if (refusal) {
    scr = planBack;
    planBack = screenMain;
    setError(refusal->Message());
    return nullptr;
  }
  plan = *p;
  now = nsc::Now();
  notePastExpiry(plan, now);
  if (store) {
    // Checked again when the plan runs: a change on disk since the load would
    // be undone by a plan built from the store as loaded.
    plan.Sources = nsc::SourcesOf(*store, plan);
    nsc::MarkSigningKeyRemovals(plan, *store);
    nsc::MarkSigningKeyPromotions(plan, *store);
    // Resolved once for the checks below: a key file is read only here.
    const nsc::KeyFlag key(*store, dirs.Key);
    nsc::LeaveAccountKeyOff(plan, key);
    // nsc signs with whatever -K holds: a JWT signed by a stranger is filed
    // under the wrong account or trusted by no one.
    std::optional<Error> wrong = nsc::WrongSigner(*store, plan, key);
    // A role the user's account lacks: nsc would sign with the account's own
    // key, and the user would lose every restriction of a scope.
    if (!wrong) wrong = nsc::RoleMissing(*store, plan, key);
    // A scoped key signs only users holding no permissions or limits of
    // their own: nsc would refuse the rest after "y".
    if (!wrong) wrong = nsc::ScopeRefusal(*store, plan, key);
    if (wrong) {
      plan = nsc::Plan{};
      scr = planBack;
      planBack = screenMain;
      setError(wrong->Message());
      return nullptr;
    }
    nsc::NoteNewSigners(plan, *store, key);
    // Made for the commands as they run, and before the plan's own checks
    // (its outputs): nothing else is looked at once nsc would hang or would
    // change another operator.
    std::vector<nsc::PreRunCheck> checks = nsc::StoreChecks(*store, plan, dirs, std::move(links));
    checks.insert(checks.end(), plan.Checks.begin(), plan.Checks.end());
    plan.Checks = std::move(checks);
  }
  vp.SetContent(planText());
  vp.GotoTop();
  vp.SetXOffset(0);
  scr = screenPreview;
  return nullptr;
}

std::string Model::planText() const {
  const Palette& pal = palette();
  // What the preview says in words is wrapped to the width, never cut.
  const auto say = [this](const term::Style& style, const std::string& text) {
    return paragraph(style, text, width - 1) + "\n";
  };
  std::string out = pal.headingStyle.Render(fit(base::Printable(plan.Title), width - 1)) + "\n";
  if (plan.Dangerous()) {
    out += say(pal.warnStyle,
               "⚠ This changes what servers or other accounts see, or deletes something. "
               "Check the commands.");
  }
  out += "\n";
  const size_t n = plan.Cmds.size();
  for (size_t i = 0; i < n; ++i) {
    const nsc::Command& c = plan.Cmds[i];
    // A step's title says what it does: wrapped, never cut, under itself.
    const std::vector<std::string> title = wrap(base::Printable(c.Desc), width - 8);
    const term::Style& titleStyle = c.Danger ? pal.warnStyle : pal.dimStyle;
    out += pal.accentStyle.Render("[" + std::to_string(i + 1) + "/" + std::to_string(n) + "]") +
           " " + titleStyle.Render(title.front()) + "\n";
    for (size_t j = 1; j < title.size(); ++j) out += "      " + titleStyle.Render(title[j]) + "\n";
    out += "      " + wrapCommand(commandLine(c), width - 8, "      ") + "\n";
    // The restore steps of the last command never run: no later command can fail.
    const size_t shown = i + 1 < n ? c.Restore.size() : 0;
    for (const nsc::Command& step : std::span(c.Restore).first(shown)) {
      for (const std::string& line :
           wrap("↺ if a later command fails: " + base::Printable(step.Desc), width - 8)) {
        out += "      " + pal.dimStyle.Render(line) + "\n";
      }
      out += "        " + wrapCommand(commandLine(step), width - 10, "        ") + "\n";
    }
    for (const nsc::Command& step : c.Undo) {
      for (const std::string& line :
           wrap("↺ if it fails: " + base::Printable(step.Desc), width - 8)) {
        out += "      " + pal.dimStyle.Render(line) + "\n";
      }
      out += "        " + wrapCommand(commandLine(step), width - 10, "        ") + "\n";
    }
    out += "\n";
  }
  for (const std::string& note : plan.Notes) {
    // Wrapped, never cut: a note names what the commands cannot show (the
    // keys kept, the entities a removed key issued, the variables a context needs).
    out += pal.warnStyle.Width(width - 1).Render("Note: " + base::Printable(note)) + "\n";
  }
  out += "\n" + say(pal.dimStyle,
                    "The store is reloaded after the commands ran. Commands stop at the "
                    "first failure.");
  // The restore steps of the last command never run; a failing command's undo may.
  bool restores = std::any_of(plan.Cmds.begin(), plan.Cmds.end(),
                              [](const nsc::Command& c) { return !c.Undo.empty(); });
  for (size_t i = 0; i + 1 < n; ++i) restores = restores || !plan.Cmds[i].Restore.empty();
  if (restores) {
    out += say(pal.dimStyle,
               "After a failure the ↺ steps of the commands that ran put back what they "
               "removed, the latest first.");
  }
  for (const nsc::UndoCopy& copy : plan.Copies) {
    out += say(pal.dimStyle, "Before the first command " + base::Printable(copy.What) +
                                 " is copied, owner-only, to " + base::Printable(copy.Path) +
                                 " for the ↺ steps; it is kept if they fail.");
  }
  return out;
}

term::Cmd Model::updatePreview(const term::Msg& msg) {
  if (const term::KeyMsg* k = term::AsKey(msg)) {
    if (k->key == "y" || k->key == "enter") return execute();
    if (k->key == "n" || k->key == "q" || k->key == "esc") {
      scr = planBack == screenTable && !tbl ? screenMain : planBack;
      planBack = screenMain;
      return nullptr;
    }
  }
  return vp.Update(msg);
}

}  // namespace corvane::ui
