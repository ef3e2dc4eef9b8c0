/*
 * Parses the JSON that `nsc expirations --json` prints into an ExpirationReport, and walks an
 * operator's store to find the first JWT or creds file that fails to read or decode.
 * ReadExpirationReport reads every field through one shared jwt::ParseState and checks for an
 * error only once, after the loop. FirstUnreadable visits the operator JWT first, then each
 * account directory in sorted order, then that account's user JWTs in sorted order, each followed
 * by its creds file. It stops at the first failure. readName does the read, token extraction and
 * decode for every file.
 */
#include "nsc/expiration_report.h"

#include <algorithm>

#include "base/strings.h"
#include "jwt/claims_json.h"
#include "jwt/decode.h"
#include "jwt/json_fields.h"
#include "nsc/fileio.h"
#include "nsc/filepath.h"

namespace corvane::nsc {
namespace {

constexpr std::string_view kJWT = ".jwt";

// The names of the JWT files in dir, sorted.
std::vector<std::string> sortedJWTs(const std::string& dir) {
  std::vector<std::string> names;
  auto entries = ListDir(dir);
  // A missing or unreadable users directory yields no names, so an account without users is not a
  // failure.
  if (!entries) return names;
  for (const DirEntry& e : *entries) {
    // Entries marked as directories are dropped even when named *.jwt; links and special files
    // pass, and ReadFile refuses the special ones later.
    if (!e.dir && e.name.ends_with(kJWT)) names.push_back(e.name);
  }
  // Sorted because ListDir gives entries in the system's order, which is not fixed.
  std::sort(names.begin(), names.end());
  return names;
}

// The token of a creds file: the first block between two dashed lines, or the
// whole text when there is none (as nsc reads a decorated JWT).
std::string credsToken(const std::string& content) {
  size_t pos = 0;
  // Each pass takes one line and moves pos just past its newline.
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    const std::string_view line = base::TrimSpace(std::string_view(content).substr(pos, end - pos));
    pos = end + 1;
    // After trimming, a dashed line starts and ends with three dashes. A dashed line with nothing
    // after it is skipped, so the loop ends and the whole text is returned.
    if (!line.starts_with("---") || !line.ends_with("---") || pos >= content.size()) continue;
    end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    // Only the one trimmed line after the first dashed line is the token: "---A---\n abc
    // \n---B---" gives "abc".
    return std::string(base::TrimSpace(std::string_view(content).substr(pos, end - pos)));
  }
  // Returned as is, without the trimming that readName gives non-creds files.
  return content;
}

// Reads and decodes one file; the claims' name, or the reason it failed.
template <typename DecodeFn>
Expected<std::string> readName(const std::string& path, DecodeFn decode, bool creds = false) {
  auto content = ReadFile(path);
  // A read error's message already names the path ("open <path>: ..."), so only decode errors get
  // the path prefixed below.
  if (!content) return std::unexpected(Error(content.error().message));
  const std::string token = creds ? credsToken(*content) : std::string(base::TrimSpace(*content));
  auto claims = decode(token);
  if (!claims) return std::unexpected(Error(path + ": " + claims.error().Message()));
  // Only the name claim is kept; FirstUnreadable uses the account and user names to build the
  // creds path.
  return claims->Claims.Name;
}

}  // namespace

Expected<ExpirationReport> ReadExpirationReport(std::string_view text) {
  auto doc = jwt::ParseJson(text);
  if (!doc) return std::unexpected(doc.error());
  // All Fields objects share this state, so reading goes on past a bad value, and state.err is
  // checked once after every field.
  jwt::ParseState state;
  jwt::Fields top(state, &*doc, "");
  ExpirationReport report;
  top.str("expiration_threshold", report.Threshold);
  for (const nlohmann::json* item : top.array("report")) {
    jwt::Fields f(state, item, "report");
    ExpirationEntry e;
    f.str("resource", e.Resource);
    f.str("id", e.ID);
    f.str("when", e.When);
    f.i64("expiry", e.Expiry);
    f.str("expiration_date", e.Date);
    f.boolean("expires_soon", e.Soon);
    f.boolean("expired", e.Expired);
    report.Report.push_back(std::move(e));
  }
  // A wrong-typed key anywhere fails the whole report, even though the entries were already built.
  if (state.err) return std::unexpected(*state.err);
  return report;
}

std::optional<std::string> FirstUnreadable(const std::string& operatorDir,
                                           const std::string& credsDir) {
  auto failed = [](const Error& err) { return std::optional<std::string>(err.Message()); };
  // The operator's name is the last path element: "/store/op" gives "op" and the path
  // "/store/op/op.jwt". With no slash, npos + 1 wraps to 0 and the whole string is the name.
  const std::string opName = operatorDir.substr(operatorDir.find_last_of('/') + 1);
  const std::string opPath = filepath::Join(operatorDir, opName + std::string(kJWT));
  // The operator is checked before any account, so its failure ends the walk first.
  if (auto op = readName(opPath, jwt::DecodeOperator); !op) return failed(op.error());

  const std::string accountsDir = filepath::Join(operatorDir, "accounts");
  // SubdirNames is sorted and yields nothing when accounts cannot be listed, so such a store
  // reports no failure here.
  for (const std::string& dirName : SubdirNames(accountsDir)) {
    const std::string dir = filepath::Join(accountsDir, dirName);
    const std::string path = filepath::Join(dir, dirName + std::string(kJWT));
    if (!Exists(path)) continue;  // a stray directory, which nsc skips too
    auto account = readName(path, jwt::DecodeAccount);
    if (!account) return failed(account.error());
    const std::string usersDir = filepath::Join(dir, "users");
    for (const std::string& file : sortedJWTs(usersDir)) {
      auto user = readName(filepath::Join(usersDir, file), jwt::DecodeUser);
      if (!user) return failed(user.error());
      // Without a creds directory only the JWTs are checked; this skips just the creds step for
      // this user.
      if (credsDir.empty()) continue;
      const std::string creds =
          filepath::Join(filepath::Join(credsDir, *account), *user + ".creds");
      if (!Exists(creds)) continue;
      // A creds file's token is decoded as a user JWT, like the user's own file.
      if (auto c = readName(creds, jwt::DecodeUser, true); !c) return failed(c.error());
    }
  }
  // Every visited file read and decoded.
  return std::nullopt;
}

}  // namespace corvane::nsc
