// Store loading, decoding and the -json dump on a store made by make_store.
// nsc runs once at start-up for its `env` table and key list; every benchmark
// then replays those outputs, so the figures are corvane's own work.
//
// store_bench --store=DIR [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include <sodium.h>

#include "jwt/decode.h"
#include "jwt/json_text.h"
#include "jwt/nkeys.h"
#include "nsc/dump.h"
#include "nsc/runner.h"
#include "nsc/store.h"

namespace {

using corvane::nsc::ArgList;
using corvane::nsc::Result;

// Answers `env` and `list keys -A -J` with what the real nsc printed once.
class CannedRunner : public corvane::nsc::Runner {
 public:
  CannedRunner(Result env, Result keys) : env_(std::move(env)), keys_(std::move(keys)) {}
  Result Run(const ArgList& args) const override {
    Result r = !args.empty() && args[0] == "env" ? env_ : keys_;
    r.Args = args;
    return r;
  }

 private:
  Result env_;
  Result keys_;
};

// A stream that counts and drops what is written to it.
class DiscardBuf : public std::streambuf {
 public:
  size_t bytes = 0;

 protected:
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<size_t>(n);
    return n;
  }
};

std::string gStoreDir;
const CannedRunner* gRunner = nullptr;

// One sample token of each kind from the store, for the per-token benchmarks.
std::string readTrimmed(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::filesystem::path firstUserToken() {
  namespace fs = std::filesystem;
  for (const auto& acc : fs::directory_iterator(fs::path(gStoreDir) / "op" / "accounts")) {
    fs::path users = acc.path() / "users";
    if (!fs::is_directory(users)) continue;
    for (const auto& u : fs::directory_iterator(users)) return u.path();
  }
  return {};
}

void BM_Load(benchmark::State& state) {
  size_t users = 0;
  for (auto _ : state) {
    corvane::nsc::Loaded loaded = corvane::nsc::Load(*gRunner);
    if (!loaded.store || !loaded.store->Op) {
      state.SkipWithError("the store did not load");
      return;
    }
    users = loaded.store->Op->UserCount();
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["users"] = static_cast<double>(users);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DumpJSON(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    DiscardBuf out, err;
    std::ostream o(&out), e(&err);
    if (corvane::nsc::dump(*gRunner, true, o, e) != 0) {
      state.SkipWithError("the dump failed");
      return;
    }
    bytes = out.bytes;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DumpJSON)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dump without the load: the record built and its JSON text written one
// batch of accounts at a time, as -json does, into a sink that counts bytes.
void BM_BuildAndWriteDump(benchmark::State& state) {
  namespace nsc = corvane::nsc;
  nsc::Loaded loaded = nsc::Load(*gRunner);
  if (!loaded.store || !loaded.store->Op) {
    state.SkipWithError("the store did not load");
    return;
  }
  const nsc::Store& store = *loaded.store;
  const auto now = nsc::Now();
  const nsc::Duration window = std::chrono::hours(720);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    const nsc::Dump head = nsc::DumpHead(store, now, window);
    const nsc::DumpLookups lookups = nsc::LookupsOf(store);
    nsc::WriteJSON(
        head, store.Op->Accounts.size(),
        [&](size_t i) {
          return nsc::DumpAccount(store, store.Op->Accounts[i], now, window, lookups);
        },
        [&bytes](std::string_view text) {
          bytes += text.size();
          return true;
        });
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildAndWriteDump)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeUser(benchmark::State& state) {
  std::string token = readTrimmed(firstUserToken());
  for (auto _ : state) {
    auto claims = corvane::jwt::DecodeUser(token);
    if (!claims) {
      state.SkipWithError(claims.error().Message().c_str());
      return;
    }
    benchmark::DoNotOptimize(claims);
  }
}
BENCHMARK(BM_DecodeUser);

// Reading the claims without the signature check, to show what the check costs.
void BM_ParseUserPayload(benchmark::State& state) {
  std::string token = readTrimmed(firstUserToken());
  for (auto _ : state) {
    auto payload = corvane::jwt::Payload(token);
    auto claims = corvane::jwt::ParseUser(*payload);
    benchmark::DoNotOptimize(claims);
  }
}
BENCHMARK(BM_ParseUserPayload);

// A payload holding one object of state.range(0) keys, read in its key order
// as -json and the raw view read it: the time should grow with the key count.
void BM_ParseOrderedWideObject(benchmark::State& state) {
  std::string text = "{";
  for (int64_t i = state.range(0); i > 0; --i) {
    text += "\"k" + std::to_string(i) + "\":" + (i > 1 ? "0," : "0}");
  }
  for (auto _ : state) {
    auto j = corvane::jwt::ParseOrderedJson(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseOrderedWideObject)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The Ed25519 check alone, the floor under every decode.
void BM_VerifySignature(benchmark::State& state) {
  std::string token = readTrimmed(firstUserToken());
  auto claims = corvane::jwt::ParseUser(*corvane::jwt::Payload(token));
  auto key = corvane::jwt::DecodePublicKey(claims->Claims.Issuer);
  size_t dot = token.rfind('.');
  std::string sig(crypto_sign_BYTES, '\0');
  sodium_base642bin(reinterpret_cast<unsigned char*>(sig.data()), sig.size(),
                    token.data() + dot + 1, token.size() - dot - 1, nullptr, nullptr, nullptr,
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  for (auto _ : state) {
    int ok = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.data()),
                                         reinterpret_cast<const unsigned char*>(token.data()), dot,
                                         key->data());
    if (ok != 0) {
      state.SkipWithError("the signature did not verify");
      return;
    }
  }
}
BENCHMARK(BM_VerifySignature);

}  // namespace

int main(int argc, char** argv) {
  // Take --store=DIR out before the benchmark library sees the flags.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--store=", 8) == 0) {
      gStoreDir = argv[i] + 8;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (gStoreDir.empty() || sodium_init() < 0) {
    std::fprintf(stderr, "usage: store_bench --store=DIR [benchmark flags]\n");
    return 2;
  }
  corvane::nsc::Dirs dirs;
  dirs.All = gStoreDir;
  corvane::nsc::Exec nsc(dirs);
  Result env = nsc.Run({"env"});
  Result keys = nsc.Run({"list", "keys", "-A", "-J"});
  if (!env.OK() || !keys.OK()) {
    std::fprintf(stderr, "store_bench: nsc failed: %s\n",
                 (!env.OK() ? env : keys).Message().c_str());
    return 1;
  }
  CannedRunner runner(std::move(env), std::move(keys));
  gRunner = &runner;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
