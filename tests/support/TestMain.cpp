#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testenv::init(argc, argv);
    return RUN_ALL_TESTS();
}
