// Actions whose screens have not landed yet: each says so on the status line.
// Every action moves to a file of its own as it is built, and leaves this one.
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::notAvailable(const std::string& what) {
  setStatus(what + " is not available yet");
  return nullptr;
}

term::Cmd Model::importExport(const Node&) {
  return notAvailable("Import and export");
}
term::Cmd Model::showKeys() {
  return notAvailable("The keys table");
}
term::Cmd Model::runExpirations(const std::string&) {
  return notAvailable("The expirations report");
}
term::Cmd Model::showTiers(const nsc::Account*) {
  return notAvailable("The JetStream tiers table");
}

}  // namespace corvane::ui
