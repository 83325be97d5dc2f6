#include <cstdio>

int main(int argc, char** argv) {
  std::puts("slipangle");
  return 0;
}
