// The details pane until it lands: opening it says so on the status line.
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::showDetails(const Node&, Screen) {
  return notAvailable("The details pane");
}

term::Cmd Model::showJSON(const Node&) {
  return notAvailable("The raw JSON view");
}

term::Cmd Model::updateDetails(const term::Msg&) {
  scr = screenMain;
  return nullptr;
}

std::string Model::detailsView() {
  return mainView();
}

void Model::refreshDetail() {}

}  // namespace corvane::ui
