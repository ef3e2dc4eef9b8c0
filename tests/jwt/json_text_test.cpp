/*
 * Checks the JSON text helpers. ParseJson and ParseOrderedJson must both reject nesting past
 * kMaxJsonDepth with the same message and report parse errors in one format, and the ordered
 * reader must keep keys in text order. IndentedJson must indent with two spaces up to
 * kMaxIndentDepth and fall back to one compact line when any branch is deeper. The helper nested
 * builds the deep inputs for both bounds.
 */
#include "jwt/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::jwt {
namespace {

// Arrays and objects nested depth levels deep around a number.
std::string nested(size_t depth, bool objects) {
  // For example, nested(2, false) is "[[1]]" and nested(2, true) is "{"k":{"k":1}}".
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += objects ? R"({"k":)" : "[";
  text += "1";
  for (size_t i = 0; i < depth; ++i) text += objects ? "}" : "]";
  return text;
}

// An object around an at-bound array nest is one level too deep, so depth counts arrays and
// objects together. The 100,000 unclosed brackets fail on depth rather than on end of input, so
// the bound is checked while reading. In "[[x" the syntax error at depth 2 comes first and is the
// one reported.
TEST(JsonTextTest, NestingIsBoundedAsNscBoundsIt) {
  const std::string deepTail = "[" + nested(kMaxJsonDepth, false) + "]";
  struct Case {
    const char* name;
    std::string text;
    std::string err;  // empty: accepted
  } cases[] = {
      {"arrays at the bound", nested(kMaxJsonDepth, false), ""},
      {"objects at the bound", nested(kMaxJsonDepth, true), ""},
      {"arrays past the bound", nested(kMaxJsonDepth + 1, false),
       "invalid character '[' exceeded max depth"},
      {"objects past the bound", nested(kMaxJsonDepth + 1, true),
       "invalid character '{' exceeded max depth"},
      {"far past the bound, unclosed", std::string(100'000, '['),
       "invalid character '[' exceeded max depth"},
      {"an object around arrays at the bound", R"({"a":)" + nested(kMaxJsonDepth, false) + "}",
       "invalid character '[' exceeded max depth"},
      {"a syntax error before the depth", "[[x" + std::string(20'000, '['),
       "parse error at line 1, column 3: syntax error while parsing value - invalid literal; "
       "last read: '[[x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is checked against both readers with the same expected message.
    for (bool ordered : {false, true}) {
      SCOPED_TRACE(ordered ? "ordered" : "plain");
      const auto plain = ParseJson(c.text);
      const auto keep = ParseOrderedJson(c.text);
      const bool ok = ordered ? keep.has_value() : plain.has_value();
      EXPECT_EQ(ok, c.err.empty());
      if (!ok) {
        EXPECT_EQ(ordered ? keep.error().Message() : plain.error().Message(), c.err);
      }
    }
  }
  // What was accepted at the bound is whole.
  auto deepest = ParseJson(nested(kMaxJsonDepth, false));
  ASSERT_TRUE(deepest);
  const nlohmann::json* v = &*deepest;
  size_t depth = 0;
  // Walking down first elements counts the levels actually built, and the walk stops at the number
  // 1.
  while (v->is_array()) {
    v = &v->at(0);
    ++depth;
  }
  EXPECT_EQ(depth, kMaxJsonDepth);
  EXPECT_EQ(*v, 1);
  // deepTail is one array deeper than the bound, so it must fail.
  EXPECT_FALSE(ParseJson(deepTail));
}

TEST(JsonTextTest, OrderedObjectsKeepTheTextsOrder) {
  auto j = ParseOrderedJson(R"({"z": 1, "a": {"y": [1, {"c": 2, "b": 3}], "x": null}, "m": "s"})");
  ASSERT_TRUE(j) << j.error().Message();
  EXPECT_EQ(j->dump(), R"({"z":1,"a":{"y":[1,{"c":2,"b":3}],"x":null},"m":"s"})");
  // A repeated key keeps its first place and takes its last value, in both readers.
  auto twice = ParseOrderedJson(R"({"b": 1, "a": 2, "b": 3})");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->dump(), R"({"b":3,"a":2})");
  auto plain = ParseJson(R"({"b": 1, "a": 2, "b": 3})");
  ASSERT_TRUE(plain);
  // The plain reader lists a before b because nlohmann::json keeps object keys sorted.
  EXPECT_EQ(plain->dump(), R"({"a":2,"b":3})");
}

TEST(JsonTextTest, LargeObjectKeepsItsOrder) {
  // Keys written in descending order, so no sorted container could pass.
  constexpr int kKeys = 120'000;
  std::string text = "{";
  for (int i = kKeys; i > 0; --i) {
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + (i > 1 ? "," : "}");
  }
  auto j = ParseOrderedJson(text);
  ASSERT_TRUE(j) << j.error().Message();
  ASSERT_EQ(j->size(), static_cast<size_t>(kKeys));
  int want = kKeys;
  bool inOrder = true;
  for (auto it = j->begin(); it != j->end(); ++it, --want) {
    inOrder = inOrder && it.key() == "k" + std::to_string(want) && *it == want;
  }
  EXPECT_TRUE(inOrder);
  // The dump equals the input byte for byte because the input has no spaces and the ordered dump
  // is compact.
  EXPECT_EQ(j->dump(), text);
}

// Both readers prefix the parser's own text with its line and column, for example column 4 for the
// x in "{} x".
TEST(JsonTextTest, ParseErrorsCarryTheParsersMessage) {
  struct Case {
    const char* text;
    const char* err;
  } cases[] = {
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end "
       "of input; expected '[', '{', or a literal"},
      {"{} x",
       "parse error at line 1, column 4: syntax error while parsing value - invalid "
       "literal; last read: '{} x'; expected end of input"},
      {"{\"a\":",
       "parse error at line 1, column 6: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto plain = ParseJson(c.text);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().Message(), c.err);
    auto ordered = ParseOrderedJson(c.text);
    ASSERT_FALSE(ordered);
    EXPECT_EQ(ordered.error().Message(), c.err);
  }
}

TEST(JsonTextTest, IndentedJsonIndentsClaimsAndKeepsOrder) {
  const auto claims = ParseOrderedJson(R"({"sub":"U1","nats":{"pub":{"allow":["a.>"]},"v":2}})");
  ASSERT_TRUE(claims);
  EXPECT_EQ(IndentedJson(*claims),
            "{\n"
            "  \"sub\": \"U1\",\n"
            "  \"nats\": {\n"
            "    \"pub\": {\n"
            "      \"allow\": [\n"
            "        \"a.>\"\n"
            "      ]\n"
            "    },\n"
            "    \"v\": 2\n"
            "  }\n"
            "}");
  // Invalid UTF-8 in a string is replaced, not thrown on.
  nlohmann::ordered_json bad = "a\xff";
  // The 0xff byte becomes EF BF BD, the UTF-8 replacement character.
  EXPECT_EQ(IndentedJson(bad), "\"a\xef\xbf\xbd\"");
}

// Indenting costs every line its depth: a payload of 10,000 nested arrays,
// 20 kB, once became 200 MB of spaces in the claims view.
TEST(JsonTextTest, IndentedJsonWritesDeepNestingOnOneLine) {
  struct Case {
    const char* name;
    std::string text;
    bool indented;
  } cases[] = {
      {"arrays at the indent bound", nested(kMaxIndentDepth, false), true},
      {"objects at the indent bound", nested(kMaxIndentDepth, true), true},
      {"arrays past the indent bound", nested(kMaxIndentDepth + 1, false), false},
      {"deep in one branch only", R"({"a":1,"b":)" + nested(kMaxIndentDepth, false) + R"(,"c":2})",
       false},
      {"arrays at the parse bound", nested(kMaxJsonDepth, false), false},
      {"objects at the parse bound", nested(kMaxJsonDepth, true), false},
  };
  // Up to kMaxIndentDepth the output equals dump(2). Past it, even in one branch among shallow
  // ones, the whole value is written compact. The inputs hold no whitespace, so compact output
  // can't be longer than them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = ParseOrderedJson(c.text);
    ASSERT_TRUE(value);
    const std::string text = IndentedJson(*value);
    if (c.indented) {
      EXPECT_EQ(text, value->dump(2));
    } else {
      EXPECT_EQ(text, value->dump());
      EXPECT_LE(text.size(), c.text.size());
    }
  }
}

}  // namespace
}  // namespace corvane::jwt
