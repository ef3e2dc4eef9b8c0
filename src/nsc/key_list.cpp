#include "nsc/key_list.h"

#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>

namespace corvane::nsc {
namespace {

using json = nlohmann::json;

// What the stream passed over that the reader and an error message must
// still have: how many characters of the current line, and the last value
// passed over, which the parser read as empty and which an error quotes
// while the parser has not started another string since (its error quotes
// the text read from the last string on).
struct Skipped {
  size_t onLine = 0;
  std::string last;
  bool quoted = false;  // last is still in what an error would quote
  size_t values = 0;    // how many values were passed over
};

// A streaming reader: nsc embeds every entity's JWT in the listing, so on a
// large store building a DOM would copy megabytes only to throw them away.
class KeySax : public nlohmann::json_sax<json> {
 public:
  explicit KeySax(std::function<void(KeyInfo&&)> onRecord) : onRecord_(std::move(onRecord)) {}

  std::optional<Error> err;  // the first problem

  bool null() override { return scalar("null", nullptr); }
  bool boolean(bool v) override { return scalar("bool", &v); }
  bool number_integer(number_integer_t) override { return scalar("number", nullptr); }
  bool number_unsigned(number_unsigned_t) override { return scalar("number", nullptr); }
  bool number_float(number_float_t, const string_t&) override { return scalar("number", nullptr); }
  bool string(string_t& v) override {
    // The value passed over stands for the empty string the parser read.
    if (skipped_ != nullptr && skipped_->values != taken_) {
      taken_ = skipped_->values;
      return scalar("string", &skipped_->last);
    }
    return scalar("string", &v);
  }
  bool binary(binary_t&) override { return scalar("binary", nullptr); }

  bool start_object(std::size_t) override { return open("object"); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open("array"); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    field_ = fieldOf(k);
    fieldName_ = field_ == Field::kOther ? std::string() : k;
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    std::string what = ex.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!what.empty() && what[0] == '[') {
      size_t end = what.find("] ");
      if (end != std::string::npos) what.erase(0, end + 2);
    }
    if (skipped_ != nullptr && skipped_->onLine > 0) what = moveColumn(what, skipped_->onLine);
    if (skipped_ != nullptr && skipped_->quoted) what = quoteValue(what, skipped_->last);
    err = Error(what);
    return false;
  }

  /// Where the input says what the parser did not see: error positions are
  /// moved back by the characters skipped on the line, and a passed-over
  /// value is put back into the text the error quotes.
  void SkippedFrom(const Skipped* skipped) { skipped_ = skipped; }

 private:
  enum class Field { kOther, kName, kPub, kParent, kSigning, kCurve, kKeyPath, kInvalid, kKind };

  static Field fieldOf(const std::string& k) {
    if (k == "name") return Field::kName;
    if (k == "pub") return Field::kPub;
    if (k == "parent") return Field::kParent;
    if (k == "signing") return Field::kSigning;
    if (k == "curve") return Field::kCurve;
    if (k == "key_path") return Field::kKeyPath;
    if (k == "invalid") return Field::kInvalid;
    if (k == "expected_kind") return Field::kKind;
    return Field::kOther;
  }

  static bool isBoolField(Field f) {
    return f == Field::kSigning || f == Field::kCurve || f == Field::kInvalid;
  }

  void typeError(const char* got, const std::string& into) {
    if (!err) err = Error("json: cannot unmarshal " + std::string(got) + " into " + into);
  }

  // Depth 0 is outside everything, 1 inside the array, 2 inside a record.
  bool open(const char* what) {
    ++depth_;
    if (depth_ == 1 && std::string_view(what) != "array") {
      typeError(what, "the key list");
      return false;
    }
    if (depth_ == 2) {
      if (std::string_view(what) == "object") {
        current_ = KeyInfo{};
        inRecord_ = true;
      } else {
        typeError(what, "a key record");
      }
    } else if (depth_ == 3 && inRecord_ && field_ != Field::kOther) {
      typeError(what, "key field " + fieldName_);
    }
    return true;
  }

  bool close() {
    if (depth_ == 2 && inRecord_) {
      onRecord_(std::move(current_));
      inRecord_ = false;
    }
    --depth_;
    return true;
  }

  // value is a bool* for "bool", a std::string* for "string", else unused.
  // A text is copied: the parser's buffer (or the value passed over) may be
  // far larger than it, and a record keeps what it is given.
  bool scalar(const char* type, const void* value) {
    if (depth_ == 0) {
      typeError(type, "the key list");
      return false;
    }
    if (depth_ == 1) {
      if (std::string_view(type) != "null") typeError(type, "a key record");
      return true;
    }
    if (depth_ != 2 || !inRecord_ || field_ == Field::kOther) return true;
    const std::string_view t(type);
    if (t == "null") return true;  // leaves the field as it is
    if (isBoolField(field_)) {
      if (t != "bool") {
        typeError(type, "key field " + fieldName_ + " of type bool");
        return true;
      }
      const bool b = *static_cast<const bool*>(value);
      if (field_ == Field::kSigning) current_.Signing = b;
      if (field_ == Field::kCurve) current_.Curve = b;
      if (field_ == Field::kInvalid) current_.Invalid = b;
      return true;
    }
    if (t != "string") {
      typeError(type, "key field " + fieldName_ + " of type string");
      return true;
    }
    const std::string& s = *static_cast<const std::string*>(value);
    switch (field_) {
      case Field::kName:
        current_.Name = s;
        break;
      case Field::kPub:
        current_.Pub = s;
        break;
      case Field::kParent:
        current_.Parent = s;
        break;
      case Field::kKeyPath:
        current_.KeyPath = s;
        break;
      case Field::kKind:
        current_.ExpectedKind = s;
        break;
      default:
        break;
    }
    return true;
  }

  // "parse error at line L, column C: ..." with C moved on by skipped.
  static std::string moveColumn(const std::string& what, size_t skipped) {
    constexpr std::string_view kColumn = ", column ";
    if (!what.starts_with("parse error at line ")) return what;
    const size_t at = what.find(kColumn);
    if (at == std::string::npos) return what;
    const size_t from = at + kColumn.size();
    size_t to = from;
    size_t column = 0;
    while (to < what.size() && what[to] >= '0' && what[to] <= '9')
      column = column * 10 + (what[to++] - '0');
    if (to == from) return what;
    return what.substr(0, from) + std::to_string(column + skipped) + what.substr(to);
  }

  // The message with the passed-over value back between the two quotes that
  // follow "; last read: '".
  static std::string quoteValue(const std::string& what, const std::string& value) {
    constexpr std::string_view kRead = "; last read: '\"\"";
    const size_t at = what.find(kRead);
    if (at == std::string::npos) return what;
    const size_t close = at + kRead.size() - 1;
    return what.substr(0, close) + value + what.substr(close);
  }

  std::function<void(KeyInfo&&)> onRecord_;
  const Skipped* skipped_ = nullptr;
  size_t taken_ = 0;  // the values passed over that string took the place of
  int depth_ = 0;
  bool inRecord_ = false;
  Field field_ = Field::kOther;
  std::string fieldName_;
  KeyInfo current_;
};

// The stream's bytes one by one for the parser, noting on the way what the
// caller needs of the text once it is gone.
//
// nsc embeds every entity's JWT in its listing: nineteen bytes in twenty are
// the text of a "jwt" value, and most of the rest that of the other values.
// The parser reads a character at a time, and while it reads, nsc waits to
// write the rest. When a value is plain text (printable ASCII without quote
// or backslash) and ends within the chunk at hand, it is passed over: the
// parser sees an empty string, and the reader takes the value from here.
// The parser's reading of everything else is unchanged; only an error's
// column on that line and the text it quotes miss the value, which the
// reader puts back.
class Chunks {
 public:
  explicit Chunks(OutputStream& out) : out_(out) { refill(); }

  bool atEnd() const { return pos_ == end_; }
  char get() const { return *pos_; }
  void advance() {
    const char c = *pos_;
    if (++pos_ == end_) refill();
    if (c == '\n') skipped.onLine = 0;
    if (track(c)) skipPlainValue();
  }
  void drain() {
    pos_ = end_;
    refill();
    while (!atEnd()) {
      pos_ = end_;
      refill();
    }
  }

  bool json = false;
  std::string head;
  Skipped skipped;

 private:
  enum class After { kNothing, kString, kColon };

  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  // Follows the strings of the text; true right after the opening quote of
  // a string that follows a string and a colon: an object's value.
  bool track(char c) {
    // A string the parser goes on reading takes the place of the value passed
    // over; a quote it fails on does not.
    if (stringOpened_) skipped.quoted = false;
    stringOpened_ = false;
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
        after_ = After::kString;
      }
      return false;
    }
    if (c == '"') {
      inString_ = true;
      stringOpened_ = true;
      const bool value = after_ == After::kColon;
      after_ = After::kNothing;
      return value;
    }
    if (isSpace(c)) return false;
    after_ = after_ == After::kString && c == ':' ? After::kColon : After::kNothing;
    return false;
  }

  void skipPlainValue() {
    // The first quote ends the value when everything before it is plain.
    if (pos_ == end_) return;
    const char* p = static_cast<const char*>(std::memchr(pos_, '"', end_ - pos_));
    if (p == nullptr) return;  // it goes on past this chunk
    unsigned char odd = 0;     // anything but plain text, read without a branch
    for (const char* c = pos_; c != p; ++c) {
      const auto b = static_cast<unsigned char>(*c);
      odd |= static_cast<unsigned char>((b < 0x20) | (b >= 0x7f) | (b == '\\'));
    }
    if (odd != 0) return;
    skipped.onLine += static_cast<size_t>(p - pos_);
    skipped.last.assign(pos_, p);
    skipped.quoted = true;
    ++skipped.values;
    stringOpened_ = false;
    pos_ = p;
  }

  bool inString_ = false;
  bool stringOpened_ = false;  // the last character opened a string
  bool escaped_ = false;
  After after_ = After::kNothing;

  void refill() {
    const std::string_view chunk = out_.Next();
    pos_ = chunk.data();
    end_ = chunk.data() + chunk.size();
    if (chunk.empty()) pos_ = end_ = nullptr;
    if (!json) json = chunk.find_first_of("{[") != std::string_view::npos;
    if (head.size() < kKeptOutput) head.append(chunk.substr(0, kKeptOutput - head.size()));
  }

  OutputStream& out_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
};

// A single-pass iterator over Chunks, which is all the parser asks of its input.
class ChunkIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  ChunkIterator() = default;
  explicit ChunkIterator(Chunks* chunks) : chunks_(chunks) {}
  char operator*() const { return chunks_->get(); }
  ChunkIterator& operator++() {
    chunks_->advance();
    return *this;
  }
  bool operator==(const ChunkIterator& other) const { return atEnd() == other.atEnd(); }

 private:
  bool atEnd() const { return chunks_ == nullptr || chunks_->atEnd(); }
  Chunks* chunks_ = nullptr;
};

}  // namespace

KeyList ReadKeyList(std::string_view json) {
  KeyList list;
  KeySax sax([&list](KeyInfo&& key) { list.records.push_back(std::move(key)); });
  json::sax_parse(json.begin(), json.end(), &sax);
  list.err = std::move(sax.err);
  return list;
}

StreamedKeyList ReadKeyList(OutputStream& out, const std::function<void(KeyInfo&&)>& onRecord) {
  Chunks chunks(out);
  KeySax sax(onRecord);
  sax.SkippedFrom(&chunks.skipped);
  json::sax_parse(ChunkIterator(&chunks), ChunkIterator(), &sax);
  chunks.drain();
  StreamedKeyList streamed;
  streamed.err = std::move(sax.err);
  streamed.json = chunks.json;
  streamed.head = std::move(chunks.head);
  return streamed;
}

}  // namespace corvane::nsc
