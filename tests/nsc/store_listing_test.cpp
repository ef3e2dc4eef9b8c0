// A load reads nsc's key listing from its output as nsc writes it, while the
// tree is read: the store it makes must be the one that reading the whole
// output in one piece makes, field for field, on a sound and a broken store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nsc/store.h"
#include "support/sample_store.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

template <typename Entity>
void describeEntity(std::ostream& o, const char* kind, const Entity& e) {
  o << kind << " " << e.Name << " path=" << e.Path << " token=" << e.Token
    << " verified=" << e.Verified << " err=" << (e.Err ? e.Err->Message() : "-");
  if (e.Claims) {
    const jwt::Common& c = e.Claims->Claims;
    o << " sub=" << c.Subject << " iss=" << c.Issuer << " iat=" << c.IssuedAt
      << " exp=" << c.Expires;
  } else {
    o << " no claims";
  }
  o << "\n";
}

// Every field of a store as text, so that two loads compare in one assertion
// and a difference shows where it is.
std::string describe(const Loaded& loaded) {
  std::ostringstream o;
  o << "err=" << (loaded.err ? loaded.err->Message() : "-") << "\n";
  if (!loaded.store) return o.str();
  const Store& s = *loaded.store;
  o << "env " << s.Env.StoreDir << "|" << s.Env.Operator << "|" << s.Env.Account << "\n";
  for (const std::string& name : s.Operators) o << "operator name " << name << "\n";
  if (s.Op) {
    describeEntity(o, "operator", *s.Op);
    for (const Account& acct : s.Op->Accounts) {
      describeEntity(o, "account", acct);
      for (const User& user : acct.Users) describeEntity(o, "user", user);
    }
  }
  for (const auto& [pub, k] : s.Keys) {
    o << "key " << pub << " name=" << k.Name << " pub=" << k.Pub << " parent=" << k.Parent
      << " signing=" << k.Signing << " curve=" << k.Curve << " path=" << k.KeyPath
      << " invalid=" << k.Invalid << " kind=" << k.ExpectedKind << "\n";
  }
  for (const auto& [pub, path] : s.Creds) o << "creds " << pub << " " << path << "\n";
  for (const std::string& w : s.Warnings) o << "warning " << w << "\n";
  return o.str();
}

// nsc run to the end first, its output then handed over in one piece.
class WholeOutput : public Runner {
 public:
  explicit WholeOutput(const Runner& inner) : inner_(inner) {}
  Result Run(const ArgList& args) const override { return inner_.Run(args); }

 private:
  const Runner& inner_;
};

// nsc run to the end first, its output then handed over a byte at a time, so
// that every value of the listing is cut somewhere.
class ByteByByte : public Runner {
 public:
  explicit ByteByByte(const Runner& inner) : inner_(inner) {}
  Result Run(const ArgList& args) const override { return inner_.Run(args); }
  Result RunReading(const ArgList& args,
                    const std::function<void(OutputStream&)>& read) const override {
    Result result = inner_.Run(args);
    Bytes bytes(result.Stdout);
    read(bytes);
    result.Stdout.clear();
    return result;
  }

 private:
  class Bytes : public OutputStream {
   public:
    explicit Bytes(std::string_view text) : text_(text) {}
    std::string_view Next() override {
      if (text_.empty()) return {};
      const std::string_view one = text_.substr(0, 1);
      text_.remove_prefix(1);
      return one;
    }

   private:
    std::string_view text_;
  };
  const Runner& inner_;
};

void expectSameLoads(const Runner& streamed) {
  const std::string want = describe(Load(WholeOutput(streamed)));
  EXPECT_EQ(describe(Load(streamed)), want);
  EXPECT_EQ(describe(Load(ByteByByte(streamed))), want);
}

TEST(StoreListingTest, StreamedListingLoadsTheSameSampleStore) {
  testing::TempStore temp;
  testing::MakeSampleStore(temp);
  const std::string text = describe(Load(temp.Runner()));
  // The listing did land: keys, their paths and the creds found under them.
  EXPECT_NE(text.find(" signing=1 "), std::string::npos) << text;
  EXPECT_NE(text.find("creds "), std::string::npos) << text;
  EXPECT_EQ(text.find("warning "), std::string::npos) << text;
  expectSameLoads(temp.Runner());
}

TEST(StoreListingTest, StreamedListingLoadsTheSameBrokenStore) {
  testing::TempStore temp;
  temp.Nsc({"add", "operator", "acme"});
  temp.Nsc({"add", "account", "alpha"});
  temp.Nsc({"add", "user", "-a", "alpha", "u1"});
  temp.Nsc({"add", "user", "-a", "alpha", "u2"});
  const fs::path users = temp.Dir() / "acme" / "accounts" / "alpha" / "users";
  std::ofstream(users / "u1.jwt", std::ios::trunc) << "garbage\n";
  const std::string text = describe(Load(temp.Runner()));
  EXPECT_NE(text.find("warning list keys: Error: expected 3 chunks (broken JWT: user u1 of "
                      "account alpha)"),
            std::string::npos)
      << text;
  expectSameLoads(temp.Runner());
}

TEST(StoreListingTest, ALoadThatStopsAtTheOperatorStillEndsTheListing) {
  testing::TempStore temp;
  temp.Nsc({"add", "operator", "acme"});
  fs::remove(temp.Dir() / "acme" / "acme.jwt");
  std::ofstream(temp.Dir() / "acme" / ".nsc");
  const Loaded loaded = Load(temp.Runner());
  ASSERT_TRUE(loaded.err);
  EXPECT_NE(loaded.err->Message().find("operator acme"), std::string::npos)
      << loaded.err->Message();
  expectSameLoads(temp.Runner());
}

}  // namespace
}  // namespace corvane::nsc
