/*
 * Constructs a status LED and checks that it starts out red.
 */
#include "Lumbrin/xjqtstatusled.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { XJQtStatusLed led; EXPECT_EQ(led.color(), QColor(255, 0, 0)); }
