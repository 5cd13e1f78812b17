// The expression evaluator: values of formulas (precedence, signs, the single power, functions,
// constants), the error code, position and token of bad input, hostile texts (too long, too
// deep, overlong tokens, bytes outside the alphabet) ending in an error code, and variables
// shared by every evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "module_docs/waveshaper/evaluator.h"

namespace {

// Feeds formula texts to Evaluator::Evaluate and checks the four things a caller gets back: the
// returned code (0 for success), the value, the assignment flag, and the error position and token
// kept in the evaluator. Two parameterized tables cover plain results and error details, and the
// remaining tests cover damaging input and the variable table. A default-constructed Evaluator
// empties the table it shares with other default-constructed ones, so a test that makes one starts
// with no variables, whatever ran before it. Within a test, the order of evaluations matters
// because assignments persist.
struct Case {
    std::string text;
    int code;
    double value;
};

class EvaluatorResults : public ::testing::TestWithParam<Case> {};

TEST_P(EvaluatorResults, GiveTheValueAndCode) {
    const Case& c = GetParam();
    Evaluator evaluator;
    // Both results start at values that show whether Evaluate wrote them. It must replace -99 even
    // on an error, and must turn the flag to false after a formula without an assignment, while a
    // failed formula leaves it true.
    double value = -99.0;
    bool assigned = true;
    EXPECT_EQ(evaluator.Evaluate(c.text, value, assigned), c.code) << c.text;
    EXPECT_NEAR(value, c.value, 1e-12) << c.text;
    EXPECT_EQ(evaluator.LastError(), c.code) << c.text;
    if (c.code == 0)
        EXPECT_FALSE(assigned) << c.text;
    else
        EXPECT_TRUE(assigned) << "the flag is left alone on an error: " << c.text;
}

// A sign binds tighter than a power, so "- 2 ^ 2" is (-2)^2 = 4. One power is taken per operand:
// "2 ^ 3 ^ 2" stops at 2^3 = 8 and leaves the rest unread. Readable text after a finished formula
// is ignored ("1 2" gives 1, "1e5" gives 1), but a character outside the alphabet, as in "2 $ 3",
// is code 1. A function call may lack its closing parenthesis, a plain group may not. On an error
// the value is what was computed so far: "5 * foo" leaves 5.
INSTANTIATE_TEST_SUITE_P(
    Table, EvaluatorResults,
    ::testing::Values(
        Case{"3 + 4 * 2", 0, 11.0}, Case{"(3 + 4) * 2", 0, 14.0}, Case{"7 % 3", 0, 1.0},
        Case{"- 7 % 3", 0, -1.0}, Case{"10 - 2 - 3", 0, 5.0}, Case{"8 / 2 / 2", 0, 2.0},
        Case{"- 2 ^ 2", 0, 4.0}, Case{"2 ^ - 1", 0, 0.5}, Case{"2 ^ 3 ^ 2", 0, 8.0},
        Case{"2 * 3 ^ 2", 0, 18.0}, Case{"1 2", 0, 1.0}, Case{"3)", 0, 3.0}, Case{"1.2.3", 0, 1.2},
        Case{".5", 0, 0.5}, Case{"SIN(PI / 2)", 0, 1.0}, Case{"sgn(0)", 0, 1.0},
        Case{"sgn(-0.5)", 0, -1.0}, Case{"deg(pi)", 0, 180.0},
        Case{"rad(180)", 0, 3.141592653589793}, Case{"hypot(3, 4)", 0, 5.0},
        Case{"min(2, -3)", 0, -3.0}, Case{"max(2, -3)", 0, 2.0}, Case{"abs(-2.5)", 0, 2.5},
        Case{"floor(-1.5) + ceil(1.2)", 0, 0.0}, Case{"log(e)", 0, 1.0},
        Case{"log10(1000)", 0, 3.0}, Case{"sqrt(16)", 0, 4.0}, Case{"exp(0)", 0, 1.0},
        Case{"tanh(0) + cosh(0)", 0, 1.0}, Case{"atan(1) * 4", 0, 3.141592653589793},
        Case{"sin(0", 0, 0.0}, Case{"\t 5 \t", 0, 5.0},
        // Errors, with the partial result the levels had stored.
        Case{"8 / 0", 3, 8.0}, Case{"5 % 0", 3, 5.0}, Case{"8 / - 0", 3, 8.0}, Case{"", 9, 0.0},
        Case{"   ", 9, 0.0}, Case{"2 +", 1, 2.0}, Case{"2 $ 3", 1, 2.0}, Case{"(1 + 2", 2, 3.0},
        Case{"()", 8, 0.0}, Case{"min(1,)", 8, 0.0}, Case{"min(1)", 7, 0.0},
        Case{"min(1, 2, 3)", 7, 0.0}, Case{"foo(1)", 6, 0.0}, Case{"foo + 1", 4, 0.0},
        Case{"5 * foo", 4, 5.0}, Case{"*", 1, 0.0}, Case{"sin()", 8, 0.0}, Case{"sin(,1)", 8, 0.0},
        Case{")", 1, 0.0}, Case{"1e5", 0, 1.0}, Case{"1 + e5", 4, 1.0}));

// The position is a zero-based index into the text, or -1 when there is no place to point at. The
// token is the text being read or the name of the function at fault, and may be empty.
struct ErrorCase {
    std::string text;
    int code;
    int position;
    std::string token;
};

class EvaluatorErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(EvaluatorErrors, ReportPositionAndToken) {
    const ErrorCase& c = GetParam();
    Evaluator evaluator;
    double value = 0.0;
    bool assigned = false;
    ASSERT_EQ(evaluator.Evaluate(c.text, value, assigned), c.code) << c.text;
    EXPECT_EQ(evaluator.ErrorPosition(), c.position) << c.text;
    EXPECT_EQ(evaluator.ErrorToken(), c.token) << c.text;
}

// In "2 $ 3" index 2 is the bad character itself. For "min(1)" index 5 is the closing parenthesis,
// where the argument count is known to be wrong, yet the token is the function's name. An unknown
// variable is reported just past its name, index 3 for "foo", and names come back in lower case.
INSTANTIATE_TEST_SUITE_P(
    Table, EvaluatorErrors,
    ::testing::Values(ErrorCase{"2 $ 3", 1, 2, "$"}, ErrorCase{"min(1)", 7, 5, "min"},
                      ErrorCase{"foo + 1", 4, 3, "foo"}, ErrorCase{"FOO + 1", 4, 3, "foo"},
                      ErrorCase{"8 / 0", 3, 4, ""}, ErrorCase{"bar(2)", 6, 2, "bar"},
                      ErrorCase{"", 9, -1, ""}));

TEST(EvaluatorMessages, ReadAsTheUserSeesThem) {
    EXPECT_EQ(Evaluator::ErrorMessage(1), "Syntax error");
    EXPECT_EQ(Evaluator::ErrorMessage(2), "Unbalanced parenthesis");
    EXPECT_EQ(Evaluator::ErrorMessage(3), "Division by zero");
    EXPECT_EQ(Evaluator::ErrorMessage(4), "Unknown variable");
    EXPECT_EQ(Evaluator::ErrorMessage(5), "Maximum variables exceeded");
    EXPECT_EQ(Evaluator::ErrorMessage(6), "Unrecognised funtion");
    EXPECT_EQ(Evaluator::ErrorMessage(7), "Wrong number of arguments to funtion");
    EXPECT_EQ(Evaluator::ErrorMessage(8), "Missing an argument");
    EXPECT_EQ(Evaluator::ErrorMessage(9), "Empty expression");
    // Codes outside 1 to 9 give an empty text, so success and an unknown code read the same.
    EXPECT_EQ(Evaluator::ErrorMessage(0), "");
    EXPECT_EQ(Evaluator::ErrorMessage(10), "");
}

// Texts a user (or a damaged file) may type: each ends in a code, nothing is touched beyond
// the buffers, and the next evaluation starts clean.
TEST(EvaluatorHostileInput, EndsInAnErrorCodeOrAValueAndLeavesNoTrace) {
    struct Hostile {
        std::string text;
        int code;
        double value;
    };
    const std::string long_sum = [] {
        std::string s = "1";
        while (s.size() < 600)
            s += "+1";
        return s;
    }();
    // The cases probe limits from both sides. Sixty nested parentheses still evaluate, while 100
    // inside a call or 400 alone are a syntax error. A number of 31 digits is read and one of 40
    // is refused, whereas a long name is shortened and looked up. A logarithm of a negative number
    // is no error: it returns code 0 with NaN, so callers must check the value themselves.
    const Hostile cases[] = {
        // Cut to 299 characters: "1" and 149 "+1" are read, the rest is gone.
        {long_sum, 0, 150.0},
        {std::string(400, '('), 1, 0.0},  // nesting too deep
        {std::string(60, '(') + "1" + std::string(60, ')'), 0, 1.0},
        {"sin(" + std::string(100, '(') + "0", 1, 0.0},  // deep through calls
        {std::string(40, '9'), 1, 0.0},                  // number wider than a token
        {std::string(31, '1'), 0, 1111111111111111111111111111111.0},
        {std::string(200, 'a'), 4, 0.0},  // name cut to 15, unknown
        {std::string(250, '.'), 1, 0.0},
        {"\x80\xff", 1, 0.0},
        {std::string("1\0+5", 4), 0, 1.0},  // the text ends at a NUL
        {"=", 1, 0.0},
        {"x = = 1", 1, 0.0},
        {"min(1, 2, 3, 4, 5, 6)", 7, 0.0},
        {"log(-1)", 0, std::nan("")},
        {"1 / 0.0000", 3, 1.0},
        {"((((((((((", 1, 0.0},
        {"))))))", 1, 0.0},
        {",,,", 1, 0.0},
        {"_", 4, 0.0},
    };
    // One evaluator serves all the cases, so state left by one bad text would show up in the next.
    Evaluator evaluator;
    for (const Hostile& c : cases) {
        double value = -1.0;
        bool assigned = false;
        EXPECT_EQ(evaluator.Evaluate(c.text, value, assigned), c.code) << c.text.substr(0, 40);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.text;
        else
            EXPECT_DOUBLE_EQ(value, c.value) << c.text.substr(0, 40);
        EXPECT_LE(evaluator.ErrorToken().size(), 31u);
        EXPECT_GE(evaluator.ErrorPosition(), -1);
        // At most 299 characters are kept, so the last valid index is 298, even for the longer
        // texts.
        EXPECT_LT(evaluator.ErrorPosition(), 299);
        // A fresh scanner afterwards.
        double next = 0.0;
        // A nesting count or error left over from the hostile text would make this simple sum
        // fail.
        EXPECT_EQ(evaluator.Evaluate("1 + 1", next, assigned), 0);
        EXPECT_EQ(next, 2.0);
    }
}

TEST(EvaluatorVariables, AssignReadAndRemove) {
    Evaluator evaluator;
    double value = 0.0;
    bool assigned = false;
    ASSERT_EQ(evaluator.Evaluate("x = 3", value, assigned), 0);
    EXPECT_EQ(value, 3.0);
    EXPECT_TRUE(assigned);
    ASSERT_EQ(evaluator.Evaluate("X * 2", value, assigned), 0);
    EXPECT_EQ(value, 6.0);
    EXPECT_FALSE(assigned);
    // A value other than 0 is put in first, so the 0 found after the removal must come from
    // Evaluate.
    value = 7.0;
    ASSERT_EQ(evaluator.Evaluate("x =", value, assigned), 0);
    EXPECT_TRUE(assigned);
    EXPECT_EQ(value, 0.0);  // set to 0 before parsing; a removal writes nothing
    EXPECT_EQ(evaluator.Evaluate("x", value, assigned), 4);
    // An assignment inside parentheses counts.
    ASSERT_EQ(evaluator.Evaluate("(a = 2) + a", value, assigned), 0);
    // The group is evaluated first and stores a = 2, so the second operand reads 2 and the sum is
    // 4. The flag reports only an assignment that is the whole formula, so it goes back to false
    // here.
    EXPECT_EQ(value, 4.0);
    EXPECT_FALSE(assigned);
    // Assigned before the error stays assigned.
    EXPECT_EQ(evaluator.Evaluate("(b = 5) + nope", value, assigned), 4);
    // The left operand was already stored as the partial result when the unknown name stopped the
    // evaluation.
    EXPECT_EQ(value, 5.0);
    double b = 0.0;
    EXPECT_TRUE(evaluator.GetValue("b", b));
    EXPECT_EQ(b, 5.0);
}

TEST(EvaluatorVariables, AVariableHidesAConstant) {
    Evaluator evaluator;
    double value = 0.0;
    bool assigned = false;
    ASSERT_EQ(evaluator.Evaluate("pi = 3", value, assigned), 0);
    ASSERT_EQ(evaluator.Evaluate("pi", value, assigned), 0);
    EXPECT_EQ(value, 3.0);
    // Removing the variable uncovers the constant, which was hidden and not overwritten. A second
    // removal finds no variable and returns false.
    ASSERT_TRUE(evaluator.ClearVariable("pi"));
    ASSERT_EQ(evaluator.Evaluate("pi", value, assigned), 0);
    EXPECT_EQ(value, 3.141592653589793);
    EXPECT_FALSE(evaluator.ClearVariable("pi"));
}

TEST(EvaluatorVariables, LongNamesAreKeptByTheirFirstFifteenLetters) {
    Evaluator evaluator;
    double value = 0.0;
    bool assigned = false;
    ASSERT_EQ(evaluator.Evaluate("abcdefghijklmnopqrst = 4", value, assigned), 0);
    // Both names share the letters a to o, the first fifteen, so this reads the 4 stored above and
    // gives 5.
    ASSERT_EQ(evaluator.Evaluate("abcdefghijklmnoXYZ + 1", value, assigned), 0);
    EXPECT_EQ(value, 5.0);
    double direct = 0.0;
    EXPECT_TRUE(evaluator.GetValue("abcdefghijklmno", direct));
    EXPECT_EQ(direct, 4.0);
    // Setting by the long name again replaces the stored entry instead of adding one.
    ASSERT_TRUE(evaluator.SetVariable("abcdefghijklmnopqrst", 9.0));
    // One removal must be enough: had the long name added a second entry, the lookup below would
    // still find it.
    ASSERT_TRUE(evaluator.ClearVariable("abcdefghijklmno"));
    EXPECT_FALSE(evaluator.GetValue("abcdefghijklmno", direct));
}

TEST(EvaluatorVariables, FiftyAtMost) {
    Evaluator evaluator;
    double value = 0.0;
    bool assigned = false;
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(evaluator.Evaluate("v" + std::to_string(i) + " = " + std::to_string(i), value,
                                     assigned),
                  0);
    EXPECT_EQ(evaluator.Evaluate("extra = 1", value, assigned), 5);
    // The right side is evaluated before the store fails, so the value is 1 although nothing was
    // kept.
    EXPECT_EQ(value, 1.0);
    EXPECT_FALSE(evaluator.SetVariable("another", 2.0));
    // Re-assigning an existing name still works: it frees its own entry first.
    ASSERT_EQ(evaluator.Evaluate("v7 = 70", value, assigned), 0);
    ASSERT_EQ(evaluator.Evaluate("v7 + v49", value, assigned), 0);
    // 70 from the new v7 plus the untouched 49; the old v7 would have given 56.
    EXPECT_EQ(value, 119.0);
    // The freed entry is reused.
    ASSERT_TRUE(evaluator.ClearVariable("v3"));
    EXPECT_TRUE(evaluator.SetVariable("another", 2.0));
}

TEST(EvaluatorVariables, UnderscoreNamesReadTheEnvironment) {
    ::setenv("vl_shape_gain", "2.5", 1);
    ::unsetenv("vl_shape_unset");
    Evaluator evaluator;
    double value = 0.0;
    bool assigned = false;
    // The leading underscore is dropped and the name put in lower case before the environment
    // lookup, so this finds vl_shape_gain. A variable set in capitals could not be reached this
    // way where environment names are case-sensitive.
    ASSERT_EQ(evaluator.Evaluate("_VL_SHAPE_GAIN * 2", value, assigned), 0);
    EXPECT_EQ(value, 5.0);
    EXPECT_EQ(evaluator.Evaluate("_vl_shape_unset", value, assigned), 4);
    EXPECT_EQ(evaluator.ErrorToken(), "_vl_shape_unset");
    ::unsetenv("vl_shape_gain");
}

TEST(EvaluatorVariables, OneTableForAllAndEachConstructorEmptiesIt) {
    Evaluator first;
    ASSERT_TRUE(first.SetVariable("k", 2.0));
    double value = 0.0;
    bool assigned = false;
    {
        Evaluator reader_before;  // empties the table shared with the first
        EXPECT_EQ(first.Evaluate("k", value, assigned), 4);
        ASSERT_TRUE(reader_before.SetVariable("k", 3.0));
        ASSERT_EQ(first.Evaluate("k", value, assigned), 0);
        EXPECT_EQ(value, 3.0);
    }
    // An evaluator with a record of its own neither sees nor clears the shared variables.
    EvaluatorState own;
    Evaluator separate(own);
    EXPECT_FALSE(separate.GetValue("k", value));
    ASSERT_TRUE(separate.SetVariable("k", 8.0));
    // Still 3: neither the end of the inner evaluator nor the separate record's own k = 8 changed
    // the shared table.
    ASSERT_EQ(first.Evaluate("k", value, assigned), 0);
    EXPECT_EQ(value, 3.0);
}

}  // namespace
