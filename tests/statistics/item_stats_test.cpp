/*
 * Checks TBaseStats directly on score matrices, along with the thresholds of the three colour
 * functions. ComputeRows builds the matrix in the layout ParseItemSheet produces: student rows,
 * each ending with its total, and then a row of item points with 0 in the total slot. Compute runs
 * on that matrix, and the tests read Mean, SD, Difficulty, Discrimination, GroupSize and
 * Reliability from it.
 */
#include "statistics/item_stats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fw {
namespace {

// Rows already in descending order of total; the points row and the total column are added here.
TBaseStats ComputeRows(const std::vector<std::vector<double>> &rows, const std::vector<double> &points)
{
    TItemMatrix m;
    for (const auto &row : rows) {
        auto r = row;
        double total = 0;
        for (double v : row)
            total += v;
        r.push_back(total);
        m.push_back(r);
    }
    // The points row takes 0 in the total column so it has the same width as the student rows.
    auto p = points;
    p.push_back(0);
    m.push_back(p);
    TBaseStats stats;
    stats.SetScores(m);
    EXPECT_TRUE(stats.Compute());
    return stats;
}

TEST(ItemStats, TwoPerfectlySplitItems)
{
    const TBaseStats s = ComputeRows({{1, 1}, {1, 1}, {0, 0}, {0, 0}}, {1, 1});
    EXPECT_EQ(s.GroupSize, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(s.Mean[i], 0.5);
        EXPECT_DOUBLE_EQ(s.Difficulty[i], 0.5);
        EXPECT_DOUBLE_EQ(s.Discrimination[i], 1.0);
        // Scores 1, 1, 0, 0 around mean 0.5 have squared deviations summing to 1, which divided by
        // n - 1 = 3 gives the variance 1/3.
        EXPECT_DOUBLE_EQ(s.SD[i], std::sqrt(1.0 / 3.0));
        EXPECT_EQ(DifficultyColor(s.Difficulty[i]), clGreen);
        EXPECT_EQ(DiscriminationColor(s.Discrimination[i]), clGreen);
    }
    ASSERT_TRUE(s.Reliability.has_value());
    EXPECT_NEAR(*s.Reliability, 1.0, 1e-12);
    EXPECT_EQ(s.ReliabilityText("0.00"), "1.00");
    EXPECT_EQ(ReliabilityColor(s.Reliability), clGreen);
}

TEST(ItemStats, ItemEveryoneGetsFull)
{
    const TBaseStats s = ComputeRows({{2, 1}, {2, 1}, {2, 0}}, {2, 1});
    EXPECT_DOUBLE_EQ(s.Difficulty[0], 1.0);
    EXPECT_EQ(DifficultyColor(s.Difficulty[0]), clRed);
    EXPECT_DOUBLE_EQ(s.Discrimination[0], 0.0);
    EXPECT_EQ(DiscriminationColor(s.Discrimination[0]), clRed);
    EXPECT_DOUBLE_EQ(s.SD[0], 0.0);
    EXPECT_DOUBLE_EQ(s.Mean[0], 2.0);
}

// A staircase item (scores n-1 .. 0 of n points) has the discrimination (n - g) / n for groups of g.
TEST(ItemStats, GroupSizeIsTwentySevenPercentRoundedUp)
{
    // The group is 27% of the students rounded up: 100 → 27, 101 → 27.27 → 28, 3 → 0.81 → 1 and 4
    // → 1.08 → 2. For n = 4 the staircase gives (4 - 2) / 4 = 0.5.
    for (const auto &[n, g] : std::vector<std::pair<int, int>>{{100, 27}, {101, 28}, {3, 1}, {4, 2}, {1, 1}}) {
        std::vector<std::vector<double>> rows;
        for (int r = 0; r < n; ++r)
            rows.push_back({double(n - 1 - r)});
        const TBaseStats s = ComputeRows(rows, {double(n)});
        EXPECT_EQ(s.GroupSize, g) << n;
        EXPECT_NEAR(s.Discrimination[0], double(n - g) / n, 1e-12) << n;
    }
}

TEST(ItemStats, ReliabilityWithoutValueShowsDash)
{
    const struct {
        const char *what;
        std::vector<std::vector<double>> rows;
        std::vector<double> points;
    } cases[] = {
        {"one item", {{1}, {0}, {1}}, {1}},
        {"one student", {{1, 0}}, {1, 1}},
        {"all totals equal", {{1, 0}, {0, 1}, {1, 0}}, {1, 1}},
    };
    for (const auto &c : cases) {
        const TBaseStats s = ComputeRows(c.rows, c.points);
        EXPECT_FALSE(s.Reliability.has_value()) << c.what;
        EXPECT_EQ(s.ReliabilityText("0.00"), "—") << c.what;
        EXPECT_EQ(s.ReliabilityText("0.##"), "—") << c.what;
        EXPECT_EQ(ReliabilityColor(s.Reliability), clNone) << c.what;
        // Even in these cases the difficulty stays a finite number.
        for (double v : s.Difficulty)
            EXPECT_TRUE(std::isfinite(v)) << c.what;
    }
}

TEST(ItemStats, EmptyMatrixGivesNoValues)
{
    TBaseStats s;
    // With only the points row there are no students: GroupSize is 0, and the per-item figures are
    // 0 instead of undefined.
    s.SetScores({{1, 0}});   // only the points row: no student
    EXPECT_TRUE(s.Compute());
    EXPECT_EQ(s.GroupSize, 0);
    ASSERT_EQ(s.Difficulty.size(), 1u);
    EXPECT_DOUBLE_EQ(s.Difficulty[0], 0.0);
    EXPECT_DOUBLE_EQ(s.Discrimination[0], 0.0);
    EXPECT_FALSE(s.Reliability.has_value());
}

TEST(ItemStats, ColourThresholdsUseTheTolerance)
{
    const struct {
        double value;
        TColor difficulty, discrimination, reliability;
    } cases[] = {
        {2.1 / 3, clGreen, clGreen, clGreen},   // 0.7000000000000001 counts as 0.70
        {0.7 + 1e-9, clRed, clGreen, clGreen},
        {0.3, clGreen, clGreen, clRed},
        {std::nextafter(0.3, 0.0), clGreen, clGreen, clRed},   // one step below 0.3
        {0.3 - 1e-9, clRed, clBlue, clRed},
        {0.2, clRed, clBlue, clRed},
        {0.6 / 3, clRed, clBlue, clRed},        // 0.19999999999999998
        {0.2 - 1e-9, clRed, clRed, clRed},
        {0.5, clGreen, clGreen, clBlue},
        {1.5 / 3, clGreen, clGreen, clBlue},
        {0.5 - 1e-9, clGreen, clGreen, clRed},
        {-0.4, clRed, clRed, clRed},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DifficultyColor(c.value), c.difficulty) << c.value;
        EXPECT_EQ(DiscriminationColor(c.value), c.discrimination) << c.value;
        EXPECT_EQ(ReliabilityColor(c.value), c.reliability) << c.value;
    }
}

} // namespace
} // namespace fw
