// Small changes on a store made by make_store, driven as the event loop
// drives them: each command runs on a worker of its own and its message goes
// through Model::Update. Prints, each as a median over the rounds:
// - the preview of "delete a user with its private key", from the dialog's
//   opening to the preview, on the interface's thread;
// - "y" to the result of a tag, a delete, a delete with the user's key and a
//   revoke, against the same nsc command alone on another user of the same
//   account, the two run alternately so that other load falls on both alike,
//   and the checks that "y" runs first, timed alone;
// - the resident set after the first load and after each change and the
//   reload that follows it (VmRSS of this process).
// It changes the store: a few users are tagged, revoked and deleted. Run it
// with the real nsc (the default, nsc on the search path): the changes and
// the listings of the reloads after them are what is measured.
//
// change_bench --store=DIR [--nsc=PATH] [--rounds=N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nsc/edits/revocations.h"
#include "nsc/edits/user.h"
#include "nsc/plan.h"
#include "nsc/runner.h"
#include "term/msg.h"
#include "ui/app/model.h"
#include "ui/tree/node.h"

#include "driven_model.h"

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

double mib(long kib) {
  return static_cast<double>(kib) / 1024;
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const nsc::User* userOf(const ui::Model& m, const std::string& account, const std::string& name) {
  const nsc::Account* acct = m.store ? m.store->FindAccount(account) : nullptr;
  return acct != nullptr ? acct->FindUser(name) : nullptr;
}

std::string accountName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "ACC%03d", i);
  return name;
}

// One kind of change: the plan corvane previews for a user, and the nsc
// arguments of the same change made alone.
struct Change {
  std::string name;
  std::function<nsc::Plan(const nsc::User&)> plan;
  std::function<nsc::ArgList(const nsc::User&)> alone;
};

nsc::ArgList deleteArgs(const nsc::User& u, bool withKey) {
  nsc::ArgList args{"delete", "user", "-a", u.Acct->Name, "-n", u.Name};
  if (withKey) args.push_back("--rm-nkey");
  return args;
}

std::vector<Change> changes() {
  return {
      {"tag",
       [](const nsc::User& u) {
         const nsc::UserSpec spec = nsc::UserSpecFrom(u.Acct->Name, u.Name, &*u.Claims);
         nsc::UserSpec edited = spec;
         edited.Tags.push_back("bench");
         return nsc::EditUser(spec, edited);
       },
       [](const nsc::User& u) {
         return nsc::ArgList{"edit", "user", "-a", u.Acct->Name, "-n", u.Name, "--tag", "bench"};
       }},
      {"delete",
       [](const nsc::User& u) {
         return nsc::DeleteUser(u.Acct->Name, u.Name, false, false, false);
       },
       [](const nsc::User& u) { return deleteArgs(u, false); }},
      {"delete with key",
       [](const nsc::User& u) { return nsc::DeleteUser(u.Acct->Name, u.Name, false, false, true); },
       [](const nsc::User& u) { return deleteArgs(u, true); }},
      {"revoke",
       [](const nsc::User& u) {
         return nsc::RevokeUser(u.Acct->Name, u.Name, u.Claims->Claims.Subject);
       },
       [](const nsc::User& u) {
         return nsc::ArgList{"revocations", "add-user", "-a",
                             u.Acct->Name,  "-u",       u.Claims->Claims.Subject};
       }},
  };
}

// One line with a figure against its target, as scripts/bench prints its own.
void target(const std::string& name, double value, double limit) {
  std::printf("TARGET %-44s %7.3f  (target <= %.2f: %s)\n", name.c_str(), value, limit,
              value <= limit ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  nsc::Dirs dirs;
  int rounds = 5;
  if (!bench::ReadArgs(argc, argv, dirs, "--rounds=", rounds) || rounds < 1 || rounds > 40) {
    std::fprintf(stderr, "usage: change_bench --store=DIR [--nsc=PATH] [--rounds=N (1-40)]\n");
    return 2;
  }
  const auto runner = std::make_shared<nsc::Exec>(dirs);
  std::unique_ptr<ui::Model> m = ui::New(runner, dirs);
  m->Update(term::Msg{term::WindowSizeMsg{120, 40}});
  bench::RunOnWorker(*m, m->Init());
  if (!m->store || !m->store->Op || m->store->Op->Accounts.size() < 200) {
    std::fprintf(stderr, "change_bench: no store of make_store loaded: %s\n", m->errMsg.c_str());
    return 1;
  }
  const long first = bench::ResidentKiB();
  std::printf("resident after the first load: %.1f MiB\n", mib(first));

  // The preview of a delete with the user's key, from the dialog's opening.
  std::vector<double> previews;
  for (int r = 0; r < rounds; ++r) {
    const nsc::User* user = userOf(*m, accountName(100 + r), "user50");
    if (user == nullptr) {
      std::fprintf(stderr, "change_bench: no user user50 in %s\n", accountName(100 + r).c_str());
      return 1;
    }
    const auto started = Clock::now();
    m->deleteEntity(ui::Node::Of(*user));
    for (ui::Field& f : m->editor->fields) {
      if (f.key == "keys") f.on = true;
    }
    m->Update(bench::KeyMsg("ctrl+s"));
    previews.push_back(msSince(started));
    if (m->scr != ui::screenPreview) {
      std::fprintf(stderr, "change_bench: no preview: %s\n", m->errMsg.c_str());
      return 1;
    }
    m->Update(bench::KeyMsg("esc"));
  }
  std::printf("delete-user preview (with its key): median %.2f ms, max %.2f ms over %d\n",
              median(previews), *std::max_element(previews.begin(), previews.end()), rounds);
  target("delete-user preview, ms (median)", median(previews), 16);

  // "y" to the result, against nsc alone; each round on accounts of its own.
  std::printf("%-16s %14s %14s %8s %14s %16s\n", "change", "corvane y", "nsc alone", "ratio",
              "its checks", "resident after");
  long last = first;
  long afterFirst = 0;
  int account = 200;
  for (const Change& change : changes()) {
    std::vector<double> ours, alone, checks;
    for (int r = 0; r < rounds; ++r, ++account) {
      const std::string acct = accountName(account);
      const nsc::User* user = userOf(*m, acct, "user60");
      const nsc::User* other = userOf(*m, acct, "user61");
      if (user == nullptr || other == nullptr || !user->Claims || !other->Claims) {
        std::fprintf(stderr, "change_bench: no users user60 and user61 in %s\n", acct.c_str());
        return 1;
      }
      const nsc::ArgList args = change.alone(*other);
      m->runPlan(change.plan(*user));
      if (m->scr != ui::screenPreview) {
        std::fprintf(stderr, "change_bench: %s: no preview: %s\n", change.name.c_str(),
                     m->errMsg.c_str());
        return 1;
      }
      // The checks "y" runs first, timed alone on the same files.
      const auto checked = Clock::now();
      for (const nsc::PreRunCheck& check : m->plan.Checks) {
        if (auto err = check(*runner)) {
          std::fprintf(stderr, "change_bench: %s refused: %s\n", change.name.c_str(),
                       err->Message().c_str());
          return 1;
        }
      }
      checks.push_back(msSince(checked));
      const auto started = Clock::now();
      term::Cmd run = m->Update(bench::KeyMsg("y"));
      term::Msg msg;
      std::thread([&] { msg = run(); }).join();
      m->Update(msg);
      ours.push_back(msSince(started));
      for (const nsc::Result& res : m->results) {
        if (!res.OK()) {
          std::fprintf(stderr, "change_bench: %s failed: %s\n", change.name.c_str(),
                       res.Message().c_str());
          return 1;
        }
      }
      const auto before = Clock::now();
      const nsc::Result res = runner->Run(args);
      alone.push_back(msSince(before));
      if (!res.OK()) {
        std::fprintf(stderr, "change_bench: nsc %s failed: %s\n", change.name.c_str(),
                     res.Message().c_str());
        return 1;
      }
      bench::RunOnWorker(
          *m, m->Update(bench::KeyMsg("enter")));  // leaves the result: the store is reloaded
      if (!m->store || !m->store->Op) {
        std::fprintf(stderr, "change_bench: the reload failed: %s\n", m->errMsg.c_str());
        return 1;
      }
      last = bench::ResidentKiB();
      if (afterFirst == 0) afterFirst = last;
    }
    std::printf("%-16s %11.0f ms %11.0f ms %8.3f %11.1f ms %12.1f MiB\n", change.name.c_str(),
                median(ours), median(alone), median(ours) / median(alone), median(checks),
                mib(last));
    target("y to the result / nsc alone: " + change.name, median(ours) / median(alone), 1.25);
  }
  std::printf(
      "resident after the first change and its reload: %.1f MiB (%.3f x the first load's)\n",
      mib(afterFirst), static_cast<double>(afterFirst) / static_cast<double>(first));
  std::printf("resident after the last change and its reload: %.1f MiB (%.3f x the first load's)\n",
              mib(last), static_cast<double>(last) / static_cast<double>(first));
  std::printf("peak: %.1f MiB\n", mib(bench::ResidentKiB("VmHWM:")));
  target("resident after a change and its reload / load",
         static_cast<double>(afterFirst) / static_cast<double>(first), 1.05);
  return 0;
}
