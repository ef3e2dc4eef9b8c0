// Actions whose screens have not landed yet: each says so on the status line.
// Every action moves to a file of its own as it is built, and leaves this one.
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::notAvailable(const std::string& what) {
  setStatus(what + " is not available yet");
  return nullptr;
}

term::Cmd Model::addAccount() {
  return notAvailable("Adding an account");
}
term::Cmd Model::addUser(const nsc::Account*) {
  return notAvailable("Adding a user");
}
term::Cmd Model::deleteEntity(const Node&) {
  return notAvailable("Deleting");
}
term::Cmd Model::renameEntity(const Node&) {
  return notAvailable("Renaming");
}
term::Cmd Model::selectEntity(const Node&) {
  return notAvailable("nsc select");
}
term::Cmd Model::switchOperator() {
  return notAvailable("Switching operators");
}
term::Cmd Model::editAuthCallout(const nsc::Account*) {
  return notAvailable("The authorization callout editor");
}
term::Cmd Model::showExports(const nsc::Account*) {
  return notAvailable("The exports table");
}
term::Cmd Model::showImports(const nsc::Account*) {
  return notAvailable("The imports table");
}
term::Cmd Model::showMappings(const nsc::Account*) {
  return notAvailable("The mappings table");
}
term::Cmd Model::showRevocations(const nsc::Account*) {
  return notAvailable("The revocations table");
}
term::Cmd Model::showSigningKeys(const Node&) {
  return notAvailable("The signing keys table");
}

}  // namespace corvane::ui
