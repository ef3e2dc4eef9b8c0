#pragma once
// A Model for table tests that never reach nsc: its runner answers every run
// with empty output, so plans can be previewed but prove nothing about nsc.

#include <memory>

#include "support/fake_runner.h"
#include "ui/driver.h"

namespace corvane::ui::testing {

/// A Model with a silent runner at width x height cells, before any load.
inline std::unique_ptr<Model> OfflineModel(int width, int height) {
  auto m = New(std::make_shared<corvane::testing::FakeRunner>(
                   [](const nsc::ArgList&) { return corvane::testing::Printed(""); }),
               nsc::Dirs{});
  m->Update(Size(width, height));
  return m;
}

}  // namespace corvane::ui::testing
