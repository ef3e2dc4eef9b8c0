// nsc's expirations report as a table, run by the real nsc on a sample store
// with a user that expires in ten days.
#include <gtest/gtest.h>

#include <fstream>

#include "nsc/claims.h"

#include "ui/live_test.h"
#include "ui/styles/palette.h"

namespace corvane::ui {
namespace {

using namespace testing;

// Runs the real nsc on the sample store. Cell 0 of a row is the state, 1 the resource, 2 the date
// and 3 the expiry text.
class ExpirationsTest : public SampleModelTest {
 protected:
  // The resources of the table's rows.
  std::vector<std::string> resources() const {
    std::vector<std::string> out;
    for (const trow& r : m_->tbl->rows) out.push_back(r.cells.at(1));
    return out;
  }
  // Returns the first row with that resource, or null.
  const trow* rowOf(const std::string& resource) const {
    for (const trow& r : m_->tbl->rows) {
      if (r.cells.at(1) == resource) return &r;
    }
    return nullptr;
  }
  // Changes the window with "w".
  void window(const std::string& text) {
    // w opens a form. The input is set directly instead of typed, and enter submits it.
    Press("w");
    ASSERT_EQ(m_->scr, screenForm);
    m_->form->input.SetValue(text);
    Press("enter");
  }
};

// X opens the report with a window of 1M. The user that expires in ten days is "soon" and
// warn-styled, while alice never expires: no state, no date, "Never".
TEST_F(ExpirationsTest, ReportForAMonthNarrowsAndRunsAgain) {
  Press("X");
  ASSERT_EQ(m_->scr, screenTable) << m_->errMsg;
  const Table& t = *m_->tbl;
  EXPECT_EQ(t.title, "Expiration report (within 1M)");
  EXPECT_TRUE(t.desc.starts_with(
      "JWTs and creds files of the operator by expiry (nsc expirations --within 1M); threshold "))
      << t.desc;
  const size_t all = t.rows.size();
  const trow* expiring = rowOf("acme/alpha/expiring");
  ASSERT_NE(expiring, nullptr);
  EXPECT_EQ(expiring->cells[0], "soon");
  EXPECT_EQ(expiring->style, &palette().warnStyle);
  EXPECT_FALSE(expiring->cells[2].empty());
  const trow* alice = rowOf("acme/alpha/alice");
  ASSERT_NE(alice, nullptr);
  EXPECT_EQ(alice->cells[0], "");
  EXPECT_EQ(alice->cells[2], "");
  EXPECT_EQ(alice->cells[3], "Never");

  // s keeps only the soon rows, and a second s brings back all of them.
  Press("s");
  for (const trow& r : m_->tbl->rows) EXPECT_EQ(r.cells[0], "soon") << r.cells[1];
  EXPECT_EQ(m_->tbl->rows.size(), 2u);  // the user and its creds file
  Press("s");
  EXPECT_EQ(m_->scr, screenTable);
  EXPECT_EQ(m_->tbl->rows.size(), all);
}

// Within 2w the ten-day user is still soon, within 1d it is not. X reopens with the last window,
// but after another table (K) it starts over at 1M.
TEST_F(ExpirationsTest, TwoWeeksLeaveTheTenDayUserOutAndXRemembersTheWindow) {
  Press("X");
  window("2w");
  ASSERT_EQ(m_->scr, screenTable);
  EXPECT_EQ(m_->tbl->title, "Expiration report (within 2w)");
  EXPECT_EQ(rowOf("acme/alpha/expiring")->cells[0], "soon");
  window("1d");
  EXPECT_EQ(rowOf("acme/alpha/expiring")->cells[0], "");

  Press("esc");
  Press("X");
  EXPECT_EQ(m_->tbl->title, "Expiration report (within 1d)");
  // Another table shown since: the window starts over.
  Press("esc");
  Press("K");
  Press("esc");
  Press("X");
  EXPECT_EQ(m_->tbl->title, "Expiration report (within 1M)");
}

// Words, empty and blank input keep the form open with the error. esc returns to the table, not to
// the main screen.
TEST_F(ExpirationsTest, WindowFormChecksAndTrimsWhatNscWouldRefuse) {
  Press("X");
  for (const char* bad : {"soon", "", "  "}) {
    SCOPED_TRACE(bad);
    window(bad);
    EXPECT_EQ(m_->scr, screenForm);
    EXPECT_EQ(m_->form->err, "a date or a relative amount like 2w, 3M, 1y");
    Press("esc");
    EXPECT_EQ(m_->scr, screenTable);
  }
  // nsc refuses a date with a blank after it; the form's check trims it.
  EXPECT_FALSE(temp_.Runner().Run({"expirations", "--json", "--within", "2099-01-01 "}).OK());
  window("2099-01-01 ");
  ASSERT_EQ(m_->scr, screenTable) << m_->errMsg;
  EXPECT_EQ(m_->tbl->title, "Expiration report (within 2099-01-01)");
}

// nsc reads a window of 0 as none and reports against 1970; the form refuses
// it. A date the calendar lacks is named as such, not as a bad format.
TEST_F(ExpirationsTest, WindowOfZeroAndImpossibleDatesAreRefusedForWhatTheyAre) {
  // Asks nsc itself what a window of 0d does: it succeeds with a threshold of 1970.
  const nsc::Result zero = temp_.Runner().Run({"expirations", "--json", "--within", "0d"});
  ASSERT_TRUE(zero.OK()) << zero.Output();
  EXPECT_NE(zero.Stdout.find("\"expiration_threshold\": \"1970-01-01T00:00:00Z\""),
            std::string::npos)
      << zero.Stdout;
  Press("X");
  struct Case {
    const char* text;
    const char* err;
  };
  const char* none =
      "a window of 0 is none to nsc (its threshold would be 1970): give a date or an amount like "
      "1d or 2w";
  // " 00w " is trimmed and is still zero, so every unit of 0 is refused the same way. Dates that
  // do not exist are named in the error.
  const Case cases[] = {
      {"0", none},
      {"0d", none},
      {" 00w ", none},
      {"2027-02-30", "no such date: 2027-02-30"},
      {"2027-13-01", "no such date: 2027-13-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    window(c.text);
    EXPECT_EQ(m_->scr, screenForm);
    EXPECT_EQ(m_->form->err, c.err);
    EXPECT_NE(Screen().find(c.err), std::string::npos) << Screen();
    Press("esc");
  }
  window("10d");
  ASSERT_EQ(m_->scr, screenTable) << m_->errMsg;
  EXPECT_EQ(m_->tbl->title, "Expiration report (within 10d)");
}

// A JWT that cannot be read makes nsc fail, so X stays on the main screen. The error starts with
// "nsc expirations: " and gives the file's path.
TEST_F(ExpirationsTest, AnUnreadableJWTIsNamedInTheError) {
  const std::string path = m_->store->Op->Dir + "/accounts/beta/users/bob.jwt";
  std::ofstream(path) << "junk";
  Press("X");
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_TRUE(m_->errMsg.starts_with("nsc expirations: ")) << m_->errMsg;
  EXPECT_NE(m_->errMsg.find("(at " + path + ": "), std::string::npos) << m_->errMsg;
}

// Has no nsc: the report message is built by hand and handed to Update.
TEST(ExpirationsTableTest, StateAndStyleComeFromTheFlags) {
  auto m = New(nullptr, {});
  m->Update(Size(100, 30));
  m->Update(Loaded(SmallStore()));
  auto msg = std::make_shared<ExpirationsMsg>();
  msg->within = "3M";
  msg->rep.Threshold = "2027-03-01T00:00:00Z";
  // With only the first flag set a row is soon and warn-styled; with both it is expired and
  // bad-styled. Without flags the row has no state or style, and a time of 0 leaves the date
  // empty.
  msg->rep.Report = {
      {"acme", "O", "Never", 0, "", false, false},
      {"acme/a", "A", "2 days ago", 1700000000, "", true, true},
      {"acme/a/u", "U", "In 3 Days", 1700000000, "", true, false},
  };
  m->Update(App(msg));
  ASSERT_EQ(m->scr, screenTable);
  const Table& t = *m->tbl;
  EXPECT_EQ(t.within, "3M");
  EXPECT_EQ(t.desc,
            "JWTs and creds files of the operator by expiry (nsc expirations --within 3M); "
            "threshold 2027-03-01T00:00:00Z.");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"", "acme", "", "Never"}));
  EXPECT_EQ(t.rows[0].style, nullptr);
  EXPECT_EQ(t.rows[1].cells[0], "expired");
  EXPECT_EQ(t.rows[1].style, &palette().badStyle);
  EXPECT_EQ(t.rows[1].cells[2], nsc::Date(nsc::Time(std::chrono::seconds(1700000000))));
  EXPECT_EQ(t.rows[2].cells[0], "soon");
  EXPECT_EQ(t.rows[2].style, &palette().warnStyle);

  // Sending the same message with an empty report shows the "nothing expires" line for the window.
  msg->rep.Report.clear();
  m->Update(App(msg));
  EXPECT_NE(Plain(*m).find("   nothing expires within 3M"), std::string::npos) << Plain(*m);
}

}  // namespace
}  // namespace corvane::ui
