#include "fuzz/entries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/printable.h"
#include "jwt/decode.h"
#include "jwt/json_text.h"
#include "jwt/nkeys.h"
#include "jwt/sign.h"
#include "nsc/claims.h"
#include "nsc/command_line.h"
#include "nsc/dump_json.h"
#include "nsc/env.h"
#include "nsc/expiration_report.h"
#include "nsc/flags.h"
#include "nsc/key_list.h"
#include "nsc/runner.h"
#include "nsc/store.h"
#include "term/input.h"

// Last: curses defines OK, a name runner.h uses.
#include <curses.h>

namespace corvane::fuzz {
namespace {

// A broken promise: libFuzzer and the replay test both see the abort.
void check(bool holds, const char* what) {
  if (holds) return;
  fprintf(stderr, "fuzz check failed: %s\n", what);
  abort();
}

// The texts every entity's claims are shown with, as the tree and details do,
// at a fixed time so that a finding replays the same way.
void showCommon(const jwt::Common& c) {
  const nsc::Time now{std::chrono::seconds(1'800'000'000)};
  nsc::HumanExpiry(&c, now);
  nsc::Expired(&c, now);
  nsc::ExpiresWithin(&c, now, std::chrono::days(30));
  nsc::Date(nsc::ExpiresAt(&c));
  nsc::Date(nsc::StartsAt(&c));
  nsc::TimeFlag(nsc::ExpiresAt(&c));
  nsc::TimeFlag(nsc::StartsAt(&c));
  nsc::ShortKey(c.Issuer);
  nsc::ShortKey(c.Subject);
}

void showUser(const jwt::UserPermissionLimits& u) {
  const nsc::PermLimits pl = nsc::permLimitsFrom(u);
  nsc::Times(pl.Times);
  nsc::Bytes(pl.Payload);
  nsc::Bytes(pl.Data);
  nsc::Limit(pl.Subs);
  nsc::durationText(u.Perms.Resp ? u.Perms.Resp->TTLNanos : 0);
  nsc::permLimitFlags(nsc::PermLimits{}, pl);
}

void showAccount(const jwt::AccountClaims& a) {
  showCommon(a.Claims);
  nsc::Revocations(a.Revocations);
  nsc::MappingList(a.Mappings);
  nsc::SigningKeyList(a.SigningKeys);
  for (const auto& [key, scope] : a.SigningKeys) {
    if (const auto s = nsc::Scoped(a.SigningKeys, key)) showUser(s->Template);
  }
  nsc::TierNumbers(&a);
  nsc::JSEnabled(a);
  nsc::permsFrom(a.DefaultPermissions);
  nsc::Bytes(a.Limits.Payload);
  nsc::Bytes(a.Limits.Data);
}

// nsc's keep-what-you-can decoding of a store file, then its texts.
void decodeToken(const std::string& token) {
  if (auto op = nsc::DecodeOperator(token); op.claims) showCommon(op.claims->Claims);
  if (auto ac = nsc::DecodeAccount(token); ac.claims) showAccount(*ac.claims);
  if (auto us = nsc::DecodeUser(token); us.claims) {
    showCommon(us.claims->Claims);
    showUser(us.claims->User);
  }
}

const jwt::KeyPair& signer() {
  static const jwt::KeyPair key = jwt::KeyPairFromSeed(jwt::KeyRole::Operator, {7, 7, 7});
  return key;
}

// A first byte 's' makes the rest a payload signed by a fixed operator key,
// so that the checks behind the signature see generated claims too; any
// other input is a store file as it stands.
void runJwt(std::string_view data) {
  if (!data.empty() && data[0] == 's') {
    decodeToken(jwt::Sign(signer(), std::string(data.substr(1))));
    return;
  }
  decodeToken(std::string(data));
}

// The claims as typed structs, and as the details pane shows a payload: its
// JSON in written order, indented. The dump writes a payload it can read
// without the parser exactly as the parser's document is written.
void runClaims(std::string_view data) {
  const auto doc = jwt::ParseOrderedJson(data);
  if (doc) base::PrintableLines(jwt::IndentedJson(*doc));
  if (std::string quick; nsc::AppendIndentedJsonQuickly(quick, data, 1)) {
    check(doc.has_value(), "the dump writes claims the parser refuses");
    std::string parsed;
    for (const char c :
         doc->dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) {
      parsed += c;
      if (c == '\n') parsed += "  ";
    }
    check(quick == parsed, "the dump writes claims otherwise than the parser's document");
  }
  if (auto op = jwt::ParseOperator(data)) showCommon(op->Claims);
  if (auto ac = jwt::ParseAccount(data)) showAccount(*ac);
  if (auto us = jwt::ParseUser(data)) {
    showCommon(us->Claims);
    showUser(us->User);
  }
}

void runEnv(std::string_view data) {
  const nsc::Env env = nsc::ParseEnv(std::string(data));
  nsc::expandHome(env.StoreDir);
}

bool sameKey(const nsc::KeyInfo& a, const nsc::KeyInfo& b) {
  return a.Name == b.Name && a.Pub == b.Pub && a.Parent == b.Parent && a.Signing == b.Signing &&
         a.Curve == b.Curve && a.KeyPath == b.KeyPath && a.Invalid == b.Invalid &&
         a.ExpectedKind == b.ExpectedKind;
}

// nsc's output in chunks of the sizes given, over and over.
class ChunkedOutput : public nsc::OutputStream {
 public:
  ChunkedOutput(std::string_view text, std::string_view sizes) : text_(text), sizes_(sizes) {}
  std::string_view Next() override {
    const size_t size =
        sizes_.empty() ? text_.size() : static_cast<uint8_t>(sizes_[turn_++ % sizes_.size()]) + 1;
    const std::string_view chunk = text_.substr(0, size);
    text_.remove_prefix(chunk.size());
    return chunk;
  }

 private:
  std::string_view text_;
  std::string_view sizes_;
  size_t turn_ = 0;
};

// The listing read whole and read as a stream must agree. The first byte
// says how many of the next bytes are chunk sizes; the rest is the listing.
void runKeyList(std::string_view data) {
  const size_t count =
      data.empty() ? 0 : std::min<size_t>(static_cast<uint8_t>(data[0]) % 8, data.size() - 1);
  const std::string_view sizes = data.substr(data.empty() ? 0 : 1, count);
  const std::string_view text = data.substr(data.empty() ? 0 : 1 + count);

  const nsc::KeyList whole = nsc::ReadKeyList(text);
  for (const nsc::KeyInfo& k : whole.records) nsc::ShortKey(k.Pub);

  ChunkedOutput out(text, sizes);
  std::vector<nsc::KeyInfo> records;
  const nsc::StreamedKeyList streamed =
      nsc::ReadKeyList(out, [&records](nsc::KeyInfo&& k) { records.push_back(std::move(k)); });
  check(records.size() == whole.records.size(), "the stream gives another number of records");
  for (size_t i = 0; i < records.size() && i < whole.records.size(); ++i) {
    check(sameKey(records[i], whole.records[i]), "the stream gives another record");
  }
  check(streamed.err.has_value() == whole.err.has_value(),
        "the stream fails where the text does not");
  if (streamed.err && whole.err) {
    check(streamed.err->Message() == whole.err->Message(), "the stream fails with another message");
  }
  check(streamed.head == text.substr(0, nsc::kKeptOutput), "the stream keeps another head");
  check(streamed.json == (text.find_first_of("{[") != std::string_view::npos),
        "the stream sees JSON where the text has none, or none where it has");
}

void runExpirations(std::string_view data) {
  nsc::ReadExpirationReport(data);
}

// Bytes name what ncurses hands out: most are characters; 0xF8-0xFF are
// pauses and key codes, so the timeouts and sequences meet anything.
void runInput(std::string_view data) {
  term::InputDecoder decoder;
  int64_t now = 0;
  std::vector<term::Msg> out;
  const auto take = [&](std::vector<term::Msg> msgs) {
    for (term::Msg& m : msgs) {
      if (const auto* k = std::get_if<term::KeyMsg>(&m)) check(!k->key.empty(), "an empty key");
      out.push_back(std::move(m));
    }
  };
  const auto next = [&](size_t& i) -> uint8_t {
    return i + 1 < data.size() ? static_cast<uint8_t>(data[++i]) : 0;
  };
  static const char* const kNames[] = {"kUP5", "kDN3",  "kLFT6", "kRIT7", "kHOM5", "kEND3",
                                       "kDC5", "kIC3",  "kNXT5", "kPRV2", "kUP",   "k",
                                       "",     "kUP99", "kDN0",  "kxIN"};
  for (size_t i = 0; i < data.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(data[i]);
    term::InputUnit unit;
    switch (b) {
      case 0xF8:
        now += term::kEscTimeoutMs;
        take(decoder.Flush(now));
        continue;
      case 0xF9:
        now += term::kPasteTimeoutMs;
        take(decoder.Flush(now));
        continue;
      case 0xFA:
        unit = term::InputUnit::Key(KEY_MOUSE);
        break;
      case 0xFB:
        unit = term::InputUnit::Key(KEY_RESIZE);
        break;
      case 0xFC:
        unit = term::InputUnit::Key(KEY_MIN + next(i));
        break;
      case 0xFD: {
        const uint8_t n = next(i);
        unit = term::InputUnit::Key(KEY_MAX + 1 + n, kNames[n % std::size(kNames)]);
        break;
      }
      case 0xFE: {
        char32_t c = next(i);
        c = (c << 8) | next(i);
        c = (c << 8) | next(i);
        unit = term::InputUnit::Char(c);
        break;
      }
      default:
        unit = term::InputUnit::Char(b);
    }
    now += 1;
    check(decoder.WaitMs(now) >= -1, "a negative wait");
    take(decoder.Feed(unit, now));
  }
  // Input never stays swallowed: past both timeouts everything is delivered.
  now += term::kPasteTimeoutMs;
  take(decoder.Flush(now));
  check(decoder.WaitMs(now) == -1, "input still pending after the timeouts");
}

// Arguments are the input's NUL-separated words.
void runCommandLine(std::string_view data) {
  std::vector<std::string> args;
  std::string_view rest = data;
  while (!rest.empty()) {
    const size_t nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  nsc::CommandLine cmd;
  std::ostringstream err;
  const std::optional<int> status = nsc::ParseCommandLine(args, cmd, err);
  check(status ? *status == 0 || *status == 2 : err.str().empty(), "an unknown exit status");
}

// The first NUL splits standard output from standard error.
void runStripANSI(std::string_view data) {
  const std::string text(data);
  check(nsc::StripANSI(text).size() <= text.size(), "stripping made the text longer");
  nsc::Result r;
  const size_t nul = data.find('\0');
  r.Stdout = std::string(data.substr(0, nul));
  if (nul != std::string_view::npos) r.Stderr = std::string(data.substr(nul + 1));
  r.Message();
  r.Err = Error("exit status 1");
  r.Message();
}

// Every typed claim value goes through each parser; what one reads back from
// its own text must read the same again.
void runValues(std::string_view data) {
  const std::string text(data);
  nsc::ValidExpiry(text);
  nsc::ValidTTL(text);
  nsc::SplitList(text);
  if (const auto size = nsc::ParseBytes(text)) nsc::Bytes(*size);
  if (const auto limit = nsc::ParseLimit(text); limit && *limit >= -1) {
    const auto again = nsc::ParseLimit(nsc::Limit(*limit));
    check(again && *again == *limit, "a limit reads differently from its text");
  }
  if (const auto ranges = nsc::ParseTimes(text)) {
    const auto again = nsc::ParseTimes(nsc::Times(*ranges));
    check(again && again->size() == ranges->size(), "time ranges read differently from their text");
    for (size_t i = 0; again && i < again->size(); ++i) {
      check((*again)[i].Start == (*ranges)[i].Start && (*again)[i].End == (*ranges)[i].End,
            "a time range reads differently from its text");
    }
  }
}

// A public key typed or pasted into a form: whatever decodes must encode back
// to the same text.
void runPublicKey(std::string_view data) {
  const auto raw = jwt::DecodePublicKey(data);
  for (jwt::KeyRole role : {jwt::KeyRole::Operator, jwt::KeyRole::Account, jwt::KeyRole::User,
                            jwt::KeyRole::Server, jwt::KeyRole::Cluster, jwt::KeyRole::Curve}) {
    const bool valid = jwt::IsPublicKey(data, role);
    check(!valid || raw, "a valid key of a role does not decode");
    if (valid) {
      check(jwt::EncodePublicKey(role, *raw) == data, "a key encodes to another text");
    }
  }
}

constexpr Target kTargets[] = {
    {"jwt", runJwt},
    {"claims", runClaims},
    {"env", runEnv},
    {"key_list", runKeyList},
    {"expirations", runExpirations},
    {"input", runInput},
    {"command_line", runCommandLine},
    {"strip_ansi", runStripANSI},
    {"values", runValues},
    {"public_key", runPublicKey},
};

}  // namespace

std::span<const Target> Targets() {
  return kTargets;
}

const Target* FindTarget(std::string_view name) {
  for (const Target& t : kTargets) {
    if (name == t.name) return &t;
  }
  return nullptr;
}

}  // namespace corvane::fuzz
