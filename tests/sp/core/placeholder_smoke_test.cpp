/*
 * Checks that the runtime links and sp_rt_return_one returns 1.
 */
#include <gtest/gtest.h>
#include "sp/sp.h"
TEST(Smoke, Builds) { EXPECT_EQ(sp_rt_return_one(), 1); }
