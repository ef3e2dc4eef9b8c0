#include "ui/actions/labels.h"

namespace corvane::ui {

std::string padRight(const std::string& text, size_t n) {
  return text.size() >= n ? text : text + std::string(n - text.size(), ' ');
}

}  // namespace corvane::ui
