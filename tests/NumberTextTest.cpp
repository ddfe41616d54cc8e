// The grid cell's conversion to a number, as Make applies it.
#include "model/shared/NumberText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varnholt {
namespace {

struct TCase {
    const char* Text;
    std::optional<int32_t> Value; // none: does not convert
};

class NumberTextTest : public ::testing::TestWithParam<TCase> {};

TEST_P(NumberTextTest, ConvertsOrKeepsTheStoredValue) {
    const TCase& Case = GetParam();
    int32_t Value = 77;
    EXPECT_EQ(TryStrToInt32(Case.Text, Value), Case.Value.has_value());
    EXPECT_EQ(Value, Case.Value.value_or(77));
    EXPECT_EQ(StrToInt32Def(Case.Text, -9), Case.Value.value_or(-9));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, NumberTextTest,
    ::testing::Values(
        // decimal, signs, leading spaces
        TCase{"0", 0}, TCase{"42", 42}, TCase{"+42", 42}, TCase{"-5", -5}, TCase{"   17", 17},
        TCase{"  -1", -1}, TCase{"000123", 123}, TCase{"2147483647", 2147483647},
        TCase{"-2147483648", INT32_MIN},
        // hexadecimal after $, x or 0x, either letter case, signed, at most 8 digits
        TCase{"$10", 16}, TCase{"x1f", 31}, TCase{"X1F", 31}, TCase{"0x7fffffff", INT32_MAX},
        TCase{"0XaB", 171}, TCase{"$FFFFFFFF", -1}, TCase{"$80000000", INT32_MIN},
        TCase{"-$10", -16}, TCase{" +0x10", 16}, TCase{"$00000001", 1},
        // not numbers: the stored value stays
        TCase{"", std::nullopt}, TCase{"   ", std::nullopt}, TCase{"-", std::nullopt},
        TCase{"abc", std::nullopt}, TCase{"12a", std::nullopt}, TCase{"12 ", std::nullopt},
        TCase{"1 2", std::nullopt}, TCase{"\t5", std::nullopt}, TCase{"--5", std::nullopt},
        TCase{"2147483648", std::nullopt}, TCase{"4294967295", std::nullopt},
        TCase{"-2147483649", std::nullopt}, TCase{"99999999999999999999", std::nullopt},
        TCase{"$", std::nullopt}, TCase{"0x", std::nullopt}, TCase{"$123456789", std::nullopt},
        TCase{"$G", std::nullopt}, TCase{"1.5", std::nullopt}, TCase{"1e3", std::nullopt},
        TCase{"0x-1", std::nullopt}));

} // namespace
} // namespace varnholt
