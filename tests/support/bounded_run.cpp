#include "support/bounded_run.h"

#include <future>
#include <memory>
#include <thread>

#include "nsc/children.h"

namespace corvane::testing {

bool ReturnsWithin(const std::function<void()>& work, std::chrono::milliseconds deadline) {
  auto group = std::make_shared<nsc::RunGroup>();
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> returned = done->get_future();
  std::thread([work, group, done] {
    nsc::RunGroup::Scope scope(group);
    work();
    done->set_value();
  }).detach();
  if (returned.wait_for(deadline) == std::future_status::ready) return true;
  group->End();
  // Runs the group does not hold (a load's key listing) are ended as a last
  // resort, so that a test that fails leaves no nsc behind.
  if (returned.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    nsc::EndAllRuns();
    returned.wait_for(std::chrono::seconds(30));
  }
  return false;
}

BoundedRun RunBounded(const nsc::Runner& runner, const nsc::ArgList& args,
                      std::chrono::milliseconds deadline) {
  auto out = std::make_shared<BoundedRun>();
  out->blocked = !ReturnsWithin([&runner, args, out] { out->result = runner.Run(args); }, deadline);
  return *out;
}

}  // namespace corvane::testing
