// The subject checks of the editors, held against what the real nsc refuses
// when it writes an export, a mapping, a permission or an import.
#include "nsc/subjects.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

using Reason = std::optional<std::string>;

// Each case pairs a subject with the exact refusal text CheckSubject should give, or nullopt when
// it passes. "*" and ">" pass as whole tokens, "a.b*" passes because its star sits inside a token,
// and ">" is refused anywhere but as the last token, as in ">.a" and "a.>.b".
TEST(SubjectsTest, CheckSubjectRefusesWhatNscOrTheServerRefuses) {
  struct Case {
    std::string subject;
    Reason want;
  } cases[] = {
      {"orders.>", std::nullopt},
      {"orders.*.new", std::nullopt},
      {"*", std::nullopt},
      {">", std::nullopt},
      {"a.b*", std::nullopt},  // a literal token, not a wildcard
      {"$SYS.REQ.>", std::nullopt},
      {"", "a subject is required"},
      {"foo bar", "subject \"foo bar\" cannot have spaces"},
      {"a\tb", "subject \"a\\tb\" cannot have spaces"},
      {"orders..x", "subject \"orders..x\" cannot contain \"..\""},
      {".a", "subject \".a\" cannot start or end with \".\""},
      {"a.", "subject \"a.\" cannot start or end with \".\""},
      {".", "subject \".\" cannot start or end with \".\""},
      {">.a", "subject \">.a\" can have \">\" only as its last token"},
      {"a.>.b", "subject \"a.>.b\" can have \">\" only as its last token"},
  };
  for (const Case& c : cases) {
    // Names the subject in any failure, since a failing table row otherwise shows only the
    // compared values.
    SCOPED_TRACE(c.subject);
    EXPECT_EQ(CheckSubject(c.subject), c.want);
  }
}

// CheckLiteralSubject also refuses "*" and ">" as whole tokens, while "a.b*" still passes. The
// "a..b" case gets the same ".." text as CheckSubject.
TEST(SubjectsTest, LiteralSubjectsHaveNoWildcards) {
  EXPECT_EQ(CheckLiteralSubject("latency.results"), std::nullopt);
  EXPECT_EQ(CheckLiteralSubject("a.b*"), std::nullopt);
  EXPECT_EQ(CheckLiteralSubject("lat.*"), "subject \"lat.*\" cannot hold wildcards");
  EXPECT_EQ(CheckLiteralSubject(">"), "subject \">\" cannot hold wildcards");
  EXPECT_EQ(CheckLiteralSubject("a..b"), "subject \"a..b\" cannot contain \"..\"");
}

// With queue true an entry may be a subject, one space and a queue name. A third part is refused
// as a whole, and the queue name is checked like a subject, its refusal prefixed with "queue".
// With queue false a space gets the plain space refusal.
TEST(SubjectsTest, OnlySubscribePermissionsTakeAQueue) {
  struct Case {
    std::string entry;
    bool queue;
    Reason want;
  } cases[] = {
      {"orders.>", false, std::nullopt},
      {"orders.> workers", true, std::nullopt},
      {"foo bar", false, "subject \"foo bar\" cannot have spaces"},
      {"a b c", true, "\"a b c\": a subject, or a subject, one space and a queue name"},
      {"a..b q", true, "subject \"a..b\" cannot contain \"..\""},
      {"a .q", true, "queue \".q\": subject \".q\" cannot start or end with \".\""},
      {">.a", true, "subject \">.a\" can have \">\" only as its last token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(CheckPermission(c.entry, c.queue), c.want);
  }
}

// The local subject must use each "*" of the remote subject exactly once, as "*" or as $1, $2 and
// so on. "pub.*.x" has one star, so "loc.$2" points past it, "loc" uses none and "loc.$1.$1" uses
// it twice. Both subjects must end in ">" or neither, and the ordinary checks apply to the local
// subject too.
TEST(SubjectsTest, LocalSubjectTakesUpTheRemoteWildcards) {
  struct Case {
    std::string local, remote;
    Reason want;
  } cases[] = {
      {"loc.$1", "pub.*.x", std::nullopt},
      {"loc.*", "pub.*.x", std::nullopt},
      {"loc.>", "big.>", std::nullopt},
      {"loc", "pub.x", std::nullopt},
      {"loc.$2", "pub.*.x", "local subject \"loc.$2\" refers to $2, but \"pub.*.x\" has 1 \"*\""},
      {"loc", "pub.*.x",
       "local subject \"loc\" must take up each \"*\" of \"pub.*.x\" once, as \"*\" or as $1, "
       "$2 …"},
      {"loc.$1.$1", "pub.*.x",
       "local subject \"loc.$1.$1\" must take up each \"*\" of \"pub.*.x\" once, as \"*\" or as "
       "$1, $2 …"},
      {"loc.>", "pub.*.x",
       "local subject \"loc.>\" and remote subject \"pub.*.x\" must both end in \">\", or "
       "neither"},
      {"loc", "big.>",
       "local subject \"loc\" and remote subject \"big.>\" must both end in \">\", or neither"},
      {"lo..c", "pub", "subject \"lo..c\" cannot contain \"..\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local + " for " + c.remote);
    EXPECT_EQ(CheckLocalSubject(c.local, c.remote), c.want);
  }
}

// What the check lets through nsc writes; what it refuses nsc refuses too,
// except a ">" before the end, which nsc writes and the server refuses.
TEST(SubjectsTest, AgreesWithNsc) {
  // A real store with operator op, account A and user u, which the export, mapping and permission
  // commands below write into.
  testing::TempStore temp;
  temp.Nsc({"add", "operator", "-n", "op"});
  temp.Nsc({"add", "account", "-n", "A"});
  temp.Nsc({"add", "user", "-a", "A", "-n", "u"});
  struct Case {
    std::string subject;
    bool nscRefuses;
  } cases[] = {
      {"ok.one", false},   {"ok.*.two", false}, {"ok.three.>", false}, {"foo bar", true},
      {"orders..x", true}, {".lead", true},     {"trail.", true},      {">.a", false},
  };
  // Numbers the cases so that each export gets its own name, e1, e2 and so on.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    const bool refused = CheckSubject(c.subject).has_value();
    // The check refuses what nsc refuses, plus a subject starting with ">", which nsc writes but
    // the server refuses. Of these cases only ">.a" falls in that second group.
    EXPECT_EQ(refused, c.nscRefuses || c.subject.starts_with(">"));
    const std::string name = "e" + std::to_string(++n);
    const Result exported =
        temp.Runner().Run({"add", "export", "-a", "A", "--subject", c.subject, "--name", name});
    // Streams nsc's output into the failure message, so a mismatch shows what nsc said.
    EXPECT_EQ(!exported.OK(), c.nscRefuses) << exported.Output();
    const Result mapped =
        temp.Runner().Run({"add", "mapping", "-a", "A", "--from", "m" + name, "--to", c.subject});
    EXPECT_EQ(!mapped.OK(), c.nscRefuses) << mapped.Output();
    // In a permission nsc refuses only a space (a second one in a subscribe
    // permission, where the first starts the queue name); the server's check
    // of the user JWT refuses the rest, so the editors refuse them all.
    const Result pub =
        temp.Runner().Run({"edit", "user", "-a", "A", "-n", "u", "--allow-pub", c.subject});
    // nsc refuses an allow-pub entry only for a space, so "foo bar" is the one case expected to
    // fail here.
    EXPECT_EQ(!pub.OK(), c.subject.find(' ') != std::string::npos) << pub.Output();
    // Without a queue, CheckPermission must refuse exactly what CheckSubject refuses for each
    // case.
    EXPECT_EQ(CheckPermission(c.subject, false).has_value(), refused);
  }
  // A subscribe entry with three space-separated parts is one nsc refuses itself, and the check
  // must refuse it too.
  const Result queue =
      temp.Runner().Run({"edit", "user", "-a", "A", "-n", "u", "--allow-sub", "a b c"});
  EXPECT_FALSE(queue.OK());
  EXPECT_TRUE(CheckPermission("a b c", true).has_value());
}

}  // namespace
}  // namespace corvane::nsc
