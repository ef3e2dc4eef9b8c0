// The three dialogs (field editor, one-input form, picker): opening them over
// the current screen and handling their outcomes. A dialog's continuation
// always runs after the screen it was opened from is back.
#include <algorithm>
#include <utility>

#include "term/cmd.h"
#include "ui/app/model.h"

namespace corvane::ui {
namespace {

// The screens an editor, or a plan it built, goes back to: a save that ends
// on one of them opened nothing of its own.
bool wentBack(Screen s) {
  return s == screenMain || s == screenDetails || s == screenTable;
}

}  // namespace

void Model::openEditor(Editor ed, EditFn save) {
  ed.setSize(width, height);
  editor = std::move(ed);
  onEdit = std::move(save);
  editBak = scr;
  scr = screenEditor;
}

term::Cmd Model::openForm(Form f, FormFn done, AbortFn abort) {
  f.resize(std::min(width, 110));
  form = std::move(f);
  onForm = std::move(done);
  onAbort = std::move(abort);
  prevScr = scr;
  scr = screenForm;
  return form->Init();
}

void Model::openPickerHelp(const std::string& title, const std::string& desc,
                           const std::vector<std::string>& help, const std::string& current,
                           std::vector<PickItem> items, PickFn done, AbortFn abort) {
  pk = newPicker(title, desc, std::move(items), current, width, height);
  pk->help = help;
  pkDone = std::move(done);
  pkAbort = std::move(abort);
  prevScr = scr;
  scr = screenPicker;
}

void Model::openPicker(const std::string& title, const std::string& desc,
                       const std::string& current, std::vector<PickItem> items, PickFn done) {
  openPickerHelp(title, desc, {}, current, std::move(items), std::move(done));
}

term::Cmd Model::updateEditor(const term::Msg& msg) {
  if (!editor) return nullptr;
  const term::MouseMsg* mouseMsg = term::AsMouse(msg);
  const int outcome = mouseMsg ? editor->Mouse(*mouseMsg) : editor->Update(msg);
  switch (outcome) {
    case editOK: {
      scr = editBak;
      if (!onEdit) return nullptr;
      // The continuation gets its own copy: it may open another editor.
      EditFn save = onEdit;
      Editor done = *editor;
      errMsg.clear();
      term::Cmd next = save(*this, done);
      // Refused before anything ran or opened (a plan nsc could not be
      // given, a value the rows could not judge): the editor stays open with
      // what was typed and the reason, so that it can be mended there.
      if (!errMsg.empty() && !next && editor && wentBack(scr)) {
        editor->errMsg = std::exchange(errMsg, "");
        scr = screenEditor;
      }
      return next;
    }
    case editCancel:
      scr = editBak;
      setStatus("Cancelled");
      return nullptr;
    case editPick: {
      Field& row = editor->row();
      if (!row.pick) return nullptr;
      auto hook = row.pick;
      return hook(*this, row);
    }
    default:
      return nullptr;
  }
}

term::Cmd Model::updateForm(const term::Msg& msg) {
  if (!form) return nullptr;
  term::Cmd cmd = form->Update(msg);
  formVals.str = form->Value();
  switch (form->state) {
    case FormState::kCompleted: {
      FormFn done = std::move(onForm);
      form.reset();
      onForm = nullptr;
      scr = prevScr;
      term::Cmd next = done ? done(*this) : nullptr;
      return term::Batch(std::move(cmd), std::move(next));
    }
    case FormState::kAborted:
      form.reset();
      onForm = nullptr;
      scr = prevScr;
      if (onAbort) {
        AbortFn abort = onAbort;
        abort(*this);
      } else if (scr == screenForm) {
        scr = screenMain;
      }
      return cmd;
    case FormState::kNormal:
      break;
  }
  return cmd;
}

term::Cmd Model::updatePicker(const term::Msg& msg) {
  if (!pk) return nullptr;
  const term::MouseMsg* mouseMsg = term::AsMouse(msg);
  const int outcome = mouseMsg ? pk->Mouse(*mouseMsg) : pk->Update(msg);
  if (outcome == pickChosen) {
    scr = prevScr;
    const std::string value = pk->Value();
    if (!pkDone) return nullptr;
    PickFn done = pkDone;
    return done(*this, value);
  }
  if (outcome == pickCancelled) {
    scr = prevScr;
    if (pkAbort) {
      AbortFn abort = pkAbort;
      abort(*this);
    }
  }
  return nullptr;
}

}  // namespace corvane::ui
