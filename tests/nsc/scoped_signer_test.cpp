// Which adds and edits of a user nsc refuses to sign with a scoped signing
// key given as -K, case by case against the real nsc: corvane's judgement
// before the preview must be nsc's outcome after "y", no more and no less.
#include "nsc/scoped_signer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "base/strings.h"
#include "jwt/sign.h"
#include "nsc/claims.h"
#include "nsc/edits/live_store.h"
#include "nsc/edits/user.h"
#include "nsc/fileio.h"
#include "nsc/signer.h"
#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

// The text nsc prints when it refuses to sign with a scoped key. NscRefuses looks for it in each
// command's output, so if nsc words it differently, every refusal shows up as a failed command
// rather than as a refusal.
const char kScopeError[] = "scoped users require no permissions or limits set";

// Account A with the scoped signing key of role "dev" and a plain signing
// key, both in the keystore.
class ScopedSigner : public LiveStore {
 protected:
  // Order matters: the operator must exist before account A, and A before its signing keys. The
  // key with role dev carries the scope (publish on dev.>). The key from the second edit has no
  // scope, which is how SigningKey tells the two apart.
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP"});
    store_.Nsc({"add", "account", "-n", "A"});
    store_.Nsc({"edit", "signing-key", "-a", "A", "--sk", "generate", "--role", "dev",
                "--allow-pub", "dev.>"});
    store_.Nsc({"edit", "account", "-n", "A", "--sk", "generate"});
  }

  // A's signing key of that role, or its plain one for "".
  static std::string SigningKey(const Store& s, const std::string& role) {
    // SigningKeys maps each public key to an optional scope. A key with no scope is a plain
    // signing key.
    for (const auto& [key, scope] : s.FindAccount("A")->Claims->SigningKeys) {
      // An empty role picks the first key without a scope. Otherwise it picks a scoped key whose
      // role matches. With the two keys from SetUp, "" gives the key generated by the account edit
      // and "dev" gives the one added with --role dev.
      if (role.empty() ? !scope : scope && scope->Role == role) return key;
    }
    // The failure is nonfatal, so the caller goes on with an empty key and fails later at its own
    // lookup, with this message already recorded.
    ADD_FAILURE() << "no signing key " << role;
    return "";
  }

  // Whether nsc refused a step of the plan run under -K key for the scope,
  // and otherwise ran every step.
  bool NscRefuses(Plan plan, const Store& s, const std::string& key) {
    // As the preview leaves it: what the operator signs runs without -K.
    LeaveAccountKeyOff(plan, KeyFlag(s, key));
    // A copy of the store's directories, so setting -K here affects only this run and not later
    // store_.Nsc calls.
    Dirs session = store_.Dirs();
    // The -K text is passed as given: a role name, a public key, a key file path or an account
    // key, depending on the case.
    session.Key = key;
    // Once set, refused stays true, so a command that fails after the refusal is not reported as
    // an unexpected failure.
    bool refused = false;
    for (const Result& r : plan.Execute(Exec(session))) {
      const std::string output = r.Stdout + r.Stderr;
      // Stdout and stderr are joined because the refusal text may appear on either stream.
      refused = refused || output.find(kScopeError) != std::string::npos;
      // A command that fails before any refusal has been seen is reported with its arguments and
      // output. A plan that fails for some other reason therefore cannot pass as a plain "not
      // refused".
      EXPECT_TRUE(r.OK() || refused) << base::Join(r.Args, " ") << "\n" << output;
    }
    // True if any step printed the scope error; the caller compares this with the case's expected
    // outcome.
    return refused;
  }
};

// Prefixes the flags with the user edit command; for example edit("own4", {"--rm", "a"}) gives
// edit user -a A -n own4 --rm a.
ArgList edit(const std::string& user, ArgList flags) {
  ArgList args = {"edit", "user", "-a", "A", "-n", user};
  args.insert(args.end(), flags.begin(), flags.end());
  return args;
}

// Turns hand-written argument lists into a Plan with one step each. This lets cases try nsc flags
// that the user editor would not emit itself.
Plan commands(std::vector<ArgList> steps) {
  Plan plan;
  plan.Title = "steps";
  for (ArgList& args : steps) plan.Add("step", std::move(args));
  return plan;
}

// Subscription, data and payload limits of 0. Raw edits of users made with the account key append
// these, so the only thing the user still holds of its own is whatever that case tests.
const ArgList kNoLimits = {"--subs", "0", "--data", "0", "--payload", "0"};

// Takes flags by value and appends more. with(kNoLimits, {"--rm", "a"}) gives the six limit flags
// followed by --rm a.
ArgList with(ArgList flags, const ArgList& more) {
  flags.insert(flags.end(), more.begin(), more.end());
  return flags;
}

// Each case makes its user with nsc, has ScopeRefusal judge the plan under the case's -K, then
// runs the same plan with nsc. Both outcomes must equal refused.
TEST_F(ScopedSigner, CorvaneRefusesWhatNscRefusesToSignWithAScopedKey) {
  struct Case {
    std::string name;
    std::string user;
    std::vector<ArgList> setup;  // nsc commands that make the user, -K dev where given
    // Built from the store loaded after all setup, so edited plans start from the user's claims as
    // nsc saved them.
    std::function<Plan(const Store&)> plan;
    std::string key;  // -K: "dev" when empty; "sk", "plain", "account", "file" stand for keys
    // Expected both from ScopeRefusal's judgement and from nsc's run.
    bool refused;
  };
  // Converts a loaded user's claims into a UserSpec. It dereferences the account and user without
  // checking, so the case's setup must have created the user.
  const auto spec = [](const Store& s, const std::string& user) {
    return UserSpecFrom("A", user, &*s.FindAccount("A")->FindUser(user)->Claims);
  };
  // The user's edit plan as the editor builds it, with what change makes.
  const auto edited = [&](const std::string& user, std::function<void(UserSpec&)> change) {
    // Two specs come from the same loaded claims and only one is changed, so EditUser sees exactly
    // the difference that change made.
    return [=](const Store& s) {
      UserSpec after = spec(s, user);
      change(after);
      return EditUser(spec(s, user), after);
    };
  };
  // The smallest possible edit. It asks whether touching the user at all is refused, given what
  // the user already holds.
  const auto tag = [](UserSpec& u) { u.Tags.push_back("t"); };
  // A spec built from no claims (nullptr), changed, then passed to AddUser with "" as the second
  // argument. The store is not read.
  const auto added = [](const std::string& user, std::function<void(UserSpec&)> change) {
    return [=](const Store&) {
      UserSpec u = UserSpecFrom("A", user, nullptr);
      change(u);
      return AddUser(u, "");
    };
  };
  // Ignores the store and returns the fixed steps every time the plan is built.
  const auto raw = [](std::vector<ArgList> steps) {
    return [=](const Store&) { return commands(steps); };
  };
  // Builds the add-user command for setup lists. Appending underDev makes nsc sign the new user
  // with the scoped key.
  const auto add = [](const std::string& user, ArgList flags) {
    ArgList args = {"add", "user", "-a", "A", "-n", user};
    args.insert(args.end(), flags.begin(), flags.end());
    return args;
  };
  // Appended to setup commands so the user is signed by A's scoped key of role dev instead of the
  // account key.
  const ArgList underDev = {"-K", "dev"};
  const std::vector<Case> cases = {
      // Edits of a user of the account's own key: limits of -1 are its own.
      {"tags of a user of the account's key", "own1", {add("own1", {})}, edited("own1", tag), "",
       true},
      {"an expiry of a user of the account's key",
       "own2",
       {add("own2", {})},
       edited("own2", [](UserSpec& u) { u.Expiry = "2040-01-01"; }),
       "",
       true},
      {"limits of 0 and a tag", "own3", {add("own3", {})},
       edited("own3",
              [](UserSpec& u) {
                // Limits of 0 together with a tag are expected to pass, unlike own1, where the
                // user's -1 limits remain.
                u.Subs = u.Data = u.Payload = 0;
                u.Tags.push_back("t");
              }),
       "", false},
      {"a permission removed: nsc keeps an empty list",
       "own4",
       {add("own4", {"--allow-pub", "a"})},
       raw({edit("own4", with(kNoLimits, {"--rm", "a"}))}),
       "",
       true},
      {"the response permission removed", "own5", {add("own5", {"--allow-pub-response"})},
       raw({edit("own5", with(kNoLimits, {"--rm-response-perms"}))}), "", false},
      {"the response permission removed, then a tag",
       "own6",
       {add("own6", {"--allow-pub-response"})},
       raw({edit("own6", with(kNoLimits, {"--rm-response-perms"})), edit("own6", {"--tag", "t"})}),
       "",
       false},
      {"the response permission left", "own7", {add("own7", {"--allow-pub-response"})},
       raw({edit("own7", with(kNoLimits, {"--tag", "t"}))}), "", true},
      {"bearer turned off", "own8", {add("own8", {"--bearer"})},
       raw({edit("own8", with(kNoLimits, {"--bearer=false"}))}), "", false},
      {"a time zone, which nsc cannot remove",
       "own9",
       {add("own9", {}), edit("own9", {"--locale", "UTC", "--subs", "1"})},
       raw({edit("own9", kNoLimits)}),
       "",
       true},
      {"a source network removed", "own10", {add("own10", {"--source-network", "10.0.0.0/8"})},
       raw({edit("own10", with(kNoLimits, {"--rm-source-network", "10.0.0.0/8"}))}), "", true},
      {"a time removed",
       "own11",
       {add("own11", {}), edit("own11", {"--time", "08:00:00-09:00:00"})},
       raw({edit("own11", with(kNoLimits, {"--rm-time", "08:00:00"}))}),
       "",
       true},
      {"the editor's removal of a permission, then limits of 0",
       "own12",
       {add("own12", {"--allow-pub", "a"})},
       edited("own12",
              [](UserSpec& u) {
                // Expected refused even though limits go to 0, matching own4, where the removal
                // leaves nsc keeping an empty permission list.
                u.PubAllow.clear();
                u.Subs = u.Data = u.Payload = 0;
              }),
       "",
       true},

      // Edits of a user the scoped key made: it holds nothing of its own.
      {"tags of a user of the scoped key", "dev1", {with(add("dev1", {}), underDev)},
       edited("dev1", tag), "", false},
      {"an expiry and a start of a user of the scoped key",
       "dev2",
       {with(add("dev2", {}), underDev)},
       edited("dev2",
              [](UserSpec& u) {
                // Dates alone give a scoped key's user nothing of its own, so this is expected to
                // pass.
                u.Expiry = "2040-01-01";
                u.Start = "2020-01-01";
              }),
       "",
       false},
      {"a permission given to a user of the scoped key", "dev3",
       {with(add("dev3", {}), underDev)},
       edited("dev3", [](UserSpec& u) { u.PubAllow = {"a"}; }), "", true},
      {"a limit given", "dev4", {with(add("dev4", {}), underDev)},
       edited("dev4", [](UserSpec& u) { u.Subs = 5; }), "", true},
      {"bearer given", "dev5", {with(add("dev5", {}), underDev)},
       edited("dev5", [](UserSpec& u) { u.Bearer = true; }), "", true},
      {"a connection type given", "dev6", {with(add("dev6", {}), underDev)},
       edited("dev6", [](UserSpec& u) { u.ConnTypes = {"STANDARD"}; }), "", true},
      {"a time given", "dev7", {with(add("dev7", {}), underDev)},
       edited("dev7", [](UserSpec& u) { u.Times = {{"08:00:00", "09:00:00"}}; }), "", true},
      {"a source network given", "dev8", {with(add("dev8", {}), underDev)},
       edited("dev8", [](UserSpec& u) { u.Src = {"10.0.0.0/8"}; }), "", true},
      {"a time zone given", "dev9", {with(add("dev9", {}), underDev)},
       raw({edit("dev9", {"--locale", "UTC", "--tag", "t"})}), "", true},
      {"a response permission given", "dev10", {with(add("dev10", {}), underDev)},
       edited("dev10", [](UserSpec& u) { u.RespMax = 1; }), "", true},
      {"a response permission of 0", "dev11", {with(add("dev11", {}), underDev)},
       raw({edit("dev11", {"--allow-pub-response=0"})}), "", false},
      {"a response time to live alone", "dev12", {with(add("dev12", {}), underDev)},
       raw({edit("dev12", {"--response-ttl", "0s"})}), "", true},
      {"removals of what it does not hold", "dev13", {with(add("dev13", {}), underDev)},
       raw({edit("dev13", {"--rm", "a", "--rm-conn-type", "STANDARD", "--rm-time", "08:00:00",
                           "--rm-source-network", "10.0.0.0/8", "--bearer=false"})}),
       "", false},
      {"limits of -1 given", "dev14", {with(add("dev14", {}), underDev)},
       raw({edit("dev14", {"--subs", "-1"})}), "", true},

      // Users added under the scoped key.
      {"a plain add", "new1", {}, added("new1", [](UserSpec&) {}), "", false},
      {"an add with tags and dates", "new2", {},
       added("new2",
             [](UserSpec& u) {
               // Tags and dates on a new user are expected to pass, like dev2 for an edit.
               u.Tags = {"t"};
               u.Expiry = "2040-01-01";
               u.Start = "2020-01-01";
             }),
       "", false},
      {"an add with a permission", "new3", {},
       added("new3", [](UserSpec& u) { u.SubDeny = {"a"}; }), "", true},
      {"an add with a response permission", "new4", {},
       added("new4", [](UserSpec& u) { u.RespMax = 2; }), "", true},
      {"an add with a source network", "new5", {},
       added("new5", [](UserSpec& u) { u.Src = {"10.0.0.0/8"}; }), "", true},
      {"an add with bearer", "new6", {}, added("new6", [](UserSpec& u) { u.Bearer = true; }), "",
       true},
      {"an add with limits, set by an edit after it", "new7", {},
       added("new7", [](UserSpec& u) { u.Payload = 1000; }), "", true},

      // Other ways to name the scoped key, and keys with no scope.
      {"-K the scoped key's public key", "k1", {add("k1", {})}, edited("k1", tag), "sk", true},
      {"-K the scoped key's file", "k2", {add("k2", {})}, edited("k2", tag), "file", true},
      {"-K the plain signing key", "k3", {add("k3", {})}, edited("k3", tag), "plain", false},
      {"-K the account's key", "k4", {add("k4", {})}, edited("k4", tag), "account", false},
      {"a command with a -K of its own", "k5", {add("k5", {})},
       [](const Store& s) {
         // The step carries its own -K with A's account key while the case's -K is dev. The case
         // expects no refusal, so the command's own -K is the one that counts.
         return commands(
             {edit("k5", {"--tag", "t", "-K", s.FindAccount("A")->Claims->Claims.Subject})});
       },
       "", false},
      {"a rename of a user of the account's key with a permission",
       "k6",
       {add("k6", {"--allow-pub", "a"})},
       [](const Store& s) {
         // The rename takes the stored user, the new name, its claims and the signer given by
         // SignerOf. k6 and k7 differ only in the publish permission, and only k6 is expected to
         // be refused.
         const User& u = *s.FindAccount("A")->FindUser("k6");
         return *RenameUser("A", StoredUserOf(s, u), "k6b", *u.Claims, SignerOf(s, u));
       },
       "",
       true},
      {"a rename of a user of the account's key without one",
       "k7",
       {add("k7", {})},
       [](const Store& s) {
         const User& u = *s.FindAccount("A")->FindUser("k7");
         return *RenameUser("A", StoredUserOf(s, u), "k7b", *u.Claims, SignerOf(s, u));
       },
       "",
       false},
  };
  // Every case's setup runs first, on store_ and without a session -K, so one reload sees all
  // users. Each case uses its own user name, so setups cannot collide.
  for (const Case& c : cases) {
    for (const ArgList& args : c.setup) store_.Nsc(args);
  }
  // Reloaded so that users created under -K dev show up with their saved claims.
  std::unique_ptr<Store> s = Reload();
  // The scoped key's public key. It serves as the "sk" key and to find the key's file in the
  // keystore.
  const std::string sk = SigningKey(*s, "dev");
  // Maps each case's key field to the -K text: "" to the role name dev, and the others to the
  // public key, the key file path, the plain signing key and the account's own key.
  const std::map<std::string, std::string> keys = {
      {"", "dev"},
      {"sk", sk},
      {"file", s->Keys.at(sk).KeyPath},
      {"plain", SigningKey(*s, "")},
      {"account", s->FindAccount("A")->Claims->Claims.Subject},
  };
  // Judged first, all on the store as loaded; then each run by nsc.
  std::vector<bool> judged;
  // All judgements are made on the one store loaded before anything runs. Running a case adds or
  // changes users, and that must not affect what any other case is judged on.
  for (const Case& c : cases)
    judged.push_back(ScopeRefusal(*s, c.plan(*s), KeyFlag(*s, keys.at(c.key))).has_value());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The judgement made before the preview must match the expected outcome.
    EXPECT_EQ(judged[i], c.refused);
    // The plan is rebuilt from the same loaded store, so nsc runs exactly what was judged.
    EXPECT_EQ(NscRefuses(c.plan(*s), *s, keys.at(c.key)), c.refused);
  }
}

// JWTs nsc does not write itself, signed by a plain signing key of A and
// imported: an empty list is one nsc keeps (an empty permission list or
// list of times) or builds anew (source networks, connection types), and a
// proxy requirement is a limit no flag of nsc's touches.
TEST_F(ScopedSigner, AJWTMadeElsewhereIsJudgedAsNscReadsIt) {
  // An account key pair made outside nsc. The next line adds its public key as a signing key of A,
  // so JWTs it signs are issued on A's behalf.
  const jwt::KeyPair signer = jwt::GenerateKeyPair(jwt::KeyRole::Account);
  store_.Nsc({"edit", "account", "-n", "A", "--sk", signer.PublicKey()});
  // A's own public key, written as issuer_account in each JWT because the JWT's issuer is a
  // signing key rather than the account key.
  const std::string account = Reload()->FindAccount("A")->Claims->Claims.Subject;
  const struct {
    std::string name;
    nlohmann::json own;  // the user's "nats" claims besides its type and version
    bool refused;
  } cases[] = {
      {"nothing", nlohmann::json::object(), false},
      {"limits of 0", {{"subs", 0}, {"data", 0}, {"payload", 0}}, false},
      {"an empty publish allow list", {{"pub", {{"allow", nlohmann::json::array()}}}}, true},
      {"an empty subscribe deny list", {{"sub", {{"deny", nlohmann::json::array()}}}}, true},
      {"null permission lists", {{"pub", {{"allow", nullptr}}}, {"resp", nullptr}}, false},
      {"an empty list of times", {{"times", nlohmann::json::array()}}, true},
      {"an empty list of source networks", {{"src", nlohmann::json::array()}}, false},
      {"source networks as one blank text", {{"src", " , "}}, false},
      {"a source network as one text", {{"src", "10.0.0.0/8"}}, true},
      {"an empty list of connection types",
       {{"allowed_connection_types", nlohmann::json::array()}},
       false},
      {"an empty time zone", {{"times_location", ""}}, false},
      {"an empty response permission", {{"resp", nlohmann::json::object()}}, true},
      {"a proxy requirement", {{"proxy_required", true}}, true},
      {"no proxy requirement", {{"proxy_required", false}}, false},
  };
  const corvane::testing::ScratchDir files("corvane-scoped");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const jwt::KeyPair user = jwt::GenerateKeyPair(jwt::KeyRole::User);
    // Starts from the case's own claims; the three keys set next overwrite any of the same name.
    nlohmann::json nats = cases[i].own;
    nats["issuer_account"] = account;
    nats["type"] = "user";
    nats["version"] = 2;
    // jti and name are unique per case. The name q<i> is what the edit below uses to find the
    // imported user.
    const nlohmann::json claims = {
        {"jti", "J" + std::to_string(i)},  {"iat", 1700000000},       {"iss", signer.PublicKey()},
        {"name", "q" + std::to_string(i)}, {"sub", user.PublicKey()}, {"nats", nats}};
    const fs::path file = files.Path() / ("q" + std::to_string(i) + ".jwt");
    // Sign returns the compact JWT, which becomes the whole file content.
    std::ofstream(file) << jwt::Sign(signer, claims.dump());
    store_.Nsc({"import", "user", "--file", file.string(), "--skip"});
  }
  // Reloaded once after all imports so every q<i> user is present.
  std::unique_ptr<Store> s = Reload();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Only a tag is added, so any refusal comes from what the imported JWT already holds.
    const Plan plan = commands({edit("q" + std::to_string(i), {"--tag", "t"})});
    EXPECT_EQ(ScopeRefusal(*s, plan, KeyFlag(*s, "dev")).has_value(), cases[i].refused);
    EXPECT_EQ(NscRefuses(plan, *s, "dev"), cases[i].refused);
  }
}

// The refusal names the key -K resolves to by its role (never repeating a
// seed or a key file), what the user would hold, and what to do instead.
TEST_F(ScopedSigner, TheRefusalSaysWhichScopedKeyWhatTheUserHoldsAndWhatToDo) {
  // User own is signed by the account key and holds a publish permission. User scoped is made
  // under -K dev and holds nothing of its own.
  store_.Nsc({"add", "user", "-a", "A", "-n", "own", "--allow-pub", "a"});
  store_.Nsc({"add", "user", "-a", "A", "-n", "scoped", "-K", "dev"});
  std::unique_ptr<Store> s = Reload();
  const std::string sk = SigningKey(*s, "dev");
  // The expected naming of the key: its role, its account and ShortKey of its public key.
  const std::string dev = "the scoped signing key of role dev of account A (" + ShortKey(sk) + ")";
  const std::string refuses =
      ": nsc refuses to sign a user holding permissions or limits of its own with it (\"scoped "
      "users require no permissions or limits set\"), and ";
  // The seed from the scoped key's file. The third case passes it as -K, and every message is
  // checked not to contain it.
  const std::string seed(base::TrimSpace(*ReadFile(s->Keys.at(sk).KeyPath)));
  const struct {
    std::string name;
    Plan plan;
    std::string key;
    std::string message;
  } cases[] = {
      {"a user holding its own", commands({edit("own", {"--tag", "t"})}), "dev",
       "-K dev is " + dev + refuses +
           "user own of account A holds publish permissions, a subscription limit of -1, a data "
           "limit of -1 and a payload limit of -1. Not run: make this edit without -K (start "
           "corvane without it), or first clear the user's own permissions and limits without "
           "-K, then edit it under -K"},
      {"an edit giving a scoped user its own",
       commands({edit("scoped", {"--allow-pub", "b", "--subs", "3"})}), "dev",
       "-K dev is " + dev + refuses +
           "user scoped of account A would hold publish permissions and a subscription limit of "
           "3 after this edit. Not run: make this edit without -K (start corvane without it), or "
           "leave out the user's own permissions and limits: the scope gives them"},
      {"an add with its own, under the seed",
       commands({{"add", "user", "-a", "A", "-n", "n", "--bearer", "--allow-sub", "x"}}), seed,
       "-K is " + dev + refuses +
           "new user n of account A would hold subscribe permissions and bearer authentication. "
           "Not run: add the user without -K (start corvane without it), or without permissions "
           "and limits of its own: the scope gives them"},
  };
  // When -K is the seed, the expected message reads "-K is" without repeating the flag's text,
  // unlike the role cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Asserted before Message() is called, because a missing Error would be dereferenced.
    const std::optional<Error> err = ScopeRefusal(*s, c.plan, KeyFlag(*s, c.key));
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Message(), c.message);
    // Checked for every case, including those whose -K is a role rather than the seed.
    EXPECT_EQ(err->Message().find(seed), std::string::npos);
  }
}

}  // namespace
}  // namespace corvane::nsc
