/*
 * Builds the shared sample store by running the real nsc through a TempStore, then reads each
 * entity's public key back with describe --json. MakeSampleStore issues its commands in a fixed
 * order: beta needs the signing key produced by the operator edit, the revocation needs revoked to
 * exist, and keyless loses its key file only at the end. SampleStoreSuite creates a TempStore, the
 * sample and a loaded view once per suite, holds them in static pointers, and deletes them in
 * reverse order in TearDownTestSuite.
 */
#include "support/sample_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

namespace corvane::testing {
namespace {

// The subject (and for an operator the signing keys) from `describe --json`,
// read independently of the loader under test.
nlohmann::json describe(const TempStore& store, const nsc::ArgList& args) {
  nsc::ArgList full = {"describe"};
  full.insert(full.end(), args.begin(), args.end());
  full.push_back("--json");
  nsc::Result r = store.Nsc(full);
  nlohmann::json j = nlohmann::json::parse(r.Stdout, nullptr, false);
  if (j.is_discarded()) ADD_FAILURE() << "describe gave no JSON: " << r.Stdout << r.Stderr;
  return j;
}

std::string subjectOf(const nlohmann::json& j) {
  // A missing or non-string sub gives an empty key instead of an exception, so a broken describe
  // only leaves Key empty.
  return j.is_object() && j.contains("sub") && j["sub"].is_string() ? j["sub"].get<std::string>()
                                                                    : std::string();
}

Named account(const TempStore& store, const std::string& name) {
  return {name, subjectOf(describe(store, {"account", "--name", name}))};
}

Named user(const TempStore& store, const std::string& account, const std::string& name) {
  return {name, subjectOf(describe(store, {"user", "--account", account, "--name", name}))};
}

}  // namespace

std::string KeyFilePath(const TempStore& store, const std::string& publicKey) {
  // The first character and the next two become directories, so a key "UABC…" lives in
  // keys/U/AB/UABC….nk. A key shorter than three characters, including the empty key of a failed
  // describe, gives an empty path.
  if (publicKey.size() < 3) return {};
  return (store.Dir() / "keys" / publicKey.substr(0, 1) / publicKey.substr(1, 2) /
          (publicKey + ".nk"))
      .string();
}

TempStore* SampleStoreSuite::temp_ = nullptr;
SampleStore* SampleStoreSuite::sample_ = nullptr;
nsc::Loaded* SampleStoreSuite::loaded_ = nullptr;

void SampleStoreSuite::SetUpTestSuite() {
  temp_ = new TempStore();
  sample_ = new SampleStore(MakeSampleStore(*temp_));
  // Loading comes after the sample is built, so the loaded store sees every entity.
  loaded_ = new nsc::Loaded(nsc::Load(temp_->Runner()));
}

void SampleStoreSuite::TearDownTestSuite() {
  // Deleted in reverse order of creation; the TempStore goes last because its destructor removes
  // the directory the others refer to.
  delete loaded_;
  delete sample_;
  delete temp_;
  loaded_ = nullptr;
  sample_ = nullptr;
  temp_ = nullptr;
}

SampleStore MakeSampleStore(const TempStore& store) {
  SampleStore s;
  store.Nsc({"add", "operator", "--name", "acme", "--sys"});
  store.Nsc({"edit", "operator", "--sk", "generate"});
  nlohmann::json op = describe(store, {"operator"});
  s.Operator = {"acme", subjectOf(op)};
  if (op.contains("nats") && op["nats"].contains("signing_keys") &&
      !op["nats"]["signing_keys"].empty()) {
    s.SigningKey = {"acme", op["nats"]["signing_keys"][0].get<std::string>()};
  } else {
    ADD_FAILURE() << "the operator has no signing key: " << op.dump();
  }

  store.Nsc({"add", "account", "--name", "alpha"});
  store.Nsc({"add", "user", "--account", "alpha", "--name", "alice", "--tag", "team:red"});
  store.Nsc({"add", "user", "--account", "alpha", "--name", "expiring", "--expiry", "10d"});
  store.Nsc({"add", "user", "--account", "alpha", "--name", "keyless"});
  store.Nsc({"add", "user", "--account", "alpha", "--name", "revoked"});
  store.Nsc({"revocations", "add-user", "--account", "alpha", "--name", "revoked"});
  // If no signing key was found above, the value passed to -K here is empty.
  store.Nsc({"add", "account", "--name", "beta", "-K", s.SigningKey.Key});
  store.Nsc({"add", "user", "--account", "beta", "--name", "bob"});

  s.System = account(store, "SYS");
  s.SystemUser = user(store, "SYS", "sys");
  s.Alpha = account(store, "alpha");
  s.Beta = account(store, "beta");
  s.Alice = user(store, "alpha", "alice");
  s.Expiring = user(store, "alpha", "expiring");
  s.Keyless = user(store, "alpha", "keyless");
  s.Revoked = user(store, "alpha", "revoked");
  s.Bob = user(store, "beta", "bob");

  std::error_code ec;
  // remove returns false when nothing was deleted, which also covers an empty path from
  // KeyFilePath.
  if (!std::filesystem::remove(KeyFilePath(store, s.Keyless.Key), ec)) {
    ADD_FAILURE() << "could not remove the key file of keyless: "
                  << KeyFilePath(store, s.Keyless.Key);
  }
  return s;
}

}  // namespace corvane::testing
