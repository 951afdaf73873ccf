// The Windows test programs' entry: a child started in a role (tests/common/child_process.h)
// runs only that role; otherwise the tests run.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/child_process.h"

int main(int argc, char** argv) {
    const size_t prefix = std::strlen(testenv::kChildRoleSwitch);
    if (argc == 2 && std::strncmp(argv[1], testenv::kChildRoleSwitch, prefix) == 0) {
        const auto role = testenv::ChildRoles().find(argv[1] + prefix);
        if (role == testenv::ChildRoles().end()) return 2;
        role->second();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
