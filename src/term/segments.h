#pragma once
// Splits text into escape sequences and grapheme clusters, the units every
// width and cutting function works on. Internal to the terminal layer.

#include <string_view>

namespace corvane::term {

struct Segment {
  std::string_view text;
  bool escape = false;  // an escape sequence (CSI, OSC, ...), zero cells
  int width = 0;        // cells of a grapheme cluster
};

/// Reads s one segment at a time.
class SegmentReader {
 public:
  explicit SegmentReader(std::string_view s) : s_(s) {}
  /// The next segment; false at the end.
  bool Next(Segment& out);
  /// What is left after the segments read so far.
  std::string_view Rest() const { return s_.substr(pos_); }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

/// The number of bytes at the start of s that SegmentReader reads as clusters
/// of one byte and one cell each: printable ASCII, less its last character
/// when a byte of a longer sequence (a combining mark, say) follows it. Runs
/// of it can be measured and copied without reading them segment by segment.
size_t AsciiRun(std::string_view s);

/// Length of the escape sequence starting at s[0] (== ESC); the rest of s when
/// it is unterminated.
size_t EscapeLength(std::string_view s);

/// Whether the escape sequence esc is an SGR that resets every attribute.
bool IsSgrReset(std::string_view esc);

/// Whether esc is an SGR sequence ("\x1b[...m").
bool IsSgr(std::string_view esc);

}  // namespace corvane::term
