// A user's own permissions and limits are read from its JWT as nsc decodes
// it and changed as nsc v2.15.0 changes them (UserPermissionLimits.Run and
// PermissionsParams.Run in cmd/edituser.go and cmd/adduser.go), keeping only
// what decides whether they are empty; checked against the real nsc.
#include "nsc/scoped_signer.h"

#include <charconv>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/strings.h"
#include "jwt/decode.h"
#include "nsc/claims.h"
#include "nsc/plan_targets.h"

namespace corvane::nsc {
namespace {

using nlohmann::json;

// What of a user's own permissions and limits tells whether they are empty.
struct OwnRights {
  bool pub = false;    // a publish allow or deny list, empty or not (only a missing one is none)
  bool sub = false;    // a subscribe allow or deny list, the same
  bool resp = false;   // a response permission
  bool src = false;    // a source network: nsc builds the list anew from them, so a stored
                       // empty list is none (one an edit empties is not)
  bool times = false;  // a list of connection times, empty or not
  bool locale = false;
  bool connTypes = false;  // a connection type: built anew, as source networks are
  int64_t subs = 0;
  int64_t data = 0;
  int64_t payload = 0;
  bool bearer = false;
  bool proxy = false;  // proxy_required, which no flag of nsc's sets or clears

  // What is held, as phrases; empty when nothing is.
  std::vector<std::string> held() const {
    std::vector<std::string> out;
    const auto add = [&](bool on, const char* what) {
      if (on) out.emplace_back(what);
    };
    add(pub, "publish permissions");
    add(sub, "subscribe permissions");
    add(resp, "a response permission");
    add(src, "source networks");
    add(times, "connection times");
    add(locale, "a time zone");
    add(connTypes, "connection types");
    for (const auto& [value, what] :
         {std::pair{subs, "a subscription limit of "}, std::pair{data, "a data limit of "},
          std::pair{payload, "a payload limit of "}}) {
      if (value != 0) out.push_back(what + std::to_string(value));
    }
    add(bearer, "bearer authentication");
    add(proxy, "a proxy requirement");
    return out;
  }
};

const json* field(const json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  return it == obj.end() || it->is_null() ? nullptr : &*it;
}

// A list Go decodes into a slice: one is there, however short, unless the
// key is missing or null.
bool listThere(const json& obj, const char* key) {
  const json* value = field(obj, key);
  return value != nullptr && value->is_array();
}

// Whether the strings hold a value that nsc's Add keeps: any but "", and
// with trimmed any but blanks (tags and source networks are trimmed).
bool keptValue(const std::vector<std::string>& values, bool trimmed) {
  for (const std::string& v : values) {
    if (!(trimmed ? base::TrimSpace(v) : std::string_view(v)).empty()) return true;
  }
  return false;
}

std::vector<std::string> strings(const json* value) {
  std::vector<std::string> out;
  if (value == nullptr) return out;
  if (value->is_string()) {
    // Older JWTs hold source networks as one comma-separated text.
    const std::string text = value->get<std::string>();
    for (size_t at = 0;;) {
      const size_t comma = text.find(',', at);
      out.push_back(text.substr(at, comma == std::string::npos ? comma : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  } else if (value->is_array()) {
    for (const json& v : *value) {
      if (v.is_string()) out.push_back(v.get<std::string>());
    }
  }
  return out;
}

int64_t number(const json& obj, const char* key) {
  const json* value = field(obj, key);
  if (value == nullptr || !value->is_number()) return 0;
  return value->is_number_integer() ? value->get<int64_t>() : (value->get<double>() != 0 ? 1 : 0);
}

bool flag(const json& obj, const char* key) {
  const json* value = field(obj, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// The user's own rights as nsc reads them from its JWT; none when the JWT
// cannot be read.
std::optional<OwnRights> rightsOf(const std::string& token) {
  auto body = jwt::Payload(token);
  if (!body) return std::nullopt;
  const json doc = json::parse(*body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  static const json none = json::object();
  const json* found = field(doc, "nats");
  const json& nats = found != nullptr ? *found : none;
  OwnRights r;
  for (const auto& [key, on] : {std::pair{"pub", &r.pub}, std::pair{"sub", &r.sub}}) {
    const json* perm = field(nats, key);
    *on = perm != nullptr && (listThere(*perm, "allow") || listThere(*perm, "deny"));
  }
  r.resp = field(nats, "resp") != nullptr;
  r.src = keptValue(strings(field(nats, "src")), true);
  r.times = listThere(nats, "times");
  const json* locale = field(nats, "times_location");
  r.locale = locale != nullptr && locale->is_string() && !locale->get<std::string>().empty();
  r.connTypes = keptValue(strings(field(nats, "allowed_connection_types")), false);
  r.subs = number(nats, "subs");
  r.data = number(nats, "data");
  r.payload = number(nats, "payload");
  r.bearer = flag(nats, "bearer_token");
  r.proxy = flag(nats, "proxy_required");
  return r;
}

// The fields of a list flag's value, read as CSV as nsc's flags read it
// ("" is no field at all).
std::vector<std::string> csvFields(const std::string& text) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(std::move(field));
  return fields;
}

std::optional<int64_t> integer(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc() && at == end) return value;
  if (auto bytes = ParseBytes(text)) return *bytes;
  return std::nullopt;
}

// Go's strconv.ParseBool, as a flag "--name=value" is read.
std::optional<bool> boolean(const std::string& text) {
  for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) return true;
  }
  for (const char* no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

// The flags of add user and edit user that take their value only after "=".
bool valueOnlyAfterEquals(std::string_view name) {
  return name == "bearer" || name == "rm-response-perms" || name == "allow-pub-response" ||
         name == "interactive";
}

// The user's own rights once nsc has applied the command's flags to them.
OwnRights applied(OwnRights r, const ArgList& args) {
  bool pub = false, sub = false, times = false, locale = false, src = false, conns = false;
  bool rmResp = false, maxResponses = false;
  int64_t respMax = 0;
  std::string respTTL;
  std::optional<int64_t> subs, data, payload;
  std::optional<bool> bearer;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") break;
    if (!word.starts_with("--")) {
      // -a, -n, -k and -K take the next word unless theirs is attached.
      if (word.size() == 2 && std::string_view("ankK").find(word[1]) != std::string_view::npos) {
        ++i;
      }
      continue;
    }
    const size_t eq = word.find('=');
    const std::string name = word.substr(2, eq == std::string::npos ? eq : eq - 2);
    std::optional<std::string> value;
    if (eq != std::string::npos) {
      value = word.substr(eq + 1);
    } else if (!valueOnlyAfterEquals(name) && i + 1 < args.size()) {
      value = args[++i];
    }
    const std::string text = value.value_or("");
    const auto adds = [&](bool trimmed) { return keptValue(csvFields(text), trimmed); };
    if (name == "allow-pub" || name == "deny-pub") {
      pub = pub || adds(false);
    } else if (name == "allow-sub" || name == "deny-sub") {
      sub = sub || adds(false);
    } else if (name == "allow-pubsub" || name == "deny-pubsub") {
      const bool both = adds(false);
      pub = pub || both;
      sub = sub || both;
    } else if (name == "allow-pub-response" || name == "max-responses") {
      respMax = value ? integer(text).value_or(1) : 1;
      maxResponses = maxResponses || name == "max-responses";
    } else if (name == "response-ttl") {
      respTTL = text;
    } else if (name == "rm-response-perms") {
      rmResp = value ? boolean(text).value_or(true) : true;
    } else if (name == "time") {
      times = true;
    } else if (name == "locale") {
      locale = true;  // nsc stores the zone's name, never an empty one
    } else if (name == "source-network") {
      src = src || adds(true);
    } else if (name == "conn-type") {
      conns = conns || adds(false);
    } else if (name == "subs" || name == "data" || name == "payload") {
      // What cannot be read as a number is no 0 (and nsc refuses it itself).
      const int64_t n = integer(text).value_or(-1);
      (name == "subs" ? subs : name == "data" ? data : payload) = n;
    } else if (name == "bearer") {
      bearer = value ? boolean(text).value_or(true) : true;
    }
  }
  // Removing the response permission skips every other permission flag.
  if (rmResp) {
    r.resp = false;
  } else {
    r.resp = r.resp || maxResponses || respMax != 0 || !respTTL.empty();
    r.pub = r.pub || pub;
    r.sub = r.sub || sub;
  }
  // A removal leaves a list empty, not none: it never makes one none.
  r.times = r.times || times;
  r.locale = r.locale || locale;
  r.src = r.src || src;
  r.connTypes = r.connTypes || conns;
  if (subs) r.subs = *subs;
  if (data) r.data = *data;
  if (payload) r.payload = *payload;
  if (bearer) r.bearer = *bearer;
  return r;
}

// The key -K resolves to for a user of the account as a phrase, when it is
// one of the account's scoped signing keys; empty otherwise. A seed or a key
// file given as -K is not repeated.
std::string scopedKeyNamed(const Account& acct, const KeyFlag& keyFlag) {
  if (!acct.Claims) return "";
  const FlagSigner& signer = keyFlag.SignerFor(acct);
  if (signer.Fallback || signer.Key.empty()) return "";
  const auto it = acct.Claims->SigningKeys.find(signer.Key);
  if (it == acct.Claims->SigningKeys.end() || !it->second) return "";
  const std::string& role = it->second->Role;
  const std::string what = role.empty()
                               ? "the scoped signing key " + ShortKey(signer.Key) + " of account " +
                                     acct.Name + ", which has no role"
                               : "the scoped signing key of role " + role + " of account " +
                                     acct.Name + " (" + ShortKey(signer.Key) + ")";
  return (signer.Role ? "-K " + keyFlag.Text() : std::string("-K")) + " is " + what;
}

// The users of the plan's commands by "account/user", with their own rights
// as the commands before leave them; none where that cannot be told.
using Known = std::map<std::string, std::optional<OwnRights>>;

std::optional<Error> judge(const Store& store, const Command& cmd, const KeyFlag& keyFlag,
                           Known& known, bool runsInTurn) {
  if (cmd.Local) return std::nullopt;
  const ArgList& args = cmd.Args;
  const bool add = IsCommand(args, "add", "user");
  const bool edit = IsCommand(args, "edit", "user");
  const std::string* account = FlagValue(args, "-a");
  const std::string* user = FlagValue(args, "-n");
  if (account == nullptr || user == nullptr) return std::nullopt;
  const std::string id = *account + "/" + *user;
  if (!add && !edit) {
    // A user deleted and made again is not followed.
    if (runsInTurn && IsCommand(args, "delete", "user")) known[id] = {};
    return std::nullopt;
  }
  const Account* acct = store.FindAccount(*account);
  const std::string scoped = acct == nullptr || cmd.WithoutKey || FlagValue(args, "-K") != nullptr
                                 ? std::string()
                                 : scopedKeyNamed(*acct, keyFlag);
  std::optional<OwnRights> before;
  if (add) {
    before = OwnRights{};  // nsc clears what a scoped key's user holds before the flags
  } else if (const auto it = known.find(id); it != known.end()) {
    before = it->second;
  } else if (const User* loaded = acct != nullptr ? acct->FindUser(*user) : nullptr) {
    before = rightsOf(loaded->Token);
  }
  if (scoped.empty()) {
    // Signed by another key, the user is not followed further.
    if (runsInTurn) known[id] = {};
    return std::nullopt;
  }
  // Not knowing what the user holds, what the flags give it is held all the same.
  const std::vector<std::string> held = applied(before.value_or(OwnRights{}), args).held();
  if (held.empty()) {
    // The commands after it run only once nsc wrote it, holding nothing.
    if (runsInTurn) known[id] = OwnRights{};
    return std::nullopt;
  }
  const bool stored = before && !before->held().empty();
  std::string what =
      add ? "new user " + *user + " of account " + *account + " would hold "
          : "user " + *user + " of account " + *account + (stored ? " holds" : " would hold") + " ";
  std::string todo =
      add ? "add the user without -K (start corvane without it), or without permissions and "
            "limits of its own: the scope gives them"
      : stored
          ? "make this edit without -K (start corvane without it), or first clear the user's own "
            "permissions and limits without -K, then edit it under -K"
          : "make this edit without -K (start corvane without it), or leave out the user's own "
            "permissions and limits: the scope gives them";
  return Error(scoped +
               ": nsc refuses to sign a user holding permissions or limits of its own with it "
               "(\"scoped users require no permissions or limits set\"), and " +
               what + SpokenList(held) + (add || stored ? "" : " after this edit") +
               ". Not run: " + todo);
}

}  // namespace

std::optional<std::vector<std::string>> RightsHeld(const std::string& token) {
  const std::optional<OwnRights> rights = rightsOf(token);
  if (!rights) return std::nullopt;
  return rights->held();
}

std::optional<Error> ScopeRefusal(const Store& store, const Plan& plan, const KeyFlag& keyFlag) {
  if (keyFlag.Empty()) return std::nullopt;
  Known known;
  // A restore or undo step runs after a failure, on what is there then:
  // judged on what the commands up to its own left, and leaving it so.
  for (const PlanCommand& c : EveryCommand(plan)) {
    if (auto err = judge(store, *c.Cmd, keyFlag, known, !c.Step)) return err;
  }
  return std::nullopt;
}

}  // namespace corvane::nsc
