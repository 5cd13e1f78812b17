/*
 * Evaluates a line of arithmetic by recursive descent, computing values as it reads instead of
 * building a tree. Evaluate copies the text in lower case into the state record, loads the first
 * token and calls ParseStatement, from which control descends through sums, products and powers to
 * primaries; parentheses and call arguments lead back up to ParseStatement. Each parse step
 * expects its first token to be loaded already and leaves the first token it does not use. When a
 * step returns false, Raise has already recorded the error, and callers just pass the false on.
 */
#include "module_docs/waveshaper/evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/text_number.h"

namespace {

using Function = double (*)(double, double, double);

struct NamedConstant {
    const char* name;
    double value;
};

// All functions share one three-argument signature so that a single table can hold them; a row's
// count says how many the user must write.
struct FunctionRow {
    const char* name;
    int arguments;
    Function function;
};

constexpr NamedConstant kConstants[] = {
    {"pi", 3.141592653589793},
    {"e", 2.718281828459045},
    {"", 0.0},
};

// Names must be lower case, as the text is lowered before the lookup, and at most 15 characters,
// as longer name tokens are cut. The row with the empty name ends the search and must stay last.
// Here sgn gives 1 for zero.
constexpr FunctionRow kFunctions[] = {
    {"sin", 1, [](double a, double, double) { return std::sin(a); }},
    {"cos", 1, [](double a, double, double) { return std::cos(a); }},
    {"tan", 1, [](double a, double, double) { return std::tan(a); }},
    {"asin", 1, [](double a, double, double) { return std::asin(a); }},
    {"acos", 1, [](double a, double, double) { return std::acos(a); }},
    {"atan", 1, [](double a, double, double) { return std::atan(a); }},
    {"sinh", 1, [](double a, double, double) { return std::sinh(a); }},
    {"cosh", 1, [](double a, double, double) { return std::cosh(a); }},
    {"tanh", 1, [](double a, double, double) { return std::tanh(a); }},
    {"exp", 1, [](double a, double, double) { return std::exp(a); }},
    {"log", 1, [](double a, double, double) { return std::log(a); }},
    {"log10", 1, [](double a, double, double) { return std::log10(a); }},
    {"sqrt", 1, [](double a, double, double) { return std::sqrt(a); }},
    {"floor", 1, [](double a, double, double) { return std::floor(a); }},
    {"ceil", 1, [](double a, double, double) { return std::ceil(a); }},
    {"abs", 1, [](double a, double, double) { return std::fabs(a); }},
    {"hypot", 2, [](double a, double b, double) { return std::sqrt(a * a + b * b); }},
    {"deg", 1, [](double a, double, double) { return a * 57.29577951308232; }},
    {"rad", 1, [](double a, double, double) { return a * 0.017453292519943295; }},
    {"sgn", 1, [](double a, double, double) { return a < 0 ? -1.0 : 1.0; }},
    {"min", 2, [](double a, double b, double) { return a < b ? a : b; }},
    {"max", 2, [](double a, double b, double) { return a > b ? a : b; }},
    {"", 0, nullptr},
};

// Indexed by error code, so the order must follow Evaluator::Error.
constexpr std::string_view kMessages[] = {
    "",
    "Syntax error",
    "Unbalanced parenthesis",
    "Division by zero",
    "Unknown variable",
    "Maximum variables exceeded",
    "Unrecognised funtion",
    "Wrong number of arguments to funtion",
    "Missing an argument",
    "Empty expression",
};

// More slots than any function in the table takes, so surplus arguments are still parsed and
// counted: "min(1,2,3)" reaches a count of 3 and is refused as a wrong number of arguments.
constexpr int kArgumentSlots = 4;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_delimiter(char c) {
    // strchr also finds the terminating NUL, so without the first test the end of the text would
    // count as a delimiter and the scanner would step past it.
    return c != '\0' && std::strchr("+-*/%^(),=", c) != nullptr;
}

// Names are compared and stored cut to the table's width.
std::string_view cut_name(std::string_view name) {
    return name.substr(0, std::min<size_t>(name.size(), EvaluatorState::kMaxName));
}

void copy_name(char (&to)[EvaluatorState::kMaxName + 1], std::string_view name) {
    const std::string_view cut = cut_name(name);
    std::memcpy(to, cut.data(), cut.size());
    to[cut.size()] = '\0';
}

}  // namespace

EvaluatorState& Evaluator::SharedState() {
    static EvaluatorState shared;
    return shared;
}

Evaluator::Evaluator() : state_(&SharedState()) {
    ClearAll();
}

Evaluator::Evaluator(EvaluatorState& own_state) : state_(&own_state) {
    ClearAll();
}

void Evaluator::ClearAll() {
    for (EvaluatorState::Variable& v : state_->variables)
        v = EvaluatorState::Variable{};
}

std::string_view Evaluator::ErrorMessage(int code) {
    if (code < 1 || code > 9)
        return {};
    return kMessages[code];
}

// Compares the cut name, since that is the form SetVariable stores. Returns whether a variable was
// removed.
bool Evaluator::ClearVariable(std::string_view name) {
    const std::string_view cut = cut_name(name);
    for (EvaluatorState::Variable& v : state_->variables) {
        if (v.name[0] != '\0' && cut == v.name) {
            v = EvaluatorState::Variable{};
            return true;
        }
    }
    return false;
}

// Removing the old entry first frees its slot, so an existing variable can be changed even when
// all 50 slots are taken. False means that no slot was free for a new name.
bool Evaluator::SetVariable(std::string_view name, double value) {
    // Cut before removing, so a long name replaces its stored (cut) self instead of doubling.
    ClearVariable(name);
    for (EvaluatorState::Variable& v : state_->variables) {
        if (v.name[0] == '\0') {
            copy_name(v.name, name);
            v.value = value;
            return true;
        }
    }
    return false;
}

bool Evaluator::GetValue(std::string_view name, double& value) const {
    // A leading underscore bypasses the variable table: the rest of the name is looked up in the
    // process environment and its text read as a number.
    if (!name.empty() && name[0] == '_') {
        char variable[EvaluatorState::kMaxToken + 1];
        const std::string_view rest = name.substr(1, EvaluatorState::kMaxToken);
        std::memcpy(variable, rest.data(), rest.size());
        variable[rest.size()] = '\0';
        const char* text = std::getenv(variable);
        if (text == nullptr)
            return false;
        value = vl::parse_double(text);
        return true;
    }
    // Variables are searched before the constants, so after "e=2" the name e gives 2 until that
    // variable is cleared.
    for (const EvaluatorState::Variable& v : state_->variables) {
        if (v.name[0] != '\0' && name == v.name) {
            value = v.value;
            return true;
        }
    }
    for (const NamedConstant* c = kConstants; c->name[0] != '\0'; ++c) {
        if (name == c->name) {
            value = c->value;
            return true;
        }
    }
    return false;
}

// Records the code, position and current token, and returns false so that a parse step can fail
// with "return Raise(...)". The position is the character before the cursor, which is already past
// the token and any blanks after it; an empty text gives -1.
bool Evaluator::Raise(int code) {
    state_->error_code = code;
    state_->error_position = state_->cursor - 1;
    std::memcpy(state_->error_token, state_->token, sizeof state_->token);
    return false;
}

bool Evaluator::TokenIs(char delimiter) const {
    return state_->token_kind == EvaluatorState::kDelimiter && state_->token[0] == delimiter;
}

// Loads the next token and skips the blanks on both sides of it. Skipping those after it lets
// CharAtCursor show the next meaningful character, which is how "a = 2" is seen as an assignment
// and "sin (x)" as a call.
bool Evaluator::NextToken() {
    EvaluatorState& s = *state_;
    // The end of the text is not a failure: no branch below matches it, so the token stays kEnd
    // and the result is true.
    s.token_kind = EvaluatorState::kEnd;
    s.token[0] = '\0';
    while (is_blank(s.text[s.cursor]))
        ++s.cursor;
    const char c = s.text[s.cursor];
    if (is_delimiter(c)) {
        s.token_kind = EvaluatorState::kDelimiter;
        s.token[0] = c;
        s.token[1] = '\0';
        ++s.cursor;
    } else if (is_digit(c) || c == '.') {
        s.token_kind = EvaluatorState::kNumber;
        int n = 0;
        // Takes digits and dots only, so there is no exponent notation: in "2e3" the number token
        // is "2".
        while (is_digit(s.text[s.cursor]) || s.text[s.cursor] == '.') {
            if (n == EvaluatorState::kMaxToken) {
                // Cutting the digits would silently change the number's magnitude.
                s.token[n] = '\0';
                return Raise(Evaluator::kSyntaxError);
            }
            s.token[n++] = s.text[s.cursor++];
        }
        s.token[n] = '\0';
    } else if (is_letter(c) || c == '_') {
        s.token_kind = EvaluatorState::kName;
        int n = 0;
        while (is_letter(s.text[s.cursor]) || is_digit(s.text[s.cursor]) ||
               s.text[s.cursor] == '_') {
            // Characters beyond the fifteenth are dropped but still consumed, so the cursor lands
            // after the whole name.
            if (n < EvaluatorState::kMaxName)
                s.token[n++] = s.text[s.cursor];
            ++s.cursor;
        }
        s.token[n] = '\0';
    } else if (c != '\0') {
        // Steps over the bad character first, so that the position Raise records is that
        // character's own: in "2$" it is 1.
        ++s.cursor;
        s.token[0] = c;
        s.token[1] = '\0';
        return Raise(Evaluator::kSyntaxError);
    }
    while (is_blank(s.text[s.cursor]))
        ++s.cursor;
    return true;
}

// Resets the scanner and the last error but not the variables, so what one call assigns can be
// used by the next. For "1+2*3" the sum takes 1, the product returns 6 and value becomes 7.
int Evaluator::Evaluate(std::string_view text, double& value, bool& assigned) {
    EvaluatorState& s = *state_;
    // Text beyond the scanner's buffer is cut; an embedded NUL ends the text there.
    const size_t length = std::min<size_t>(text.size(), EvaluatorState::kMaxText);
    std::memcpy(s.text, text.data(), length);
    s.text[length] = '\0';
    for (size_t i = 0; i < length; ++i) {
        if (s.text[i] >= 'A' && s.text[i] <= 'Z')
            s.text[i] = static_cast<char>(s.text[i] - 'A' + 'a');
    }
    s.cursor = 0;
    s.depth = 0;
    s.token[0] = '\0';
    s.token_kind = EvaluatorState::kEnd;
    s.error_code = 0;
    s.error_position = 0;
    s.error_token[0] = '\0';

    value = 0.0;
    if (!NextToken())
        return s.error_code;
    if (s.token_kind == EvaluatorState::kEnd) {
        Raise(kEmptyExpression);
        return s.error_code;
    }
    bool was_assignment = false;
    if (!ParseStatement(value, was_assignment))
        return s.error_code;
    assigned = was_assignment;
    return kOk;
}

// Handles "name = sum" or a plain sum. An assignment also yields its value: "a=2+3" stores 5 in a
// and returns 5.
bool Evaluator::ParseStatement(double& result, bool& assigned) {
    EvaluatorState& s = *state_;
    assigned = false;
    if (s.token_kind == EvaluatorState::kName && CharAtCursor() == '=') {
        char name[EvaluatorState::kMaxName + 1];
        // The name is copied because the next token overwrites the buffer.
        copy_name(name, s.token);
        // The first call loads the "=", the second the token after it.
        if (!NextToken() || !NextToken())
            return false;
        // An assignment with nothing after the "=" deletes the variable and leaves the result as
        // it was.
        if (s.token_kind == EvaluatorState::kEnd) {
            ClearVariable(name);
            assigned = true;
            return true;
        }
        if (!ParseSum(result))
            return false;
        if (!SetVariable(name, result))
            return Raise(kTooManyVariables);
        assigned = true;
        return true;
    }
    return ParseSum(result);
}

// Applies each term as soon as it is read, so equal operators group from the left: "8-3-2" is 5 -
// 2 = 3.
bool Evaluator::ParseSum(double& result) {
    if (!ParseProduct(result))
        return false;
    while (TokenIs('+') || TokenIs('-')) {
        const char op = state_->token[0];
        if (!NextToken())
            return false;
        double term = 0.0;
        if (!ParseProduct(term))
            return false;
        result = op == '+' ? result + term : result - term;
    }
    return true;
}

bool Evaluator::ParseProduct(double& result) {
    if (!ParsePower(result))
        return false;
    while (TokenIs('*') || TokenIs('/') || TokenIs('%')) {
        const char op = state_->token[0];
        if (!NextToken())
            return false;
        double factor = 0.0;
        if (!ParsePower(factor))
            return false;
        if (op == '*') {
            result *= factor;
        } else {
            // Covers "%" as well, where fmod would return NaN. The result still holds the left
            // side at this point, so "6/0" fails with a value of 6.
            if (factor == 0.0)
                return Raise(kDivisionByZero);
            result = op == '/' ? result / factor : std::fmod(result, factor);
        }
    }
    return true;
}

bool Evaluator::ParsePower(double& result) {
    // Takes one optional sign before a primary. The sign belongs to the operand and is applied
    // before the power: "-2^2" is 4, and "2^-1" is 0.5. A second sign, as in "--2", reaches
    // ParsePrimary and is a syntax error.
    auto signed_primary = [this](double& into) {
        bool negative = false;
        if (TokenIs('+') || TokenIs('-')) {
            negative = state_->token[0] == '-';
            if (!NextToken())
                return false;
        }
        if (!ParsePrimary(into))
            return false;
        if (negative)
            into = -into;
        return true;
    };
    if (!signed_primary(result))
        return false;
    if (TokenIs('^')) {
        if (!NextToken())
            return false;
        double exponent = 0.0;
        if (!signed_primary(exponent))
            return false;
        result = std::pow(result, exponent);
    }
    return true;
}

bool Evaluator::ParsePrimary(double& result) {
    EvaluatorState& s = *state_;
    // Parentheses and calls recurse: user text must not exhaust the stack.
    if (s.depth >= kMaxDepth)
        return Raise(kSyntaxError);
    // Lowers the depth again on every return path, including the errors, so neighbouring groups do
    // not add up.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(s.depth);

    if (TokenIs('(')) {
        if (!NextToken())
            return false;
        if (TokenIs(')'))
            return Raise(kMissingArgument);
        bool assigned = false;
        // A full statement may stand in parentheses: "(a=2)*3" sets a and gives 6. The local flag
        // is dropped, so the whole formula is not reported as an assignment.
        if (!ParseStatement(result, assigned))
            return false;
        if (!TokenIs(')'))
            return Raise(kUnbalancedParenthesis);
        return NextToken();
    }
    if (s.token_kind == EvaluatorState::kNumber) {
        result = vl::parse_double(s.token);
        return NextToken();
    }
    if (s.token_kind == EvaluatorState::kName) {
        // The character after a name decides its meaning, so a variable may share its name with a
        // function.
        if (CharAtCursor() == '(')
            return ParseFunctionCall(result);
        if (!GetValue(s.token, result))
            return Raise(kUnknownVariable);
        return NextToken();
    }
    return Raise(kSyntaxError);
}

// Finds the function before reading its arguments, so an unknown name is reported ahead of errors
// inside the parentheses. The row is kept because the token holding the name is soon overwritten.
bool Evaluator::ParseFunctionCall(double& result) {
    EvaluatorState& s = *state_;
    const FunctionRow* row = kFunctions;
    while (row->name[0] != '\0' && std::strcmp(row->name, s.token) != 0)
        ++row;
    if (row->name[0] == '\0')
        return Raise(kUnknownFunction);
    if (!NextToken())  // the opening parenthesis
        return false;
    double arguments[kArgumentSlots] = {};
    int count = 0;
    do {
        // Steps over the opening parenthesis the first time and over a comma after that. A comma
        // or closing parenthesis found next means an empty argument, as in "sin()" or "min(1,)".
        if (!NextToken())
            return false;
        if (TokenIs(')') || TokenIs(','))
            return Raise(kMissingArgument);
        arguments[count] = 0.0;
        bool assigned = false;
        if (!ParseStatement(arguments[count], assigned))
            return false;
        ++count;
    } while (count < kArgumentSlots && TokenIs(','));
    // Whatever comes next is taken: a missing closing parenthesis goes unreported.
    if (!NextToken())
        return false;
    if (count != row->arguments) {
        // Puts the function's name back into the token, so that the recorded error shows it and
        // not whatever followed the call.
        std::memcpy(s.token, row->name, std::strlen(row->name) + 1);
        return Raise(kWrongArgumentCount);
    }
    // Slots that were not filled are 0. A result outside the function's domain, such as the NaN of
    // sqrt(-1), is passed on as a value and raises no error.
    result = row->function(arguments[0], arguments[1], arguments[2]);
    return true;
}
