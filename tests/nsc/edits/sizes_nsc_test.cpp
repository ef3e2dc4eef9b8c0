// Sizes against the real nsc, which reads --data and the other size flags
// through a double: what ParseBytes takes lands exactly, and what it refuses
// nsc would store as another value or refuse itself.
#include <limits>
#include <optional>
#include <string>

#include "nsc/claims.h"
#include "nsc/edits/live_store.h"
#include "nsc/edits/user.h"

namespace corvane::nsc {
namespace {

class SizesNsc : public LiveStore {
 protected:
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP"});
    store_.Nsc({"add", "account", "-n", "A"});
    store_.Nsc({"add", "user", "-a", "A", "-n", "u"});
  }

  UserSpec Spec() {
    std::unique_ptr<Store> s = Reload();
    const User& user = UserIn(*s, "A", "u");
    return UserSpecFrom("A", "u", user.Claims ? &*user.Claims : nullptr);
  }
};

TEST_F(SizesNsc, WhatParseBytesTakesLandsExactly) {
  for (const char* text : {"1.5k", "0.0009765625kib", "512MiB", "1.000000000001tb",
                           "9007199254740994", "9223372036854774784"}) {
    SCOPED_TRACE(text);
    const Expected<int64_t> size = ParseBytes(text);
    ASSERT_TRUE(size.has_value()) << size.error().Message();
    const UserSpec before = Spec();
    UserSpec after = before;
    after.Data = *size;
    Run(EditUser(before, after));
    EXPECT_EQ(Spec().Data, *size);
  }
}

TEST_F(SizesNsc, WhatParseBytesRefusesNscWouldChangeOrRefuse) {
  struct Case {
    const char* text;
    std::optional<int64_t> stored;  // what nsc keeps for --data text; none: nsc refuses it
  } cases[] = {
      {"0.5", 0},
      {"1.5", 1},
      {"1.0000000001k", 1000},
      {"9007199254740993", 9'007'199'254'740'992},
      {"9223372036854775806", std::numeric_limits<int64_t>::min()},
      {"1e3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(ParseBytes(c.text).has_value());
    store_.Nsc({"edit", "user", "-a", "A", "-n", "u", "--data", "-1"});
    const Result r = store_.Runner().Run({"edit", "user", "-a", "A", "-n", "u", "--data", c.text});
    EXPECT_EQ(r.OK(), c.stored.has_value()) << r.Stdout << r.Stderr;
    if (c.stored) {
      EXPECT_EQ(Spec().Data, *c.stored);
    }
  }
}

}  // namespace
}  // namespace corvane::nsc
