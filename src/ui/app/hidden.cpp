// What the Model lets go of once no screen shows it: a table, the details'
// entity, an editor or picker left earlier each keep the store they were
// opened on, and a reload must not leave a replaced store alive through them.
#include "ui/app/model.h"

namespace corvane::ui {

std::set<Screen> Model::openScreens() const {
  std::set<Screen> open;
  for (Screen s = scr; open.insert(s).second;) {
    switch (s) {
      case screenEditor:
        s = editBak;
        break;
      case screenForm:
      case screenPicker:
      case screenHelp:
      case screenKeys:
        s = prevScr;
        break;
      case screenText:
        s = textBack;
        break;
      case screenPreview:
      case screenBusy:
      case screenResult:
        s = planBack;
        break;
      case screenDetails:
        s = detailBk;
        break;
      case screenMain:
      case screenTable:
        return open;  // the table's "esc" goes to the main screen
    }
  }
  return open;
}

void Model::dropHidden() {
  const std::set<Screen> open = openScreens();
  if (tbl && tbl->store && !open.contains(screenTable)) tbl.reset();
  if (!open.contains(screenDetails)) {
    detail = Node{};
    detailStore.reset();
  }
  if (!open.contains(screenEditor)) {
    editor.reset();
    onEdit = nullptr;
  }
  if (!open.contains(screenPicker)) {
    pk.reset();
    pkDone = nullptr;
    pkAbort = nullptr;
  }
  if (!open.contains(screenForm)) {
    form.reset();
    onForm = nullptr;
    onAbort = nullptr;
  }
}

}  // namespace corvane::ui
