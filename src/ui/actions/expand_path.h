#pragma once
// Stand-in until the shared expandPath lands.
#include <string>
namespace corvane::ui {
std::string expandPath(const std::string& path);
}
