/*
 * Pads picker labels to a column width counted in terminal cells, so wide characters align.
 */
#include "ui/actions/labels.h"

#include "term/width.h"

namespace corvane::ui {

std::string padRight(const std::string& text, size_t n) {
  const size_t cells = static_cast<size_t>(term::StringWidth(text));
  return cells >= n ? text : text + std::string(n - cells, ' ');
}

}  // namespace corvane::ui
