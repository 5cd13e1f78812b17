// Evaluator: the value of a one-line arithmetic formula with variables, the constants "pi" and
// "e" and a fixed set of functions. The wave shaper with a formula sets "x" and evaluates the
// user's text once per point of its curve.
//
// All evaluators share one state record (variable table, scanner, last error), so one
// evaluation at a time in the whole program; each constructor empties the shared variables.
// An evaluator may instead be bound to a state record of its own (for a second thread that
// must not touch the shared one).
//
// User text is untrusted: it is cut to kMaxText characters, tokens never overrun their
// buffers, nesting is bounded, and every bad input ends in an error code, never a crash. No
// allocation, no exceptions, no locks: it may run on the audio thread with a private record.
#pragma once

#include <string_view>

struct EvaluatorState {
    static constexpr int kVariableCount = 50;
    static constexpr int kMaxName = 15;
    static constexpr int kMaxToken = 31;
    static constexpr int kMaxText = 299;

    enum TokenKind { kEnd = 0, kName = 1, kDelimiter = 2, kNumber = 3 };

    struct Variable {
        char name[kMaxName + 1] = {};
        double value = 0.0;
    };
    Variable variables[kVariableCount];

    // Scanner.
    char text[kMaxText + 1] = {};
    int cursor = 0;
    char token[kMaxToken + 1] = {};
    int token_kind = kEnd;
    int depth = 0;

    // Last error.
    int error_code = 0;
    int error_position = 0;
    char error_token[kMaxToken + 1] = {};
};

class Evaluator {
public:
    enum Error {
        kOk = 0,
        kSyntaxError = 1,
        kUnbalancedParenthesis = 2,
        kDivisionByZero = 3,
        kUnknownVariable = 4,
        kTooManyVariables = 5,
        kUnknownFunction = 6,
        kWrongArgumentCount = 7,
        kMissingArgument = 8,
        kEmptyExpression = 9,
    };
    // Nesting of parentheses and function calls beyond this is refused as a syntax error.
    static constexpr int kMaxDepth = 64;

    // Bound to the shared record, whose variables it empties.
    Evaluator();
    // Bound to a caller's record (which must outlive it), whose variables it empties.
    explicit Evaluator(EvaluatorState& own_state);
    virtual ~Evaluator() = default;
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    bool SetVariable(std::string_view name, double value);
    bool ClearVariable(std::string_view name);
    bool GetValue(std::string_view name, double& value) const;
    // One statement; 0 or an error code. value is 0 before parsing and keeps whatever partial
    // result the parse stored; assigned is written only on success.
    int Evaluate(std::string_view text, double& value, bool& assigned);

    int LastError() const { return state_->error_code; }
    int ErrorPosition() const { return state_->error_position; }
    std::string_view ErrorToken() const { return state_->error_token; }
    // "" for 0 and codes outside 1 to 9.
    static std::string_view ErrorMessage(int code);

    // The record every default-constructed evaluator uses.
    static EvaluatorState& SharedState();

private:
    void ClearAll();
    bool NextToken();
    bool ParseStatement(double& result, bool& assigned);
    bool ParseSum(double& result);
    bool ParseProduct(double& result);
    bool ParsePower(double& result);
    bool ParsePrimary(double& result);
    bool ParseFunctionCall(double& result);
    bool Raise(int code);
    char CharAtCursor() const { return state_->text[state_->cursor]; }
    bool TokenIs(char delimiter) const;

    EvaluatorState* state_;
};
