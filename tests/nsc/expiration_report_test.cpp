/*
 * Tests ReadExpirationReport, which turns nsc's JSON expirations report into a threshold and a
 * list of entries, and FirstUnreadable, which searches an operator directory and a creds directory
 * for the first file that cannot be read. The parser tests feed literal JSON text. The
 * FirstUnreadable tests work on a sample store: BrokenFile corrupts one file at a time, the nsc
 * report is run to show it fails without naming the file, and FirstUnreadable must then name it.
 */
#include "nsc/expiration_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/sample_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

TEST(ExpirationReportTest, ReadsEveryFieldAndIgnoresUnknownKeys) {
  // The top-level "extra" list and the first entry's unknown "new" key must be skipped without
  // error. The third entry holds only a resource, to show how absent fields read.
  auto report = ReadExpirationReport(R"({
    "expiration_threshold": "2027-01-14T10:17:07Z",
    "extra": [1, 2],
    "report": [
      {"resource": "acme", "id": "OA", "when": "Never", "expiry": 0,
       "expiration_date": "", "expires_soon": false, "expired": false, "new": {"x": 1}},
      {"resource": "acme/alpha/exp", "id": "UA", "when": "In 2 Days", "expiry": 1797502627,
       "expiration_date": "2026-12-17T10:17:07Z", "expires_soon": true, "expired": true},
      {"resource": "/creds/acme/alpha/x.creds"}
    ]})");
  ASSERT_TRUE(report) << report.error().Message();
  EXPECT_EQ(report->Threshold, "2027-01-14T10:17:07Z");
  // The bare third entry is kept rather than dropped, so Report[1] and Report[2] index the second
  // and third entries.
  ASSERT_EQ(report->Report.size(), 3u);
  const ExpirationEntry& e = report->Report[1];
  EXPECT_EQ(e.Resource, "acme/alpha/exp");
  EXPECT_EQ(e.ID, "UA");
  EXPECT_EQ(e.When, "In 2 Days");
  EXPECT_EQ(e.Expiry, 1797502627);
  EXPECT_EQ(e.Date, "2026-12-17T10:17:07Z");
  EXPECT_TRUE(e.Soon);
  EXPECT_TRUE(e.Expired);
  // Absent fields read as the empty string, zero and false rather than failing the parse.
  const ExpirationEntry& bare = report->Report[2];
  EXPECT_EQ(bare.When, "");
  EXPECT_EQ(bare.Expiry, 0);
  EXPECT_FALSE(bare.Soon);
}

TEST(ExpirationReportTest, RefusesWhatIsNotTheReport) {
  struct Case {
    const char* name;
    const char* text;
    const char* err;
  };
  // Plain text, empty input, a string where a number belongs and an object where a list belongs
  // must all fail. Each expected error only has to appear somewhere in the message.
  const Case cases[] = {
      {"not JSON", "Error: expected 3 chunks", "syntax error"},
      {"empty", "", "syntax error"},
      {"wrong type", R"({"report": [{"expiry": "soon"}]})", "cannot unmarshal string"},
      {"report not a list", R"({"report": {"resource": "x"}})", "cannot unmarshal object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto report = ReadExpirationReport(c.text);
    ASSERT_FALSE(report);
    EXPECT_NE(report.error().Message().find(c.err), std::string::npos) << report.error().Message();
  }
}

TEST(ExpirationReportTest, EmptyReportIsNotAnError) {
  // A null report gives an empty list, not an error.
  auto report = ReadExpirationReport(R"({"expiration_threshold": "x", "report": null})");
  ASSERT_TRUE(report) << report.error().Message();
  EXPECT_TRUE(report->Report.empty());
}

// A file whose content is replaced by junk until the object goes.
class BrokenFile {
 public:
  // Keeps the whole file in saved_ before writing junk over it, so the destructor can put the
  // original bytes back.
  explicit BrokenFile(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_);
    saved_.assign(std::istreambuf_iterator<char>(in), {});
    std::ofstream(path_) << "junk";
  }
  // Restoring on destruction limits each loop iteration below to one broken file.
  ~BrokenFile() { std::ofstream(path_) << saved_; }

 private:
  std::string path_;
  std::string saved_;
};

// The file nsc's report stopped at, found again in a real store.
class FirstUnreadableTest : public corvane::testing::SampleStoreSuite {
 protected:
  std::string opDir() const { return store().Op->Dir; }
  std::string credsDir() const { return store().CredsDir(); }
};

TEST_F(FirstUnreadableTest, NamesTheBrokenFileThatNscStopsAt) {
  ASSERT_FALSE(credsDir().empty());
  // The untouched store must give nullopt, so any later finding comes from the file broken in that
  // iteration.
  EXPECT_EQ(FirstUnreadable(opDir(), credsDir()), std::nullopt);
  // A user JWT, a creds file and an account JWT.
  const std::string files[] = {opDir() + "/accounts/alpha/users/alice.jwt",
                               credsDir() + "/alpha/alice.creds",
                               opDir() + "/accounts/beta/beta.jwt"};
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(fs::exists(path));
    BrokenFile broken(path);
    // nsc fails on the file without naming it.
    const Result run = temp().Runner().Run({"expirations", "--json", "--within", "1M"});
    EXPECT_FALSE(run.OK());
    // The nsc message does not contain the path, which is the gap FirstUnreadable fills.
    EXPECT_EQ(run.Message().find(path), std::string::npos) << run.Message();
    auto found = FirstUnreadable(opDir(), credsDir());
    ASSERT_TRUE(found);
    // The result begins with the path and ": ", with the reason after it.
    EXPECT_TRUE(found->starts_with(path + ": ")) << *found;
  }
}

TEST_F(FirstUnreadableTest, IgnoresCredsOfNoUserAndStrayDirectories) {
  // A creds file with no matching user, and a directory under accounts that holds no account, are
  // not read by FirstUnreadable or by nsc.
  const std::string stray = credsDir() + "/alpha/nobody.creds";
  std::ofstream(stray) << "junk";
  fs::create_directories(opDir() + "/accounts/notanaccount");
  EXPECT_EQ(FirstUnreadable(opDir(), credsDir()), std::nullopt);
  // nsc agrees: its report runs.
  EXPECT_TRUE(temp().Runner().Run({"expirations", "--json"}).OK());
  // Undoes both changes; the stray directory is empty, so removing it succeeds.
  fs::remove(stray);
  fs::remove(opDir() + "/accounts/notanaccount");
}

}  // namespace
}  // namespace corvane::nsc
