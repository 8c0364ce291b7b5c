#include <cstdio>

int main() {
  std::puts("Tessarine");
  return 0;
}
