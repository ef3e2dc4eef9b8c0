// make_store DIR ACCOUNTS USERS_PER_ACCOUNT: writes a synthetic nsc home into DIR
// as `nsc -H DIR` lays it out (one operator "op", its accounts and users, their
// keys and creds), with real nkeys and real signatures, for the benchmarks.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "jwt/nkeys_codec.h"
#include "jwt/sign.h"

namespace {

using corvane::jwt::KeyPair;
using corvane::jwt::KeyRole;

// The operator's name serves as its directory, its JWT's file name, its claims' name and the
// operator recorded in nsc.json.
constexpr const char* kOperator = "op";

// Files and directories are written with plain system calls: a store of a
// hundred thousand users is several hundred thousand files.
class Writer {
 public:
  // Each worker thread builds its own Writer (see the pool in main), so made_ is never shared,
  // while the failure flag is shared by all of them.
  explicit Writer(std::atomic<bool>& failed) : failed_(failed) {}

  // Creates the directory and its parents, parents first: for "/s/keys/U/AB" it goes down to "/s",
  // then makes "/s/keys" and "/s/keys/U" before "/s/keys/U/AB". Paths already made are remembered,
  // so the many keys in one shard directory cost no further mkdir. EEXIST is accepted because
  // another worker's Writer may have made the same directory.
  void dir(const std::string& path) {
    if (made_.contains(path)) return;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) dir(path.substr(0, slash));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) fail("mkdir " + path);
    made_.insert(path);
  }

  // Writes the whole content, looping over partial writes and retrying on EINTR; a write that
  // returns zero or an error closes the descriptor and records a failure.
  void file(const std::string& path, std::string_view content) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("open " + path);
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fd);
        return fail("write " + path);
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0) fail("close " + path);
  }

 private:
  // The static mutex and the exchange let exactly one failure be printed across all threads; later
  // ones only find the flag already set. Setting it also stops workers from taking further
  // accounts.
  void fail(const std::string& what) {
    static std::mutex mu;
    std::lock_guard lock(mu);
    if (!failed_.exchange(true)) {
      std::fprintf(stderr, "make_store: %s: %s\n", what.c_str(), std::strerror(errno));
    }
  }

  std::atomic<bool>& failed_;
  std::unordered_set<std::string> made_;
};

// Seeds are derived from the entity's position, so a store is the same every time.
KeyPair derive(KeyRole role, size_t account, size_t user) {
  // The label holds the role, account index and user index, and is hashed to a 32-byte seed.
  // Distinct positions give distinct labels, e.g. the account at index 3 uses user 0 and its users
  // use 1, 2 and so on.
  std::string label = "corvane-bench/" + std::string(1, static_cast<char>(role)) + "/" +
                      std::to_string(account) + "/" + std::to_string(user);
  std::array<uint8_t, 32> seed;
  crypto_generichash(seed.data(), seed.size(), reinterpret_cast<const uint8_t*>(label.data()),
                     label.size(), nullptr, 0);
  return corvane::jwt::KeyPairFromSeed(role, seed);
}

// nsc's jti is base32 of a 256-bit hash of the claims.
std::string jti(const std::string& claims) {
  // The 32-byte hash is base32-encoded.
  uint8_t h[32];
  crypto_generichash(h, sizeof h, reinterpret_cast<const uint8_t*>(claims.data()), claims.size(),
                     nullptr, 0);
  return corvane::jwt::Base32Encode(h, sizeof h);
}

// The claims in nsc's key order: jti first, then iat, iss, name, sub and nats.
std::string claims(int64_t iat, const std::string& iss, const std::string& name,
                   const std::string& sub, const std::string& nats) {
  // The hash for jti is taken over the rest of the object, without the jti and its opening brace,
  // which are prepended afterwards.
  std::string rest = "\"iat\":" + std::to_string(iat) + ",\"iss\":\"" + iss + "\",\"name\":\"" +
                     name + "\",\"sub\":\"" + sub + "\",\"nats\":" + nats + "}";
  return "{\"jti\":\"" + jti(rest) + "\"," + rest;
}

// Zero-pads i to the width of the largest index, so names sort in order: with count 200 the width
// comes from "199", giving "ACC007" for 7; with count 1 or 0 no padding is added.
std::string numbered(const char* prefix, size_t i, size_t count) {
  std::string n = std::to_string(i);
  std::string width = std::to_string(count > 0 ? count - 1 : 0);
  return prefix + std::string(width.size() > n.size() ? width.size() - n.size() : 0, '0') + n;
}

// Keys are sharded by the public key's first character and the two after it: "ABCD..." goes to
// keys/A/BC/ABCD....nk.
std::string keyPath(const std::string& root, const std::string& pub) {
  return root + "/keys/" + pub.substr(0, 1) + "/" + pub.substr(1, 2) + "/" + pub + ".nk";
}

// The shard directory has to exist before the seed file can be opened in it.
void writeKey(Writer& w, const std::string& root, const KeyPair& kp) {
  std::string pub = kp.PublicKey();
  std::string path = keyPath(root, pub);
  w.dir(path.substr(0, path.rfind('/')));
  w.file(path, kp.SeedText());
}

// The creds file holds the user's signed JWT followed by its seed, each between BEGIN and END
// marker lines.
std::string creds(const std::string& jwt, const std::string& seed) {
  return "-----BEGIN NATS USER JWT-----\n" + jwt +
         "\n------END NATS USER JWT------\n\n"
         "************************* IMPORTANT *************************\n"
         "NKEY Seed printed below can be used to sign and prove identity.\n"
         "NKEYs are sensitive and should be treated as secrets.\n\n"
         "-----BEGIN USER NKEY SEED-----\n" +
         seed +
         "\n------END USER NKEY SEED------\n\n"
         "*************************************************************\n";
}

// Every account gets this same nats section, and every user the one below.
constexpr const char* kAccountNats =
    R"({"limits":{"subs":-1,"data":-1,"payload":-1,"imports":-1,"exports":-1,"wildcards":true,)"
    R"("conn":-1,"leaf":-1,"streams":-1,"consumer":-1,"max_ack_pending":-1,)"
    R"("mem_max_stream_bytes":-1,"disk_max_stream_bytes":-1},)"
    R"("default_permissions":{"pub":{},"sub":{}},"authorization":{},"type":"account","version":2})";
constexpr const char* kUserNats =
    R"({"pub":{},"sub":{},"subs":-1,"data":-1,"payload":-1,"type":"user","version":2})";

// Filled in by main before the workers start and only read by them afterwards.
struct Plan {
  std::string root;
  size_t accounts = 0;
  size_t users = 0;
  int64_t iat = 0;
  KeyPair op;
};

// The account key uses user index 0 and its JWT is signed by the operator; each user key uses u +
// 1 and its JWT is signed by the account key. Making users/ also makes the account directory the
// account JWT goes into.
void writeAccount(Writer& w, const Plan& p, size_t a) {
  std::string name = numbered("ACC", a, p.accounts);
  KeyPair acct = derive(KeyRole::Account, a, 0);
  std::string accDir = p.root + "/" + kOperator + "/accounts/" + name;
  std::string credsDir = p.root + "/creds/" + kOperator + "/" + name;
  w.dir(accDir + "/users");
  std::string pub = acct.PublicKey();
  w.file(accDir + "/" + name + ".jwt",
         corvane::jwt::Sign(p.op, claims(p.iat, p.op.PublicKey(), name, pub, kAccountNats)));
  writeKey(w, p.root, acct);
  if (p.users > 0) w.dir(credsDir);
  for (size_t u = 0; u < p.users; ++u) {
    std::string user = numbered("user", u, p.users);
    KeyPair kp = derive(KeyRole::User, a, u + 1);
    std::string jwt = corvane::jwt::Sign(acct, claims(p.iat, pub, user, kp.PublicKey(), kUserNats));
    w.file(accDir + "/users/" + user + ".jwt", jwt);
    writeKey(w, p.root, kp);
    w.file(credsDir + "/" + user + ".creds", creds(jwt, kp.SeedText()));
  }
}

// strtoull would accept a leading minus and wrap it around, so it is refused; overflow, an empty
// string and trailing characters are refused too.
bool parseCount(const char* text, size_t& out) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
  out = static_cast<size_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Plan p;
  if (argc != 4 || !parseCount(argv[2], p.accounts) || !parseCount(argv[3], p.users)) {
    std::fprintf(stderr, "usage: make_store DIR ACCOUNTS USERS_PER_ACCOUNT\n");
    return 2;
  }
  // libsodium has to be initialised before any seed or jti is hashed.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "make_store: libsodium failed to initialise\n");
    return 1;
  }
  auto started = std::chrono::steady_clock::now();
  std::error_code ec;
  // The trailing slash is trimmed because every path is built by appending "/" to the root.
  p.root = std::filesystem::absolute(argv[1], ec).lexically_normal().string();
  while (p.root.size() > 1 && p.root.back() == '/') p.root.pop_back();
  // One issue time is shared by every JWT and by nsc.json.
  p.iat = static_cast<int64_t>(std::time(nullptr));
  p.op = derive(KeyRole::Operator, 0, 0);

  std::atomic<bool> failed{false};
  Writer w(failed);
  w.dir(p.root + "/" + kOperator + "/accounts");
  // nsc.json names the first account as the current one, or an empty name when no accounts are
  // requested.
  std::string first = p.accounts > 0 ? numbered("ACC", 0, p.accounts) : "";
  w.file(p.root + "/nsc.json", "{\"store_root\":\"" + p.root + "\",\"operator\":\"" + kOperator +
                                   "\",\"account\":\"" + first +
                                   "\",\"github_updates\":\"nats-io/nsc\",\"last_update\":" +
                                   std::to_string(p.iat) + "}");
  w.file(p.root + "/.gitignore",
         "# ignore all nk files \n**/*.nk\n\n# ignore all creds files\n**/*.creds\n");
  w.file(p.root + "/" + kOperator + "/.nsc", std::string("{\"managed\":false,\"name\":\"") +
                                                 kOperator +
                                                 "\",\"kind\":\"operator\",\"version\":\"1\"}");
  std::string opPub = p.op.PublicKey();
  w.file(p.root + "/" + kOperator + "/" + kOperator + ".jwt",
         corvane::jwt::Sign(
             p.op, claims(p.iat, opPub, kOperator, opPub, R"({"type":"operator","version":2})")));
  writeKey(w, p.root, p.op);

  // Accounts are independent; each worker takes the next one.
  std::atomic<size_t> next{0};
  // hardware_concurrency may report 0, so at least one worker runs.
  unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < workers; ++i) {
    pool.emplace_back([&] {
      Writer local(failed);
      // fetch_add gives each account index to exactly one worker. Once a failure is flagged no new
      // account is taken, though an account already under way is finished.
      for (size_t a; (a = next.fetch_add(1)) < p.accounts && !failed;) writeAccount(local, p, a);
    });
  }
  for (auto& t : pool) t.join();
  // The exit status is set only after every worker has joined.
  if (failed) return 1;

  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "make_store: %zu accounts, %zu users in %.2f s\n", p.accounts,
               p.accounts * p.users, secs);
  return 0;
}
