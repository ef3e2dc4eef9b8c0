// Validation of the whole store. nsc validate exits 1 whenever it finds a
// problem and prints its report all the same: the report is what the user needs.
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::validate() {
  return runReport("Validation (nsc validate -A)", {"validate", "-A"});
}

}  // namespace corvane::ui
