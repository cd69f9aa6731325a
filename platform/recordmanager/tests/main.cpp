/*
 * Acts as a child process if the arguments ask for it, otherwise runs the tests.
 */
#include <gtest/gtest.h>

#include "process_child.h"

int main(int argc, char** argv) {
  int child = rmtest::RunChildIfAsked(argc, argv);
  if (child >= 0) return child;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
