#pragma once
// A plan run through a Model over a stand-in nsc (SlowNsc) and cut short as
// the interface ends while its slow step runs, for the tests of what the
// end reports and leaves. EndAllRuns lasts for the process: each test calls
// this in one of its own.

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "nsc/plan.h"
#include "support/scratch_dir.h"
#include "support/stand_in_nsc.h"
#include "ui/driver.h"

namespace corvane::ui::testing {

/// What ending the interface gave.
struct EndedPlan {
  std::string report;  // the interrupted plan's report, from Model::endRuns
  bool returned;       // the plan's run returned within ten seconds of the end
  std::string nsc;     // the stand-in nsc's path
  // Held, not waited for: the caller ends the process with std::exit.
  std::unique_ptr<Model> model;
  std::future<term::Msg> run;
};

/// Runs plan on a model of SmallStore over SlowNsc(dir, dir/"slow", more) and
/// ends the interface once the slow step runs, after meanwhile (what the
/// step would have done by then); exits the process with 2, dir removed,
/// when that step never starts.
inline EndedPlan EndWhileSlow(const corvane::testing::ScratchDir& dir, const nsc::Plan& plan,
                              const std::string& more = "",
                              const std::function<void()>& meanwhile = {}) {
  const std::filesystem::path slow = dir.Path() / "slow";
  nsc::Dirs dirs;
  dirs.Binary = corvane::testing::SlowNsc(dir, slow, more);
  auto m = New(std::make_shared<nsc::Exec>(dirs), dirs);
  m->Update(Size(100, 30));
  m->Update(Loaded(SmallStore()));
  m->runPlan(plan);
  auto ran = std::async(std::launch::async, m->Update(Key("y")));
  if (!corvane::testing::WaitForFile(slow)) {
    std::error_code ignored;
    std::filesystem::remove_all(dir.Path(), ignored);
    std::exit(2);
  }
  if (meanwhile) meanwhile();
  std::string report = m->endRuns();
  const bool returned = ran.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  return {std::move(report), returned, dirs.Binary, std::move(m), std::move(ran)};
}

}  // namespace corvane::ui::testing
