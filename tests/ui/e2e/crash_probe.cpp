// A full-screen program on the terminal layer that overflows its stack when
// "x" is pressed and quits on "q": the crash the terminal must survive.
#include <climits>
#include <variant>

#include "term/cmd.h"
#include "term/program.h"

namespace {

using namespace corvane::term;

// Read at run time, so the compiler sees no endless recursion to fold away.
volatile int gDepthLimit = INT_MAX;

int descend(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth >= gDepthLimit) return frame[0];
  return descend(depth + 1) + frame[0];
}

class Probe : public Model {
 public:
  Cmd Init() override { return nullptr; }
  Cmd Update(const Msg& msg) override {
    const auto* key = std::get_if<KeyMsg>(&msg);
    if (key != nullptr && key->key == "x") descend(0);
    if (key != nullptr && key->key == "q") return Quit();
    return nullptr;
  }
  std::string View() override { return "crash probe: x overflows the stack\n"; }
};

}  // namespace

int main() {
  Probe probe;
  return Run(probe) ? 0 : 1;
}
