// corvane in tmux: the user editor's rows say what nsc or the server would
// do with a value. A source network without its prefix is refused in its
// row with how to write it, mended there, and saved as the server reads it;
// a Response TTL without "Responses per request" is noted, then refused on
// OK with the editor left open as typed, and mended there.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(UserRowsE2ETest, ATTLWithoutAMaximumAndASourceNetworkAreMendedInTheEditor) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  store.Nsc({"add", "operator", "-n", "acme", "--sys"});
  store.Nsc({"add", "account", "-n", "A"});
  store.Nsc({"add", "user", "-a", "A", "-n", "u"});
  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  StartOn(tmux, store.Dir());
  ASSERT_TRUE(tmux.WaitForText("   ▸ A ")) << tmux.Last();
  for (const char* key : {"j", "Right", "j"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForText(" Selected: user u ")) << tmux.Last();

  tmux.Keys("e");
  ASSERT_TRUE(tmux.WaitForAll({"Edit user u of account A", "Max subscriptions:"})) << tmux.Last();
  // From "Bearer token", seven rows down is "Response TTL".
  for (int i = 0; i < 7; ++i) tmux.Keys("Down");
  ASSERT_TRUE(tmux.WaitForText("how long a reply may be published")) << tmux.Last();
  tmux.Keys("Enter");
  tmux.Keys("5s");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll(
      {"Response TTL:                      5s",
       "a TTL goes only with \"Responses per request\": set a count", "there, or clear the TTL"},
      {"how long a reply may be published"}))
      << tmux.Last();

  // Four rows further down is "Source networks".
  for (int i = 0; i < 4; ++i) tmux.Keys("Down");
  ASSERT_TRUE(tmux.WaitForText("CIDRs the user may connect from")) << tmux.Last();
  tmux.Keys("Enter");
  tmux.Keys("127.0.0.1");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText(
      "source network \"127.0.0.1\": write one address with its prefix length, 127.0.0.1/32"))
      << tmux.Last();
  // The row is still open with what was typed: the prefix is added to it.
  tmux.Keys("/32");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll({"Source networks:                   127.0.0.1/32"},
                              {"source network \"127.0.0.1\""}))
      << tmux.Last();

  // OK refuses the TTL: the editor stays, on its row, with both values.
  tmux.Keys("C-s");
  ASSERT_TRUE(tmux.WaitForAll(
      {"Edit user u of account A", "Response TTL: a TTL goes only with",
       "Response TTL:                      5s", "Source networks:                   127.0.0.1/32"},
      {"Preview"}))
      << tmux.Last();
  // The TTL cleared, the edit saves.
  tmux.Keys("Enter");
  tmux.Keys("C-u");
  tmux.Keys("C-s");
  ASSERT_TRUE(tmux.WaitForAll(
      {"Preview — Edit user u in account A", "edit user -a A -n u --source-network 127.0.0.1/32"},
      {"--response-ttl"}))
      << tmux.Last();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForAll({"Result — Edit user u in account A", "✓ 1 command(s) ran."}))
      << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user u ")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();

  const nsc::Result described = store.Nsc({"describe", "user", "-a", "A", "-n", "u", "--json"});
  const nlohmann::json claims = nlohmann::json::parse(described.Stdout, nullptr, false);
  EXPECT_EQ(claims["nats"]["src"], (nlohmann::json{"127.0.0.1/32"}));
  EXPECT_FALSE(claims["nats"].contains("resp"));
}

}  // namespace
}  // namespace corvane::e2e
