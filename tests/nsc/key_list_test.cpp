/*
 * Tests ReadKeyList in two forms: over a whole text, giving a KeyList of records and an optional
 * error, and over an OutputStream, handing each record to a callback and returning a
 * StreamedKeyList. The streamed form must match the whole-text form: the same records in the same
 * order, the same error message, and a head of the first kKeptOutput bytes. It must also match at
 * every piece size. A problem in the input still leaves the records read before it, and sometimes
 * those after it.
 */
#include "nsc/key_list.h"

#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

// Reduces a list to its Pub keys in order, so each case compares the records that survived as one
// vector; it is empty when none did.
std::vector<std::string> pubs(const KeyList& list) {
  std::vector<std::string> out;
  for (const KeyInfo& k : list.records) out.push_back(k.Pub);
  return out;
}

// The second record nests an "extra" object with its own name and pub; the checks on b show that
// those inner keys never reach the record.
TEST(KeyListTest, ReadsEveryFieldAndSkipsTheEmbeddedJWT) {
  const KeyList list = ReadKeyList(R"([
    {"name": "acme", "pub": "OA", "signing": false, "curve": false,
     "key_path": "/k/O/A/OA.nk", "invalid": false, "jwt": "ZXlK...", "expected_kind": "operator"},
    {"name": "acme", "pub": "OB", "parent": "OA", "signing": true, "curve": true,
     "key_path": "", "invalid": true, "expected_kind": "operator",
     "extra": {"name": "not this", "pub": ["nor", "this"]}}
  ])");
  // gtest streams the message only when the expectation fails, that is only when err holds a
  // value, so the dereference runs only then.
  EXPECT_FALSE(list.err) << list.err->Message();
  ASSERT_EQ(list.records.size(), 2u);
  const KeyInfo& a = list.records[0];
  EXPECT_EQ(a.Name, "acme");
  EXPECT_EQ(a.KeyPath, "/k/O/A/OA.nk");
  EXPECT_EQ(a.ExpectedKind, "operator");
  EXPECT_EQ(a.Parent, "");
  // Stored() is true for a, which has a key path and is not invalid, and false for b, which has
  // neither; the test does not tell which of the two decides.
  EXPECT_TRUE(a.Stored());
  const KeyInfo& b = list.records[1];
  EXPECT_EQ(b.Pub, "OB");
  EXPECT_EQ(b.Parent, "OA");
  EXPECT_TRUE(b.Signing);
  EXPECT_TRUE(b.Curve);
  EXPECT_TRUE(b.Invalid);
  EXPECT_FALSE(b.Stored());
}

// A bad record is skipped and reading goes on: [{"pub": "UA"}, 7, {"pub": "UB"}] gives UA and UB
// plus an error. Text cut off stops the reading, so the cut-off case keeps only UA.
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
      // Only the first c.err.size() characters are compared, so "parse error" fixes 11 characters
      // and leaves whatever detail follows free.
      EXPECT_EQ(list.err->Message().substr(0, c.err.size()), c.err) << list.err->Message();
    }
  }
}

// An output handed over in pieces of a given size, as a pipe gives it.
class Pieces : public OutputStream {
 public:
  // Holds a view, not a copy: the text must outlive the Pieces object.
  Pieces(std::string_view text, size_t size) : text_(text), size_(size) {}
  std::string_view Next() override {
    // substr clamps at the end, so the last piece may be short; once text_ is used up, each call
    // returns an empty view.
    const std::string_view piece = text_.substr(0, size_);
    text_.remove_prefix(piece.size());
    return piece;
  }
  // True only when every byte was handed out; the streamed test uses it to show the reader drains
  // the stream even after an error.
  bool ended() const { return text_.empty(); }

 private:
  std::string_view text_;
  size_t size_;
};

TEST(KeyListTest, StreamedOutputReadsAsTheWholeText) {
  // Three times kKeptOutput, so this JWT value alone runs past the bytes that head keeps.
  const std::string big(3 * kKeptOutput, 'x');
  const std::string cases[] = {
      R"([{"name": "acme", "pub": "OA", "signing": true, "jwt": "ZXlK"}, {"pub": "UB"}])",
      R"([{"pub": "UA", "name": 5}, 7, {"pub": "UB"}])",
      R"([{"pub": "UA"}, {"pub": "UB")",
      R"([{"pub": "UA"}] x)",
      R"({"pub": "UA"})",
      "",
      "Error: no operator\n",
      R"([{"pub": "UA", "jwt": ")" + big + R"("}])",
      // What follows a passed-over JWT is read as ever, errors where they are.
      R"([{"pub": "UA", "jwt": "ZXlK.e30-_x", "name": "n", "x": 1 x}])",
      "[{\"pub\": \"UA\",\n \"jwt\": \"ZXlK\"\n, \"name\": 7 }, {\"pub\": \"UB\"}]",
      R"([{"jwt": "a\"b", "pub": "UA"}, {"name": "jwt", "jwt": 5, "pub": "UB"}])",
      R"([{"jwt": "ZXlK", "pub": "UA", "jwt": "ZX)",
      "[{\"jwt\": \"ab\ncd\", \"pub\": \"UA\"}]",
      "[{\"jwt\": \"\xc3\xa9\", \"pub\": \"UA\"}, {\"jwt\": \"ZXlK\" , : }]",
      R"([{"jwt" : "ZXlK", "pub": "UA"}, {"jwt":"Z","pub":"UB"} {"pub": "UC"}])",
      // A stray literal right after a JWT: the error quotes the JWT with it.
      R"([{"pub": "UA", "jwt": "ZXlK" x}])",
      R"([{"pub": "UA", "jwt": "ZXlK"x}])",
      "[{\"pub\": \"UA\", \"jwt\": \"ZXlK\"\x03}]",
      R"([{"pub": "UA", "jwt": "ZXlK",]])",
      R"([{"pub": "UA", "jwt": "ZXlK" "x"}])",
      R"([{"pub": "UA", "jwt": "ZXlK"}})",
      R"([{"pub": "UA", "jwt": "ZXlK", x}])",
      R"([{"pub": "UA", "jwt": "ZXlK", n": "UB"}])",
      R"([{"pub": "UA", "jwt": "ZXlK"} x])",
      "[{\"pub\": \"UA\", \"jwt\": \"ZXlK\"\n  tru}]",
      // Every other plain value is passed over too.
      R"([{"pub": "UA", "name": "n" x}])",
      "[{\"name\": \"ab\", \"key_path\": \"/k/p\"\n , \"pub\": 5}, {\"pub\": \"UB\"}]",
      R"([{"name": "a\"b", "pub": "UA", "expected_kind": "user"}])",
  };
  for (const std::string& text : cases) {
    const KeyList whole = ReadKeyList(text);
    // One-byte pieces split every token, seven-byte pieces split at shifting points, and
    // text.size()+1 hands over the whole text in one Next call.
    for (size_t size : {size_t{1}, size_t{7}, text.size() + 1}) {
      SCOPED_TRACE(text.substr(0, 60) + " in pieces of " + std::to_string(size));
      Pieces pieces(text, size);
      std::vector<std::string> read;
      const StreamedKeyList streamed =
          ReadKeyList(pieces, [&read](KeyInfo&& key) { read.push_back(key.Pub); });
      EXPECT_EQ(read, pubs(whole));
      ASSERT_EQ(streamed.err.has_value(), whole.err.has_value());
      if (whole.err) {
        EXPECT_EQ(streamed.err->Message(), whole.err->Message());
      }
      // json is expected true exactly when a { or [ appears anywhere: "Error: no operator\n" and
      // "" both give false.
      EXPECT_EQ(streamed.json, text.find_first_of("{[") != std::string::npos);
      // substr clamps, so a text shorter than kKeptOutput is expected back whole.
      EXPECT_EQ(streamed.head, text.substr(0, kKeptOutput));
      EXPECT_TRUE(pieces.ended()) << "the rest of the output is read too";
    }
  }
}

// A value passed over is copied into its record: the JWT just before the
// kind must not lend the kind its buffer, or 100,000 records would each keep
// one.
TEST(KeyListTest, ARecordHoldsItsOwnTextsOnly) {
  // A 4096-byte JWT sits directly before expected_kind, the value that would otherwise lend its
  // buffer.
  const std::string text =
      R"([{"name": "alice", "pub": "UA", "key_path": "/ks/keys/U/UA/UA.nk", "jwt": ")" +
      std::string(4096, 'Z') + R"(", "expected_kind": "user"}])";
  Pieces pieces(text, text.size() + 1);
  std::vector<KeyInfo> read;
  ReadKeyList(pieces, [&read](KeyInfo&& key) { read.push_back(std::move(key)); });
  ASSERT_EQ(read.size(), 1u);
  const KeyInfo& k = read[0];
  EXPECT_EQ(k.Name, "alice");
  EXPECT_EQ(k.Pub, "UA");
  EXPECT_EQ(k.KeyPath, "/ks/keys/U/UA/UA.nk");
  EXPECT_EQ(k.ExpectedKind, "user");
  for (const std::string* field : {&k.Name, &k.Pub, &k.KeyPath, &k.ExpectedKind}) {
    // A capacity under 64 shows each string was sized for its own few bytes and did not keep a
    // buffer grown for the JWT.
    EXPECT_LT(field->capacity(), 64u) << *field;
  }
}

TEST(KeyListTest, SyntaxErrorsDropTheLibraryTag) {
  const KeyList list = ReadKeyList("[{");
  ASSERT_TRUE(list.err);
  // The message of a syntax error must not contain the "[json.exception" tag.
  EXPECT_EQ(list.err->Message().find("[json.exception"), std::string::npos) << list.err->Message();
}

}  // namespace
}  // namespace corvane::nsc
