#include <gtest/gtest.h>
TEST(SimulationModel, Builds) {}
