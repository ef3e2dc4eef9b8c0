// The details pane: one entity's sections or raw JSON in the viewport, its
// keys, and finding the entity again after a reload.
#include "ui/app/model.h"
#include "ui/details/sections.h"
#include "ui/styles/fit.h"

namespace corvane::ui {
namespace {

void setTop(term::Viewport& vp, const std::string& text) {
  vp.SetContent(text);
  vp.GotoTop();
  vp.SetXOffset(0);
}

}  // namespace

std::string Model::detailText() const {
  // The entity points into the store it was found in, which its look-ups by key must use.
  const std::shared_ptr<const nsc::Store>& in = detailStore ? detailStore : store;
  if (!in || detail.empty()) return "";
  return ui::detailText(*in, detail, rawJSON, width, now);
}

term::Cmd Model::showDetails(const Node& row, Screen back) {
  if (row.empty()) return nullptr;
  detail = row;
  detailStore = store;
  rawJSON = false;
  detailBk = back;
  now = nsc::Now();       // expiry is told as of the opening, not of the load
  detailY = detailX = 0;  // filled at the top once the screen has changed
  scr = screenDetails;
  return nullptr;
}

term::Cmd Model::showJSON(const Node& row) {
  if (row.empty()) return nullptr;
  detail = row;
  detailStore = store;
  rawJSON = true;
  detailBk = scr;
  detailY = detailX = 0;
  scr = screenDetails;
  return nullptr;
}

std::string Model::detailsView() {
  std::string title = nsc::KindString(detail.kind) + " " + detail.name();
  if (rawJSON) title += " (JSON)";
  const std::vector<std::string> help =
      detail.kind == nsc::KindAccount
          ? std::vector<std::string>{"e", "edit", "x/i/M/R", "exports/imports/mappings/revocations",
                                     "J", "json", "esc",     "back"}
          : std::vector<std::string>{"e",   "edit", "J",     "json/details",
                                     "esc", "back", "↑↓ ←→", "scroll"};
  return frame(title, vp.View(), help);
}

term::Cmd Model::updateDetails(const term::Msg& msg) {
  const term::KeyMsg* k = term::AsKey(msg);
  if (k == nullptr) return vp.Update(msg);
  const std::string& key = k->key;
  const nsc::Account* acct = detail.account();
  if (key == "q" || key == "esc" || key == "enter") {
    scr = detailBk;
    return nullptr;
  }
  if (key == "J") {
    rawJSON = !rawJSON;
    setTop(vp, detailText());
    return nullptr;
  }
  if (key == "e") return editEntity(detail);
  if (key == "c") return credentials(detail);
  if (key == "s") return showSigningKeys(detail);
  if (acct != nullptr) {
    if (key == "x") return showExports(acct);
    if (key == "i") return showImports(acct);
    if (key == "M") return showMappings(acct);
    if (key == "R") return showRevocations(acct);
    if (key == "C") return editAuthCallout(acct);
  }
  return vp.Update(msg);
}

void Model::refreshDetail() {
  if (!store || !store->Op || detail.empty()) return;
  Node found;
  if (detail.op != nullptr) {
    found = Node::Of(*store->Op);
  } else if (detail.acct != nullptr) {
    if (const nsc::Account* a = store->FindAccount(detail.acct->Name)) found = Node::Of(*a);
  } else if (detail.user != nullptr && detail.user->Acct != nullptr) {
    if (const nsc::Account* a = store->FindAccount(detail.user->Acct->Name)) {
      if (const nsc::User* u = a->FindUser(detail.user->Name)) found = Node::Of(*u);
    }
  }
  if (found.empty()) {
    scr = screenMain;
    return;
  }
  detail = found;
  detailStore = store;
  vp.SetContent(detailText());  // keeps the scroll position as far as it can
}

}  // namespace corvane::ui
