#include <cstdio>
int main() {
  std::puts("corvane 1.0.3");
  return 0;
}
