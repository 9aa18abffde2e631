#include <gtest/gtest.h>
#include "processor/ZarnCore.h"

TEST(Smoke, CreatesProcessor)
{
    ZarnCore core;
    EXPECT_EQ(core.getName(), "ZARN Quendel 7");
}
