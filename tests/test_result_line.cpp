// A region's line exactly as latladder writes it: five significant digits,
// no trailing zeros, exponent form for the very small and the very large.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "results/result_format.h"

TEST(ResultLine, FiveSignificantDigitsInTheShortestForm)
{
    struct Case {
        int region_kb;
        double ns;
        const char* line;
    };
    const Case cases[] = {
        {2, 1.5729, "2,1.5729"},
        {4, 1.57294, "4,1.5729"},    // cut to five digits
        {8, 1.57295001, "8,1.573"},  // rounded, and its trailing zero dropped
        {12, 1.5, "12,1.5"},         // no trailing zeros
        {16, 2.0, "16,2"},           // nor a decimal point
        {24567, 184.4949, "24567,184.49"},
        {65536, 12345.6, "65536,12346"},
        {131072, 123456.0, "131072,1.2346e+05"},  // past five digits: exponent form
        {262144, 100000.0, "262144,1e+05"},
        {393216, 0.00012345, "393216,0.00012345"},
        {524288, 0.000012345, "524288,1.2345e-05"},
        {1048576, 0.0, "1048576,0"},
        {2, INFINITY, "2,inf"},
        {2, NAN, "2,nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(result_line(c.region_kb, c.ns), c.line);
}
