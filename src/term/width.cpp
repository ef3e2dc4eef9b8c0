/*
 * Measures and cuts text that may hold escape sequences, by terminal cells. StringWidth and Cut
 * count each byte of an AsciiRun as one cell, and read one SegmentReader segment when no such run
 * starts. Other functions walk segments only: each is either an escape, kept but counted 0, or a
 * cluster with its width. Cut tracks SGR state so that a cut inside styled text is closed with a
 * reset. Truncate and CutLines build on Cut and StringWidth.
 */
#include "term/width.h"

#include <utf8proc.h>

#include <algorithm>

#include "term/segments.h"

namespace corvane::term {

namespace {

constexpr std::string_view kReset = "\x1b[0m";

// Tracks whether the SGR sequences seen so far leave some style in effect.
void trackStyle(std::string_view esc, bool& styled) {
  // Non-SGR escapes leave the flag alone; the last SGR decides, and a reset clears it.
  if (!IsSgr(esc)) return;
  styled = !IsSgrReset(esc);
}

}  // namespace

int RuneWidth(char32_t r) {
  if (r < 0x20 || r == 0x7F) return 0;
  // Controls are 0 here; other utf8proc widths are clamped to 0..2.
  const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(r));
  return std::clamp(w, 0, 2);
}

int StringWidth(std::string_view s) {
  int widest = 0;
  int line = 0;
  size_t i = 0;
  while (i < s.size()) {
    const size_t run = AsciiRun(s.substr(i));
    if (run > 0) {
      line += static_cast<int>(run);
      i += run;
      continue;
    }
    // A fresh reader is made on the rest of s and only its first segment is taken.
    SegmentReader reader(s.substr(i));
    Segment seg;
    reader.Next(seg);
    i += seg.text.size();
    if (seg.escape) continue;
    // A newline closes a line. Example: "ab\ncde" gives 3.
    if (seg.text == "\n") {
      widest = std::max(widest, line);
      line = 0;
      continue;
    }
    line += seg.width;
  }
  return std::max(widest, line);
}

std::string Cut(std::string_view s, int cells) {
  std::string out;
  bool styled = false;
  int used = 0;
  size_t i = 0;
  while (i < s.size()) {
    const size_t run = AsciiRun(s.substr(i));
    if (run > 0) {
      // fits is the run clipped to the cells left and is never negative. Example: 3 cells and
      // "hello" keep "hel", then a reset if styled.
      const size_t fits = std::min(run, static_cast<size_t>(std::max(cells - used, 0)));
      out += s.substr(i, fits);
      used += static_cast<int>(fits);
      if (fits < run) {
        if (styled) out += kReset;
        return out;
      }
      i += run;
      continue;
    }
    SegmentReader reader(s.substr(i));
    Segment seg;
    reader.Next(seg);
    i += seg.text.size();
    if (seg.escape) {
      trackStyle(seg.text, styled);
      out += seg.text;
      continue;
    }
    // A cluster that would pass the edge, such as a wide one at the last cell, ends the cut;
    // escapes after it are dropped too.
    if (used + seg.width > cells) {
      if (styled) out += kReset;
      return out;
    }
    used += seg.width;
    out += seg.text;
  }
  // When everything fits, no reset is added, even while styled.
  return out;
}

std::string Skip(std::string_view s, int cells) {
  if (cells <= 0) return std::string(s);
  std::string out;
  int skipped = 0;
  SegmentReader reader(s);
  Segment seg;
  // Escapes met before the cut point are kept in order. Example: skipping 1 cell of a 2-wide
  // character gives skipped 2, so a space stands for its right half.
  while (skipped < cells && reader.Next(seg)) {
    if (seg.escape) {
      out += seg.text;
      continue;
    }
    skipped += seg.width;
    if (skipped > cells) out += ' ';  // right half of a wide character
  }
  // The rest of s after the skipped cells is copied unchanged.
  out += reader.Rest();
  return out;
}

std::string Truncate(std::string_view s, int cells, std::string_view tail) {
  if (cells <= 0) return {};
  if (StringWidth(s) <= cells) return std::string(s);
  // Example: 5 cells, "abcdefg" and a 1-cell tail leave room 4, giving "abcd…".
  const int room = cells - StringWidth(tail);
  // The tail comes back alone even if it is itself wider than cells.
  if (room <= 0) return std::string(tail);
  return Cut(s, room) + std::string(tail);
}

std::string CutLines(std::string_view s, int cells) {
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t nl = s.find('\n', start);
    const std::string_view line = s.substr(start, nl == std::string_view::npos ? nl : nl - start);
    out += StringWidth(line) > cells ? Cut(line, cells) : std::string(line);
    if (nl == std::string_view::npos) break;
    out += '\n';
    start = nl + 1;
  }
  return out;
}

std::vector<Grapheme> Graphemes(std::string_view s) {
  std::vector<Grapheme> out;
  SegmentReader reader(s);
  Segment seg;
  while (reader.Next(seg)) {
    if (!seg.escape) out.push_back({seg.text, seg.width});
  }
  return out;
}

std::string StripEscapes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  SegmentReader reader(s);
  Segment seg;
  while (reader.Next(seg)) {
    if (!seg.escape) out += seg.text;
  }
  return out;
}

std::vector<std::string> Wrap(std::string_view line, int w) {
  std::vector<std::string> out;
  std::string cur;
  int curWidth = 0;
  size_t lastSpace = std::string::npos;  // byte position in cur
  SegmentReader reader(line);
  Segment seg;
  while (reader.Next(seg)) {
    if (!seg.escape) {
      bool dropSpace = false;
      // This runs while the segment would overflow a non-empty line. If a space is known and the
      // segment is not one, the line breaks there and the space is dropped. Example: w 5, "ab
      // cdef" gives "ab" and "cdef". Otherwise the break is hard and a space at it is dropped. A
      // segment wider than w still gets a line of its own.
      while (curWidth + seg.width > w && curWidth > 0) {
        if (lastSpace != std::string::npos && seg.text != " ") {
          std::string rest = cur.substr(lastSpace + 1);
          cur.resize(lastSpace);
          out.push_back(std::move(cur));
          cur = std::move(rest);
          curWidth = StringWidth(cur);
        } else {
          out.push_back(std::move(cur));
          cur.clear();
          curWidth = 0;
          dropSpace = seg.text == " ";  // a space at the break goes away
        }
        lastSpace = std::string::npos;
      }
      if (dropSpace) continue;
    }
    // The byte position is taken before appending, so cur.substr(lastSpace + 1) starts just after
    // the space.
    if (!seg.escape && seg.text == " ") lastSpace = cur.size();
    cur += seg.text;
    if (!seg.escape) curWidth += seg.width;
  }
  // The last line is always pushed, so the result has at least one entry, possibly empty.
  out.push_back(std::move(cur));
  return out;
}

}  // namespace corvane::term
