#pragma once
// A small but complete store made by the real nsc, for tests that need real
// signed JWTs, keys and creds. What it holds (names are fixed):
//
//   operator "acme" (--sys), with one generated operator signing key
//     account "SYS"   the system account, user "sys"          (made by --sys)
//     account "alpha" signed by the operator's identity key
//       user "alice"     plain, tagged "team:red"
//       user "expiring"  --expiry 10d
//       user "keyless"   its key file removed from the keystore afterwards
//       user "revoked"   listed in alpha's revocations
//     account "beta"  signed by the operator signing key (-K)
//       user "bob"       plain
//
// Every user has a creds file (nsc writes one on add user). nsc's current
// operator is "acme" and its current account is "beta" (the last one added).

#include <gtest/gtest.h>

#include <string>

#include "nsc/store.h"
#include "support/temp_store.h"

namespace corvane::testing {

/// A name and the public key nsc gave it.
struct Named {
  std::string Name;
  std::string Key;
};

struct SampleStore {
  Named Operator;    // "acme"
  Named SigningKey;  // the operator signing key; Name is how nsc lists it ("acme")
  Named System;      // account "SYS"
  Named SystemUser;  // user "sys" of SYS
  Named Alpha;       // account signed by the operator
  Named Beta;        // account signed by the operator signing key
  Named Alice;       // alpha, tags "team:red"
  Named Expiring;    // alpha, expires 10 days after it was issued
  Named Keyless;     // alpha, no key file
  Named Revoked;     // alpha, revoked
  Named Bob;         // beta
};

/// Builds the store above in the TempStore with the real nsc; a failing nsc
/// command fails the current test. Takes a few hundred milliseconds.
SampleStore MakeSampleStore(const TempStore& store);

/// A suite over one sample store, made and loaded once for the whole suite:
/// building it runs nsc a dozen times.
class SampleStoreSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  const nsc::Store& store() const { return *loaded_->store; }
  const SampleStore& s() const { return *sample_; }
  const TempStore& temp() const { return *temp_; }

  static TempStore* temp_;
  static SampleStore* sample_;
  static nsc::Loaded* loaded_;
};

/// The path of a key's file in the TempStore's keystore (it may not exist).
std::string KeyFilePath(const TempStore& store, const std::string& publicKey);

}  // namespace corvane::testing
