/*
 * Applies a formula's sign and percent operators in place to a value already computed. Both entry
 * points turn text into a number first, then store a Number. A worksheet error stays in the value
 * under a success status; only a postfix operator other than "%" fails the call.
 */
#include "calc/OperatorApplication.h"

#include "base/EvaluationStatus.h"
#include "base/StrictNumber.h"
#include "formula/FormulaTables.h"
#include "formula/ParseTree.h"

namespace Vexlor::ExcelFormulas::Calculation {

namespace {

// A String becomes its number, or "#VALUE!" when the whole text is none.
// Returns false when the value is final (an error).
bool ReadStringOperand(CalculationResult& value) {
    if (value.IsKind(ResultKind::Error)) return false;
    if (value.IsKind(ResultKind::String)) {
        double number = 0.0;
        if (Vexlor::ParseStrictDouble(value.GetString(), &number)) {
            value.SetNumber(number);
        } else {
            value.SetError(ErrorValue);
            return false;
        }
    }
    return true;
}

// String and Error cannot arrive here, because ReadStringOperand has already converted or stopped
// them; Blank counts as 0.
double OperandNumber(const CalculationResult& value) {
    switch (value.Kind()) {
        case ResultKind::Number:
        case ResultKind::Logical:
        case ResultKind::Array: return value.ToNumber();
        case ResultKind::Blank:
        case ResultKind::String:
        case ResultKind::Error: return 0.0;
    }
    return 0.0;
}

}  // namespace

std::uint16_t ApplyPrefixOperators(const Formula& node, CalculationResult& value) {
    const auto& prefix = node.PrefixOperators();
    if (prefix.empty()) return StatusSuccess;
    bool negate = false;
    for (const Operator& op : prefix) {
        if (op.Id() == kOperatorMinus) negate = !negate;
    }
    if (!ReadStringOperand(value)) return StatusSuccess;
    // An even count of minus signs ends here, so a Logical under "--" stays Logical.
    if (!negate) return StatusSuccess;
    value.SetNumber(-OperandNumber(value));
    return StatusSuccess;
}

std::uint16_t ApplyPostfixOperators(const Formula& node, CalculationResult& value) {
    const auto& postfix = node.PostfixOperators();
    if (postfix.empty()) return StatusSuccess;
    // All operators are checked before the value is touched, so a refused call leaves it as it
    // was.
    for (const Operator& op : postfix) {
        if (op.Id() != kOperatorPercent) return StatusSyntaxError;
    }
    if (!ReadStringOperand(value)) return StatusSuccess;
    double number = OperandNumber(value);
    // "50%%" gives 50 * 0.01 * 0.01, about 0.005.
    for (std::size_t i = 0; i < postfix.size(); ++i) number *= 0.01;
    value.SetNumber(number);
    return StatusSuccess;
}

}  // namespace Vexlor::ExcelFormulas::Calculation
