#pragma once
// The messages background work sends back to Model::Update. Each worker holds
// copies of what it needs and returns exactly one of these.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "nsc/children.h"
#include "nsc/expiration_report.h"
#include "nsc/plan.h"
#include "nsc/runner.h"
#include "nsc/store.h"
#include "term/msg.h"

namespace corvane::ui {

/// A load of the store: a store, an error, or both.
struct LoadedMsg : term::AppMsg {
  std::shared_ptr<const nsc::Store> store;
  std::optional<Error> err;
};

/// The results of a plan's commands that ran, in running order.
struct RanMsg : term::AppMsg {
  std::vector<nsc::Result> results;
  std::vector<nsc::UndoCopy> kept;  // the plan's copies still on disk after the run
};

/// A read-only nsc run for a text screen, or its error.
struct TextMsg : term::AppMsg {
  std::string title;
  std::string text;
  std::vector<std::string> help;  // keys and what they do, in pairs; empty: the default
  std::optional<Error> err;
  std::shared_ptr<nsc::RunGroup> group;  // the run's group; a message of an ended one is dropped
};

/// nsc's expirations report for the window it was asked with.
struct ExpirationsMsg : term::AppMsg {
  std::string within;
  nsc::ExpirationReport rep;
  std::shared_ptr<nsc::RunGroup> group;  // as TextMsg's
};

/// A replaced store was let go on a worker and its memory given back; nothing to do.
struct ReleasedMsg : term::AppMsg {};

struct Table;

/// The keys table of a store, built on a worker after its load.
struct KeysBuiltMsg : term::AppMsg {
  std::shared_ptr<Table> table;
};

}  // namespace corvane::ui
