#pragma once
// Reading the JSON report that `nsc expirations --json` prints, and naming
// the store file that made the report fail: nsc stops at the first JWT or
// creds file it cannot read without saying which one it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace corvane::nsc {

/// One entry of the report: what expires and when.
struct ExpirationEntry {
  std::string Resource;  // resource: an entity path or a creds file
  std::string ID;        // id
  std::string When;      // when, as nsc words it
  int64_t Expiry = 0;    // expiry in Unix seconds; 0 or less: none
  std::string Date;      // expiration_date
  bool Soon = false;     // expires_soon
  bool Expired = false;  // expired
};

struct ExpirationReport {
  std::string Threshold;  // expiration_threshold
  std::vector<ExpirationEntry> Report;
};

/// The report of nsc's JSON output; keys it does not know are ignored and
/// missing ones stay empty. Fails on text that is not JSON or on a known key
/// holding a value of the wrong type.
Expected<ExpirationReport> ReadExpirationReport(std::string_view json);

/// The first file, in the order nsc's report reads them, that nsc could not
/// read: the operator's JWT, then per account its JWT and per user the user's
/// JWT and creds file (credsDir/<account>/<user>.creds, skipped when credsDir
/// is empty or the file is missing). Gives "<path>: <why>", or none when every
/// file reads. Blocks on file reads: run it on a worker.
std::optional<std::string> FirstUnreadable(const std::string& operatorDir,
                                           const std::string& credsDir);

}  // namespace corvane::nsc
