// The plan of the samples, which the memory estimate and the framebuffers share: the
// picture drawn larger where the driver gives fewer samples than asked for.

#include "render/scene/MultisampledFramebuffer.h"

#include <gtest/gtest.h>

TEST(SamplePlan, DrawsLargerWhereTheDriverGivesTooFewSamples) {
    struct Case {
        int samples, most;
        SamplePlan plan;
    };
    const Case cases[] = {
        {1, 4, {1, 1, true}},  {2, 4, {1, 2, true}},    {4, 4, {1, 4, true}},  {8, 4, {2, 2, true}},
        {16, 4, {2, 4, true}}, {16, 16, {1, 16, true}}, {16, 1, {4, 1, true}}, {8, 0, {4, 1, true}},
        {16, 2, {4, 1, true}}, {32, 1, {4, 2, false}},  {8, 8, {1, 8, true}},  {2, 1, {2, 1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("--samples " + std::to_string(c.samples) + " where the driver gives " +
                     std::to_string(c.most));
        const SamplePlan plan = planSamples(c.samples, c.most);
        EXPECT_EQ(plan.scale, c.plan.scale);
        EXPECT_EQ(plan.perPixel, c.plan.perPixel);
        EXPECT_EQ(plan.enough, c.plan.enough);
    }
}
