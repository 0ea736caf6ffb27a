// Uniform random numbers and the draws made from them.

#include "foundation/random.h"

#include <gtest/gtest.h>

using namespace fw;

// A fraction is the scripted value divided by 2^32: 0x80000000 gives 0.5, and 0xFFFFFFFF stays
// just under 1.
TEST(Random, FractionAndIntegerDraws)
{
    TScriptedRandom r({0, 0x80000000u, 0xFFFFFFFFu, 429496730u});
    EXPECT_EQ(r.Random(), 0.0);
    EXPECT_EQ(r.Random(), 0.5);
    const double top = r.Random();
    EXPECT_LT(top, 1.0);
    EXPECT_GT(top, 0.9999999997);
    EXPECT_EQ(r.Calls(), 3);

    TScriptedRandom ints({0, 0xFFFFFFFFu, 0x80000000u});
    EXPECT_EQ(ints.RandomInt(3, 10), 3);
    // RandomInt adds the fraction times hi - lo, floored, to lo: 0xFFFFFFFF over 3..10 gives 3 + 6
    // = 9, and 0.5 over -4..4 gives -4 + 4 = 0.
    EXPECT_EQ(ints.RandomInt(3, 10), 9);   // never hi itself
    EXPECT_EQ(ints.RandomInt(-4, 4), 0);
    EXPECT_EQ(ints.RandomInt(7, 7), 7);
    EXPECT_EQ(ints.Calls(), 3);            // lo = hi draws nothing
}

TEST(Random, SeededGeneratorsRepeatAndUnseededOnesDiffer)
{
    TSystemRandom a(42), b(42);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.Next(), b.Next());
    TSystemRandom c, d;
    bool differ = false;
    for (int i = 0; i < 4; ++i)
        differ = differ || c.Next() != d.Next();
    EXPECT_TRUE(differ);
}
