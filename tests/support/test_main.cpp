// GoogleTest main for the test executables without a GUI: the tests run with
// a home of their own (HOME and the XDG folders in a temporary folder).
#include <gtest/gtest.h>

#include "support/env.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const testsupport::TempHome home;
  return RUN_ALL_TESTS();
}
