// The delete dialogs on a real store whose JWTs share keys: what they offer
// is what the plan removes, and a key another JWT uses stays.
#include <filesystem>

#include "nsc/claims.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;

class DeleteKeysLive : public testing::LiveTest {
 protected:
  bool HasLabel(const std::string& label) const {
    for (const Field& f : m_->editor->fields) {
      if (f.label == label) return true;
    }
    return false;
  }
};

// Operator GONE's user alice has a twin in operator KEEP (carol, same key).
TEST_F(DeleteKeysLive, DeleteOperatorDialogCountsTheKeysThePlanRemoves) {
  temp_.Nsc({"add", "operator", "-n", "GONE"});
  temp_.Nsc({"add", "account", "-n", "A"});
  temp_.Nsc({"add", "user", "-a", "A", "-n", "alice"});
  Start();
  const std::string alice = KeyOf("A", "alice");
  temp_.Nsc({"add", "operator", "-n", "KEEP"});
  temp_.Nsc({"add", "account", "-n", "B"});
  temp_.Nsc({"add", "user", "-a", "B", "-n", "carol", "-k", alice});
  temp_.Nsc({"select", "operator", "GONE"});
  Reload();
  ASSERT_EQ(store().StoredKeyPaths().size(), 3u);  // the operator's, A's and alice's

  m_->deleteOperator(*m_->store->Op);
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_TRUE(
      HasLabel("Also delete the 2 private key(s) of the operator, its accounts and its "
               "users"));
  EXPECT_TRUE(HasLabel("Keys kept"));
  EXPECT_NE(Screen().find("1 private key(s) stay in any case: other operators use them"),
            std::string::npos)
      << Screen();
  // One home for the store and its keystore (-H): nothing else shares it.
  EXPECT_FALSE(HasLabel("Shared keystore"));
  Toggle("keys");
  Set("confirm", "GONE");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  EXPECT_EQ(m_->plan.Cmds.back().Args.size(), 3u);  // "rm" and the 2 keys
}

// bob was added with alice's public key: deleting alice with her keys must
// leave bob his seed.
TEST_F(DeleteKeysLive, DeleteUserWithItsKeysKeepsAKeyAnotherUserUses) {
  temp_.Nsc({"add", "operator", "-n", "OP"});
  temp_.Nsc({"add", "account", "-n", "A"});
  temp_.Nsc({"add", "user", "-a", "A", "-n", "alice"});
  Start();
  const std::string alice = KeyOf("A", "alice");
  temp_.Nsc({"add", "user", "-a", "A", "-n", "bob", "-k", alice});
  Reload();
  Select(nsc::KindUser, "alice", "A");
  m_->deleteEntity(m_->rows[static_cast<size_t>(m_->cursor)]);
  Toggle("keys");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  EXPECT_EQ(Preview(), "delete user -a A -n alice\n");
  EXPECT_EQ(m_->plan.Notes,
            std::vector<std::string>{"the private key " + nsc::ShortKey(alice) +
                                     " of alice (used by user bob of account A) stays in the "
                                     "keystore because another JWT uses it"});
  Confirm();
  const nsc::Result creds = temp_.Nsc({"generate", "creds", "-a", "A", "-n", "bob"});
  EXPECT_NE(creds.Output().find("BEGIN USER NKEY SEED"), std::string::npos) << creds.Output();
}

}  // namespace
}  // namespace corvane::ui
