// Random ids are well-formed version-4 UUIDs and do not repeat.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "engine/Ids.h"

namespace engine {
namespace {

TEST(IdsTest, RandomUuidsAreVersionFourAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = RandomUuid();
        ASSERT_EQ(id.size(), 36u) << id;
        for (std::size_t k = 0; k < id.size(); ++k) {
            // Zero-based places of the dashes in 8-4-4-4-12 grouping: 8, then 8+1+4 = 13, then 18
            // and 23.
            const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
            const char c = id[k];
            ASSERT_TRUE(dash ? c == '-'
                             : (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')))
                << id;
        }
        EXPECT_EQ(id[14], '4') << id;                                          // version 4: random
        // The top two bits of this digit must be binary 10, which leaves 8, 9, a or b.
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;  // the RFC 4122 variant
        seen.insert(id);
    }
    // The set drops duplicates, so one repeat would leave 1999.
    EXPECT_EQ(seen.size(), 2000u);
}

}  // namespace
}  // namespace engine
