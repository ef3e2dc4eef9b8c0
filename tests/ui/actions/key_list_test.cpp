// The key-list picker over an editor row: marks, picks that add and remove,
// keys from elsewhere, the typing form, and what each list offers.
#include "ui/actions/key_list.h"

#include "ui/actions/entity_editors.h"

#include <gtest/gtest.h>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

// Builds a 56-character key from the kind letter and 55 copies of fill, the length the typed-key
// check asks for.
std::string key(char prefix, char fill) {
  return std::string(1, prefix) + std::string(55, fill);
}

const std::string kAlphaKey = key('A', 'P');  // identity key of alpha
const std::string kSpare = key('A', 'S');     // a stored account signing key
const std::string kCurve = key('X', 'C');     // alpha's callout curve key
const std::string kOpKey = key('O', 'I');     // the operator's identity key
const std::string kOpSpare = key('O', 'S');   // an operator signing key
const std::string kForeign = key('A', 'F');   // in no store

// SmallStore with claims for the operator and alpha and a few listed keys.
std::shared_ptr<const nsc::Store> KeyStore() {
  // SmallStore is handed out as const. It is cast to mutable here so claims and keystore entries
  // can be added before a test loads it.
  auto s = std::const_pointer_cast<nsc::Store>(SmallStore());
  s->Op->Claims.emplace();
  s->Op->Claims->Claims.Subject = kOpKey;
  nsc::Account& alpha = s->Op->Accounts[0];
  alpha.Claims.emplace();
  alpha.Claims->Claims.Subject = kAlphaKey;
  jwt::UserScope scope;
  scope.Role = "ops";
  // kSpare becomes a scoped signing key of alpha with role ops, which the picker labels as alpha
  // (ops).
  alpha.Claims->SigningKeys[kSpare] = scope;
  // Adds a keystore entry under its public key, with its owner's name, expected kind, curve flag
  // and a key path.
  auto listed = [&](const std::string& pub, const std::string& name, const std::string& kind,
                    bool curve) {
    nsc::KeyInfo k;
    k.Name = name;
    k.Pub = pub;
    k.ExpectedKind = kind;
    k.Curve = curve;
    k.KeyPath = "/keys/" + pub;
    s->Keys[pub] = k;
  };
  listed(kAlphaKey, "alpha", "account", false);
  listed(kSpare, "alpha", "account", false);
  // kCurve is listed for alpha but marked as a curve key, so it never appears among the
  // signing-key candidates.
  listed(kCurve, "alpha", "account", true);
  listed(kOpKey, "acme", "operator", false);
  listed(kOpSpare, "acme", "operator", false);
  return s;
}

class KeyListTest : public LiveTest {
 protected:
  // Opens an editor with a plain row and a signing-key list row that holds text, then presses
  // enter on the list row to open its picker. prefix chooses account or operator keys.
  void Open(const std::string& text, char prefix = 'A') {
    // With no runner and empty dirs, the Model works only on the store it is given.
    m_ = New(nullptr, nsc::Dirs{});
    m_->Update(Size(120, 30));
    m_->Update(Loaded(KeyStore()));
    Field sk = listField("sk", "Signing keys", nsc::SplitList(text), "");
    sk.pick = [prefix](Model& m, Field& f) { return m.pickSigningKeys(f, prefix); };
    m_->openEditor(newEditor("Edit", {textField("other", "Other", "x", "", ""), sk}, 120, 30), {});
    // Row 1 is the signing-key row. Row 0 is the plain row, and later tests check that it is left
    // untouched.
    m_->editor->cursor = 1;
    Press("enter");
    ASSERT_EQ(m_->scr, screenPicker);
  }

  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    for (const PickItem& i : m_->pk->items) out.push_back(i.label);
    return out;
  }
  std::vector<std::string> Values() {
    std::vector<std::string> out;
    for (const PickItem& i : m_->pk->items) out.push_back(i.value);
    return out;
  }
  std::string Row() { return m_->editor->get("sk").text; }
};

TEST_F(KeyListTest, OffersGenerateAndSpareAccountKeysButNoIdentityOrCurveKeys) {
  Open("");
  // The identity key of alpha and the curve key are left out. Only generate, the stored spare key
  // and the typing entry are offered.
  EXPECT_EQ(Values(), (std::vector<std::string>{"generate", kSpare, kTypeKeyValue}));
  EXPECT_EQ(Labels()[0], "  generate                 a new key pair, created when the plan runs");
  EXPECT_EQ(Labels()[1], "  alpha (ops)              " + kSpare);
  EXPECT_EQ(Labels()[2], "» type an account public key (a key held elsewhere)…");
  EXPECT_EQ(m_->pk->title, "Signing keys");
}

TEST_F(KeyListTest, TheOperatorListOffersOperatorKeysAndTypesThem) {
  Open("", 'O');
  // With prefix O the stored operator signing key is offered, but not the operator's identity key.
  EXPECT_EQ(Values(), (std::vector<std::string>{"generate", kOpSpare, kTypeKeyValue}));
  Choose(kTypeKeyValue);
  ASSERT_EQ(m_->scr, screenForm);
  EXPECT_EQ(m_->form->title, "Operator public key");
  // kSpare starts with A, so the operator form refuses it.
  EXPECT_EQ(m_->form->validate(kSpare), "an operator public key is 56 characters starting with O");
  EXPECT_EQ(m_->form->validate(kOpSpare), std::nullopt);
}

TEST_F(KeyListTest, AKeyFromElsewhereIsShownHeldAndCanBeRemovedAndAddedBack) {
  Open(kForeign);
  // The held foreign key adds a fourth entry, placed third, just before the typing entry.
  ASSERT_EQ(Values().size(), 4u);
  EXPECT_EQ(Labels()[2], "✓ (not in this store)  " + kForeign);
  Choose(kForeign);
  EXPECT_EQ(Row(), "");
  ASSERT_EQ(m_->scr, screenPicker);  // reopened at once, the entry kept unmarked
  EXPECT_EQ(Labels()[2], "  (not in this store)  " + kForeign);
  // The cursor stays on the entry that was just removed, so it can be picked again straight away.
  EXPECT_EQ(m_->pk->Value(), kForeign);
  Choose("generate");
  Choose(kForeign);
  EXPECT_EQ(Row(), "generate, " + kForeign);
  // A marked entry's label starts with ✓, where an unmarked one starts with spaces.
  EXPECT_EQ(Labels()[0].rfind("✓ generate", 0), 0u);
}

TEST_F(KeyListTest, PickingACandidateTwiceLeavesTheRowAsItWas) {
  Open("generate");
  Choose(kSpare);
  EXPECT_EQ(Row(), "generate, " + kSpare);
  // A second pick of a held key removes it, so the row returns to its text before the first pick.
  Choose(kSpare);
  EXPECT_EQ(Row(), "generate");
  Press("esc");
  EXPECT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->get("other").text, "x");
}

TEST_F(KeyListTest, ARowHeldTwiceLosesBothCopiesWithOnePick) {
  Open(kSpare + ", generate, " + kSpare);
  // One pick removes every copy of kSpare in the row, not just the first.
  Choose(kSpare);
  EXPECT_EQ(Row(), "generate");
}

TEST_F(KeyListTest, TypedKeysAreTrimmedAndCheckedByTheirFirstLetter) {
  Open("generate");
  Choose(kTypeKeyValue);
  ASSERT_EQ(m_->scr, screenForm);
  EXPECT_EQ(m_->form->title, "Account public key");
  struct Case {
    std::string name, text;
    bool ok;
  } cases[] = {
      {"wrong letter", kOpSpare, false},
      {"too short", kForeign.substr(1), false},
      {"surrounding spaces", "  " + kForeign + " ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // validate returns a message only for refused text, so has_value is the opposite of ok.
    EXPECT_EQ(m_->form->validate(c.text).has_value(), !c.ok);
  }
  // An operator key in the account form is refused. The form stays open and shows the account
  // message.
  Type(" " + kOpSpare);
  Press("enter");
  ASSERT_EQ(m_->scr, screenForm);
  EXPECT_EQ(m_->form->err, "an account public key is 56 characters starting with A");
  // The padded foreign key is trimmed before it is appended after generate.
  m_->form->input.SetValue("  " + kForeign + "  ");
  Press("enter");
  EXPECT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(Row(), "generate, " + kForeign);
}

TEST_F(KeyListTest, APickFindsItsRowAgainAfterTheEditorRowsMoved) {
  Open("");
  // Rows inserted while the list is open move every row in memory.
  for (int i = 0; i < 40; ++i) m_->editor->fields.insert(m_->editor->fields.begin(), section("s"));
  // The pick still lands on the sk row and leaves other unchanged after every row has moved 40
  // places.
  Choose(kSpare);
  EXPECT_EQ(Row(), kSpare);
  EXPECT_EQ(m_->editor->get("other").text, "x");
}

TEST_F(KeyListTest, APickAfterTheEditorClosedChangesNothing) {
  Open("");
  // Dropping the editor while the picker is open leaves the pick no row to write to.
  m_->editor.reset();
  Choose(kSpare);
  // Unlike a pick into a live editor, this one does not reopen the picker.
  EXPECT_NE(m_->scr, screenPicker);
}

TEST(SigningKeyField, NamesEachKeyAndChecksTheirKind) {
  auto store = KeyStore();
  // kForeign is kept in the row text even though the store has no entry for it.
  Field sk = signingKeyField(store, {"generate", kSpare, kForeign}, "hint", 'A');
  EXPECT_EQ(sk.text, "generate, " + kSpare + ", " + kForeign);
  // The note describes each entry in order: generate as a new pair, a stored key with its scope,
  // and a foreign key as having no private key here.
  EXPECT_EQ(sk.note(), "generate: a new key pair, " + nsc::ShortKey(kSpare) +
                           " (in the keystore), scoped: ops, " + nsc::ShortKey(kForeign) +
                           " (private key not here)");
  EXPECT_EQ(sk.check(sk.text), std::nullopt);
  // The curve key starts with X, so the account check rejects the whole row. The message also
  // names generate as accepted.
  EXPECT_EQ(sk.check("generate, " + kCurve),
            "an account public key is 56 characters starting with A (or generate)");
  Field op = signingKeyField(store, {}, "hint", 'O');
  // With no keys in the row, the note falls back to the hint.
  EXPECT_EQ(op.note(), "hint");
  EXPECT_EQ(op.check(kOpSpare), std::nullopt);
  EXPECT_EQ(op.check(kSpare),
            "an operator public key is 56 characters starting with O (or generate)");
}

TEST(KeyNames, NameStoreKeysShortenOthersAndExplainTheWildcard) {
  auto store = KeyStore();
  EXPECT_EQ(keyNames(*store, ""), "");
  // The store's identity key shows as its owner's name. An unknown key is shortened and flagged,
  // and * is explained.
  EXPECT_EQ(keyNames(*store, "*, " + kForeign + ", " + kAlphaKey),
            "* (any account this service can issue users for), " + nsc::ShortKey(kForeign) +
                " (not in this store), alpha");
}

TEST(KeyKindMessage, UsesTheArticleOfTheLabel) {
  // The article follows the label: a before User, an before Account.
  EXPECT_EQ(keyKindMessage("User public key", 'U'),
            "a user public key is 56 characters starting with U");
  EXPECT_EQ(keyKindMessage("Account public key", 'A'),
            "an account public key is 56 characters starting with A");
}

}  // namespace
}  // namespace corvane::ui
