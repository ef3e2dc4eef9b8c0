/*
 * Implements InputDecoder, a state machine fed one ncurses unit at a time. In ground, plain keys
 * are decoded; ESC moves to kEsc, which leads to CSI, SS3 or an alt-modified key. CSI bytes
 * collect in seq_ until a final byte selects a key, a mouse report or the start of a bracketed
 * paste, and KEY_MOUSE leads to an SGR or X10 report. escAt_ records when the pending state began
 * (during a paste, the last input); Flush and WaitMs compare it with the timeouts, so a lone ESC
 * or unfinished input is delivered once time runs out.
 */
#include "term/input.h"

#include <string_view>

#include <curses.h>

#include "term/utf8.h"

namespace corvane::term {

namespace {

// Matched at the end of paste_ and cut off before the paste is delivered.
constexpr std::string_view kPasteEnd = "\x1b[201~";
// A longer parameter run is no longer collected; the sequence is abandoned and its bytes become
// keys.
constexpr size_t kMaxSequence = 64;

KeyMsg named(std::string key) {
  return KeyMsg{std::move(key), {}, false, false};
}

}  // namespace

std::vector<Msg> InputDecoder::Feed(const InputUnit& unit, int64_t atMs) {
  // Expired state resolves first: ESC at 0 then 'b' at 100 gives "esc" and then "b", not "alt+b".
  std::vector<Msg> out = Flush(atMs);
  const State before = state_;
  if (state_ == State::kPaste) escAt_ = atMs;  // a paste times out from its last input
  std::vector<Msg> more = decodeUnit(unit);
  // A sequence times out from its start; a second ESC starts a new one.
  const bool escAgain = before == State::kEsc && unit.keyCode == 0 && unit.ch == 27;
  // Set only on leaving ground (or on a repeated ESC), so the bytes of a sequence do not push its
  // deadline back.
  if ((before == State::kGround || escAgain) && state_ != State::kGround) escAt_ = atMs;
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return out;
}

std::vector<Msg> InputDecoder::Flush(int64_t nowMs) {
  if (state_ == State::kGround) return {};
  const int64_t limit = state_ == State::kPaste ? kPasteTimeoutMs : kEscTimeoutMs;
  // Example: ESC at 100 and a flush at 149 gives 49 < 50, so nothing happens; at 150 the ESC is
  // delivered.
  if (nowMs - escAt_ < limit) return {};
  switch (state_) {
    case State::kEsc:
      state_ = State::kGround;
      return {named("esc")};
    case State::kPaste: {
      state_ = State::kGround;
      // An unterminated paste is delivered as it stands, marked as a paste.
      KeyMsg k{"paste", std::move(paste_), false, true};
      paste_.clear();
      return {k};
    }
    case State::kMouse:
    case State::kX10:
      state_ = State::kGround;  // a broken mouse report: nothing to deliver
      return {};
    default:
      // kCsi and kSs3 are replayed as the keys typed so far.
      return abandonSequence();
  }
}

int64_t InputDecoder::WaitMs(int64_t nowMs) const {
  if (state_ == State::kGround) return -1;
  const int64_t limit = state_ == State::kPaste ? kPasteTimeoutMs : kEscTimeoutMs;
  // Clamped at 0, so an overdue timeout makes the caller's wait return at once.
  return std::max<int64_t>(0, escAt_ + limit - nowMs);
}

std::vector<Msg> InputDecoder::decodeUnit(const InputUnit& unit) {
  const bool isChar = unit.keyCode == 0;
  switch (state_) {
    case State::kGround: {
      // A lone ESC is only decided by the next unit or by the timeout.
      if (isChar && unit.ch == 27) {
        state_ = State::kEsc;
        return {};
      }
      if (unit.keyCode == KEY_MOUSE) {
        state_ = State::kMouse;
        return {};
      }
      KeyMsg k = KeyFromUnit(unit);
      // Units that name no key, such as KEY_RESIZE, produce no message.
      if (k.key.empty()) return {};
      return {k};
    }
    case State::kEsc: {
      if (isChar && unit.ch == U'[') {
        state_ = State::kCsi;
        seq_.clear();
        return {};
      }
      if (isChar && unit.ch == U'O') {
        state_ = State::kSs3;
        return {};
      }
      // The first ESC is delivered now and the state stays kEsc; Feed restarts the timer for the
      // new one.
      if (isChar && unit.ch == 27) return {named("esc")};  // the new ESC stays pending
      if (unit.keyCode == KEY_MOUSE) {
        state_ = State::kMouse;
        // An ESC before a mouse report is delivered on its own, then the report is read.
        return {named("esc")};
      }
      state_ = State::kGround;
      KeyMsg k = KeyFromUnit(unit);
      if (k.key.empty()) return {};
      // An alt combination types nothing, so runes are cleared: 'b' becomes "alt+b".
      k.key = "alt+" + k.key;
      k.alt = true;
      k.runes.clear();
      return {k};
    }
    case State::kSs3: {
      state_ = State::kGround;
      if (!isChar) {
        // ESC O followed by a key code was not SS3: it is "alt+O", then the unit is decoded from
        // ground.
        std::vector<Msg> out{KeyMsg{"alt+O", {}, true, false}};
        std::vector<Msg> more = decodeUnit(unit);
        out.insert(out.end(), more.begin(), more.end());
        return out;
      }
      const std::string key = KeyFromSs3(unit.ch);
      if (key.empty()) return {};
      return {named(key)};
    }
    case State::kMouse:
      // After ncurses' KEY_MOUSE: SGR parameters start with a digit, an X10
      // report with its button byte.
      if (isChar && unit.ch >= U'0' && unit.ch <= U'9') {
        state_ = State::kCsi;
        // Seeds seq_ with the '<' that ncurses swallowed, so finishSequence parses the report as
        // SGR.
        seq_.assign(1, '<');
        return feedSequence(unit);
      }
      if (!isChar) {
        // A key code breaks the report; the unit is decoded as ordinary input.
        state_ = State::kGround;
        return decodeUnit(unit);
      }
      state_ = State::kX10;
      x10_.assign(1, unit.ch);
      return {};
    case State::kX10: {
      if (!isChar) {
        state_ = State::kGround;
        return decodeUnit(unit);
      }
      x10_ += unit.ch;
      // Three units make a report: button, column and row.
      if (x10_.size() < 3) return {};
      state_ = State::kGround;
      MouseMsg m;
      if (ParseX10Mouse(x10_[0], x10_[1], x10_[2], m)) return {m};
      return {};
    }
    case State::kCsi:
      return feedSequence(unit);
    case State::kPaste:
      return feedPaste(unit);
  }
  return {};
}

std::vector<Msg> InputDecoder::feedSequence(const InputUnit& unit) {
  const char32_t c = unit.ch;
  // Bytes 0x20 to 0x3F are parameters and intermediates; 0x40 to 0x7E end the sequence.
  if (unit.keyCode == 0 && c >= 0x20 && c <= 0x3F && seq_.size() < kMaxSequence) {
    seq_ += static_cast<char>(c);
    return {};
  }
  if (unit.keyCode == 0 && c >= 0x40 && c <= 0x7E) return finishSequence(static_cast<char>(c));
  // Not a sequence after all: what came so far was typed, then this unit.
  std::vector<Msg> out = abandonSequence();
  std::vector<Msg> more = decodeUnit(unit);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

std::vector<Msg> InputDecoder::finishSequence(char final) {
  // Ground is the default; the branches below that need another state set it again.
  state_ = State::kGround;
  // "ESC [ 200 ~" opens a bracketed paste; its text collects until kPasteEnd.
  if (final == '~' && seq_ == "200") {
    state_ = State::kPaste;
    paste_.clear();
    return {};
  }
  if (!seq_.empty() && seq_[0] == '<') {
    MouseMsg m;
    if (ParseSgrMouse(seq_, final, m)) return {m};
    return {};
  }
  if (final == 'M' && seq_.empty()) {  // an X10 mouse report: three bytes follow
    state_ = State::kX10;
    x10_.clear();
    return {};
  }
  const std::string key = KeyFromCsi(seq_, final);
  if (key.empty()) return {};  // focus reports and other sequences we do not use
  return {named(key)};
}

std::vector<Msg> InputDecoder::abandonSequence() {
  std::vector<Msg> out;
  // kSs3 reaches here through Flush.
  if (state_ == State::kSs3) {
    out.push_back(KeyMsg{"alt+O", {}, true, false});
  } else {
    out.push_back(KeyMsg{"alt+[", {}, true, false});
    // Each collected byte is replayed as its own key: an unfinished "ESC [ 1 ;" gives "alt+[", "1"
    // and ";".
    for (char c : seq_) out.push_back(KeyFromUnit(InputUnit::Char(static_cast<unsigned char>(c))));
  }
  seq_.clear();
  state_ = State::kGround;
  return out;
}

std::vector<Msg> InputDecoder::feedPaste(const InputUnit& unit) {
  // Key codes in a paste are dropped; only characters are kept.
  if (unit.keyCode != 0) return {};  // ncurses translated part of the text; nothing to keep
  paste_ += FromRune(unit.ch);
  if (!paste_.ends_with(kPasteEnd)) return {};
  // The end marker is removed, so the message holds only the pasted text.
  paste_.resize(paste_.size() - kPasteEnd.size());
  state_ = State::kGround;
  KeyMsg k{"paste", std::move(paste_), false, true};
  paste_.clear();
  return {k};
}

}  // namespace corvane::term
