#pragma once
// Reading the JSON that `nsc list keys -A -J` prints: an array of key records.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "nsc/runner.h"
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

/// What reading a key listing from nsc's output stream gives.
struct StreamedKeyList {
  std::optional<Error> err;  // as KeyList's
  bool json = false;         // the output held "{" or "[", so the listing was in it
  std::string head;          // the output's first kKeptOutput bytes, for messages
};

/// How much of a streamed output is kept for messages about a failed run.
inline constexpr size_t kKeptOutput = 64 * 1024;

/// Reads the records from the stream as ReadKeyList reads the whole text,
/// handing each to onRecord as soon as it is complete, then reads the stream
/// to its end. Nothing of the output is kept but its head.
StreamedKeyList ReadKeyList(OutputStream& out, const std::function<void(KeyInfo&&)>& onRecord);

}  // namespace corvane::nsc
