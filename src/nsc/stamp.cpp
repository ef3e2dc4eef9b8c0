#include "nsc/stamp.h"

#include <sys/stat.h>

#include <ctime>

namespace corvane::nsc {
namespace {

// File systems stamp changes from a clock that may run a tick behind, and
// some only to the second: a change within this much of the stamp's own
// time could go unseen.
constexpr int64_t kRacySeconds = 2;

}  // namespace

Stamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (st.st_ctim.tv_sec + kRacySeconds >= now.tv_sec) return {};
  return {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

bool ChangedSince(const std::string& path, const Stamp& stamp) {
  if (!stamp.Known()) return true;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;
  return st.st_ctim.tv_sec != stamp.Sec || st.st_ctim.tv_nsec != stamp.Nsec;
}

}  // namespace corvane::nsc
