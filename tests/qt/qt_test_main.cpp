// GoogleTest main for the Qt tests: one QApplication per test process, and a
// home of its own (HOME and the XDG folders in a temporary folder).
#include <gtest/gtest.h>

#include <QApplication>

#include "support/env.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (ctest's discovery at build time) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const testsupport::TempHome home;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
