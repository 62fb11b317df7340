/*
 * Links the animation layer and expects removing a null controller to fail.
 */
#include "baseanimation.h"
#include <gtest/gtest.h>
TEST(AnimatedSmoke, Builds) { EXPECT_FALSE(BaseAnimation::removeHideWidget(nullptr)); }
