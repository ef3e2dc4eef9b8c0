#include "nsc/key_list.h"

#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

std::vector<std::string> pubs(const KeyList& list) {
  std::vector<std::string> out;
  for (const KeyInfo& k : list.records) out.push_back(k.Pub);
  return out;
}

TEST(KeyListTest, ReadsEveryFieldAndSkipsTheEmbeddedJWT) {
  const KeyList list = ReadKeyList(R"([
    {"name": "acme", "pub": "OA", "signing": false, "curve": false,
     "key_path": "/k/O/A/OA.nk", "invalid": false, "jwt": "ZXlK...", "expected_kind": "operator"},
    {"name": "acme", "pub": "OB", "parent": "OA", "signing": true, "curve": true,
     "key_path": "", "invalid": true, "expected_kind": "operator",
     "extra": {"name": "not this", "pub": ["nor", "this"]}}
  ])");
  EXPECT_FALSE(list.err) << list.err->Message();
  ASSERT_EQ(list.records.size(), 2u);
  const KeyInfo& a = list.records[0];
  EXPECT_EQ(a.Name, "acme");
  EXPECT_EQ(a.KeyPath, "/k/O/A/OA.nk");
  EXPECT_EQ(a.ExpectedKind, "operator");
  EXPECT_EQ(a.Parent, "");
  EXPECT_TRUE(a.Stored());
  const KeyInfo& b = list.records[1];
  EXPECT_EQ(b.Pub, "OB");
  EXPECT_EQ(b.Parent, "OA");
  EXPECT_TRUE(b.Signing);
  EXPECT_TRUE(b.Curve);
  EXPECT_TRUE(b.Invalid);
  EXPECT_FALSE(b.Stored());
}

TEST(KeyListTest, ReportsProblemsAndKeepsWhatWasRead) {
  struct Case {
    const char* name;
    const char* json;
    std::vector<std::string> pubs;
    std::string err;  // empty: no error; otherwise the start of the message
  } cases[] = {
      {"empty array", "[]", {}, ""},
      {"null values leave fields alone",
       R"([{"pub": "UA", "name": null, "signing": null}])",
       {"UA"},
       ""},
      {"cut off after one record", R"([{"pub": "UA"}, {"pub": "UB")", {"UA"}, "parse error"},
      {"no output at all", "", {}, "parse error"},
      {"trailing garbage", R"([{"pub": "UA"}] x)", {"UA"}, "parse error"},
      {"an object instead of a list",
       R"({"pub": "UA"})",
       {},
       "json: cannot unmarshal object into the key list"},
      {"a text instead of a list",
       R"("keys")",
       {},
       "json: cannot unmarshal string into the key list"},
      {"a record that is not an object",
       R"([{"pub": "UA"}, 7, {"pub": "UB"}])",
       {"UA", "UB"},
       "json: cannot unmarshal number into a key record"},
      {"a field of the wrong type",
       R"([{"pub": "UA", "name": 5}, {"pub": "UB"}])",
       {"UA", "UB"},
       "json: cannot unmarshal number into key field name of type string"},
      {"a flag of the wrong type",
       R"([{"pub": "UA", "signing": "yes"}])",
       {"UA"},
       "json: cannot unmarshal string into key field signing of type bool"},
      {"a field holding an object",
       R"([{"pub": "UA", "key_path": {}}])",
       {"UA"},
       "json: cannot unmarshal object into key field key_path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyList list = ReadKeyList(c.json);
    EXPECT_EQ(pubs(list), c.pubs);
    if (c.err.empty()) {
      EXPECT_FALSE(list.err) << list.err->Message();
    } else {
      ASSERT_TRUE(list.err);
      EXPECT_EQ(list.err->Message().substr(0, c.err.size()), c.err) << list.err->Message();
    }
  }
}

TEST(KeyListTest, SyntaxErrorsDropTheLibraryTag) {
  const KeyList list = ReadKeyList("[{");
  ASSERT_TRUE(list.err);
  EXPECT_EQ(list.err->Message().find("[json.exception"), std::string::npos) << list.err->Message();
}

}  // namespace
}  // namespace corvane::nsc
