#pragma once
// Reading the JSON that `nsc list keys -A -J` prints: an array of key records.

#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "nsc/store.h"

namespace corvane::nsc {

struct KeyList {
  std::vector<KeyInfo> records;  // in the order of the array
  std::optional<Error> err;      // the first problem, without any context
};

/// The records of the JSON array. Records read before a syntax error are
/// kept; a value of the wrong type is skipped and reported, the rest is read.
/// Unknown keys (such as "jwt") are skipped without being stored.
KeyList ReadKeyList(std::string_view json);

}  // namespace corvane::nsc
