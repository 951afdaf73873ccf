// Shuffled rounds: every picture once per round, in an order that changes, and never the
// same picture twice in a row across a round's seam.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "widget/shuffle_order.h"

namespace {

TEST(ShuffleOrder, EveryPictureOncePerRoundAndNoRepeatAtTheSeam) {
    for (uint32_t count : {1u, 2u, 3u, 5u, 7u, 40u, 40000u}) {
        SCOPED_TRACE(testing::Message() << count << " pictures");
        std::srand(count * 7 + 1);
        ShuffleOrder order;
        const int rounds = count > 1000 ? 3 : 60;
        std::set<std::vector<uint32_t>> orders;
        uint32_t shown = 0;
        bool any = false;
        for (int round = 0; round < rounds; ++round) {
            std::vector<uint32_t> seen;
            std::vector<bool> once(count, false);
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t next = order.Next(count, any ? &shown : nullptr);
                ASSERT_LT(next, count);
                ASSERT_FALSE(once[next]) << "picture " << next << " twice in round " << round;
                once[next] = true;
                if (any && count > 1) {
                    ASSERT_NE(next, shown) << "the same picture twice in a row";
                }
                shown = next;
                any = true;
                seen.push_back(next);
            }
            orders.insert(seen);
        }
        // Rounds are drawn anew: with more than two pictures they are not all one order.
        if (count > 2) {
            EXPECT_GT(orders.size(), 1u);
        }
    }
}

// A list that grows or shrinks mid-round starts a new round of the new count, whose first
// picture is still not the one on show.
TEST(ShuffleOrder, ACountChangeStartsANewRound) {
    std::srand(3);
    ShuffleOrder order;
    uint32_t shown = order.Next(6, nullptr);
    shown = order.Next(6, &shown);
    for (uint32_t count : {4u, 9u, 2u}) {
        std::vector<bool> once(count, false);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t next = order.Next(count, &shown);
            ASSERT_LT(next, count);
            ASSERT_FALSE(once[next]);
            if (i == 0 && shown < count) {
                EXPECT_NE(next, shown);
            }
            once[next] = true;
            shown = next;
        }
    }
    // Cleared, the next call draws a round even mid-way.
    order.Clear();
    const uint32_t first = order.Next(3, &shown);
    EXPECT_NE(first, shown);
}

}  // namespace
