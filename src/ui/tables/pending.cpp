// The table screen until it lands: no table is ever open.
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::updateTable(const term::Msg&) {
  scr = screenMain;
  return nullptr;
}

std::string Model::tableView() {
  return mainView();
}

void Model::refreshTable() {}

void Model::resizeTable() {}

}  // namespace corvane::ui
