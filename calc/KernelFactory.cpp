/*
 * Turns a function call of the parse tree into a value. EvaluateFunction finds the kernel, has
 * EvaluateArguments build the argument list, runs the kernel on it and applies the call's own
 * operators. Arguments that are formulas or calls are evaluated recursively, so the depth follows
 * the nesting of the tree. Failure travels in two ways: an error value such as #DIV/0! is a result
 * with a success status, while a status is thrown inside a call and returned at its edge.
 * Creating, finding and listing kernels all rest on the switch in WithKernelType.
 */
#include "calc/KernelFactory.h"

#include <type_traits>

#include "calc/AggregateKernels.h"
#include "calc/CalculationTree.h"
#include "calc/InformationKernels.h"
#include "calc/KernelTable.h"
#include "calc/MathKernels.h"
#include "calc/OperatorApplication.h"
#include "calc/PowerKernels.h"
#include "calc/ReferenceKernels.h"
#include "calc/RoundingKernels.h"
#include "formula/CellReferenceNodes.h"

namespace Vexlor::ExcelFormulas::Calculation {
namespace {

// Names a kernel class as a value.
template <typename Kernel>
struct KernelType {};

// An argument's value into value (a fresh default value).
std::uint16_t EvaluateArgument(const ParseTreeNode& child, const CellPosition& current,
                               CalculationResult& value) {
    // The kind decides the cast, so each case must name the class that reports it. A nested call
    // returns its kernel's thrown status here, and EvaluateArguments throws it again.
    switch (child.Kind()) {
        case NodeKind::Formula: return EvaluateFormula(static_cast<const Formula&>(child), current, value);
        case NodeKind::Function: return EvaluateFunction(static_cast<const Function&>(child), current, value);
        case NodeKind::Constant: return static_cast<const Constant&>(child).Evaluate(value);
        case NodeKind::CellReference: return static_cast<const CellReference&>(child).Evaluate(value);
        case NodeKind::Operator:
        case NodeKind::Name: break;
    }
    ThrowStatus(StatusInvalidArgument);
}

// A single-cell reference with no operators of its own, perhaps inside
// parentheses that add nothing.
bool IsBareCellReference(const ParseTreeNode& child) {
    const ParseTreeNode* node = &child;
    // For ((A1)) the loop passes two Formula nodes and reaches the reference. A formula such as
    // A1+1 has more than one child, so the loop stops on it and the kind test below refuses it.
    while (node->Kind() == NodeKind::Formula && node->Children().size() == 1) {
        const auto& formula = static_cast<const Formula&>(*node);
        // An operator on the parentheses, as in (A1)%, changes the value, so one at any level
        // rules the argument out.
        if (!formula.PrefixOperators().empty() || !formula.PostfixOperators().empty()) return false;
        node = formula.Children().front().get();
        if (!node) return false;
    }
    if (node->Kind() != NodeKind::CellReference) return false;
    const auto& reference = static_cast<const CellReference&>(*node);
    return reference.Type() == ReferenceType::Single && reference.PrefixOperators().empty() &&
           reference.PostfixOperators().empty();
}

}  // namespace

namespace {

// Hands the kernel class of a function id to use (KernelType<void> for an
// id without one): the one list of kernels, for making and for finding.
template <typename Use>
auto WithKernelType(std::uint32_t id, Use use) {
    // Case labels must be constants, so FunctionIdOf runs at compile time, and two cases with the
    // same id do not compile. The return type is deduced, so use must return the same type for
    // every tag. A new kernel needs a case here and a row in kKernelTable, which HasKernel reads.
    switch (id) {
        case FunctionIdOf(u"ABS"): return use(KernelType<Abs>{});
        case FunctionIdOf(u"ACOS"): return use(KernelType<ACos>{});
        case FunctionIdOf(u"ACOSH"): return use(KernelType<ACosH>{});
        case FunctionIdOf(u"ADDRESS"): return use(KernelType<Address>{});
        case FunctionIdOf(u"AND"): return use(KernelType<And>{});
        case FunctionIdOf(u"ASIN"): return use(KernelType<ASin>{});
        case FunctionIdOf(u"ASINH"): return use(KernelType<ASinH>{});
        case FunctionIdOf(u"ATAN"): return use(KernelType<ATan>{});
        case FunctionIdOf(u"ATAN2"): return use(KernelType<ATan2>{});
        case FunctionIdOf(u"ATANH"): return use(KernelType<ATanH>{});
        case FunctionIdOf(u"AVERAGE"): return use(KernelType<Average>{});
        case FunctionIdOf(u"CEILING"): return use(KernelType<Ceiling>{});
        case FunctionIdOf(u"CHOOSE"): return use(KernelType<Choose>{});
        case FunctionIdOf(u"COLUMN"): return use(KernelType<Column>{});
        case FunctionIdOf(u"COLUMNS"): return use(KernelType<Columns>{});
        case FunctionIdOf(u"COMBIN"): return use(KernelType<Combin>{});
        case FunctionIdOf(u"COS"): return use(KernelType<Cos>{});
        case FunctionIdOf(u"COSH"): return use(KernelType<CosH>{});
        case FunctionIdOf(u"COUNT"): return use(KernelType<Count>{});
        case FunctionIdOf(u"COUNTA"): return use(KernelType<CountA>{});
        case FunctionIdOf(u"COUNTBLANK"): return use(KernelType<CountBlank>{});
        case FunctionIdOf(u"DEGREES"): return use(KernelType<Degrees>{});
        case FunctionIdOf(u"ECMA.CEILING"): return use(KernelType<EcmaCeiling>{});
        case FunctionIdOf(u"EVEN"): return use(KernelType<Even>{});
        case FunctionIdOf(u"EXP"): return use(KernelType<Exp>{});
        case FunctionIdOf(u"FACT"): return use(KernelType<Fact>{});
        case FunctionIdOf(u"FACTDOUBLE"): return use(KernelType<FactDouble>{});
        case FunctionIdOf(u"FALSE"): return use(KernelType<False>{});
        case FunctionIdOf(u"FLOOR"): return use(KernelType<Floor>{});
        case FunctionIdOf(u"GCD"): return use(KernelType<Gcd>{});
        case FunctionIdOf(u"IF"): return use(KernelType<If>{});
        case FunctionIdOf(u"INT"): return use(KernelType<Int>{});
        case FunctionIdOf(u"ISBLANK"): return use(KernelType<IsBlank>{});
        case FunctionIdOf(u"ISEVEN"): return use(KernelType<IsEven>{});
        case FunctionIdOf(u"ISLOGICAL"): return use(KernelType<IsLogical>{});
        case FunctionIdOf(u"ISNONTEXT"): return use(KernelType<IsNonText>{});
        case FunctionIdOf(u"ISNUMBER"): return use(KernelType<IsNumber>{});
        case FunctionIdOf(u"ISO.CEILING"): return use(KernelType<IsoCeiling>{});
        case FunctionIdOf(u"ISODD"): return use(KernelType<IsOdd>{});
        case FunctionIdOf(u"ISREF"): return use(KernelType<IsRef>{});
        case FunctionIdOf(u"ISTEXT"): return use(KernelType<IsText>{});
        case FunctionIdOf(u"LCM"): return use(KernelType<Lcm>{});
        case FunctionIdOf(u"LN"): return use(KernelType<Ln>{});
        case FunctionIdOf(u"LOG"): return use(KernelType<Log>{});
        case FunctionIdOf(u"LOG10"): return use(KernelType<Log10>{});
        case FunctionIdOf(u"MAX"): return use(KernelType<Max>{});
        case FunctionIdOf(u"MAXA"): return use(KernelType<MaxA>{});
        case FunctionIdOf(u"MIN"): return use(KernelType<Min>{});
        case FunctionIdOf(u"MINA"): return use(KernelType<MinA>{});
        case FunctionIdOf(u"MOD"): return use(KernelType<Mod>{});
        case FunctionIdOf(u"MROUND"): return use(KernelType<MRound>{});
        case FunctionIdOf(u"MULTINOMIAL"): return use(KernelType<Multinomial>{});
        case FunctionIdOf(u"N"): return use(KernelType<N>{});
        case FunctionIdOf(u"NA"): return use(KernelType<Na>{});
        case FunctionIdOf(u"NOT"): return use(KernelType<Not>{});
        case FunctionIdOf(u"ODD"): return use(KernelType<Odd>{});
        case FunctionIdOf(u"OR"): return use(KernelType<Or>{});
        case FunctionIdOf(u"PI"): return use(KernelType<Pi>{});
        case FunctionIdOf(u"POWER"): return use(KernelType<Power>{});
        case FunctionIdOf(u"PRODUCT"): return use(KernelType<Product>{});
        case FunctionIdOf(u"QUOTIENT"): return use(KernelType<Quotient>{});
        case FunctionIdOf(u"RADIANS"): return use(KernelType<Radians>{});
        case FunctionIdOf(u"RAND"): return use(KernelType<Rand>{});
        case FunctionIdOf(u"RANDBETWEEN"): return use(KernelType<RandBetween>{});
        case FunctionIdOf(u"ROUND"): return use(KernelType<Round>{});
        case FunctionIdOf(u"ROUNDDOWN"): return use(KernelType<RoundDown>{});
        case FunctionIdOf(u"ROUNDUP"): return use(KernelType<RoundUp>{});
        // Row and Rows here are kernel classes, not the nested types CalculationResult::Row and
        // CalculationResult::Rows.
        case FunctionIdOf(u"ROW"): return use(KernelType<Row>{});
        case FunctionIdOf(u"ROWS"): return use(KernelType<Rows>{});
        case FunctionIdOf(u"SERIESSUM"): return use(KernelType<SeriesSum>{});
        case FunctionIdOf(u"SIGN"): return use(KernelType<Sign>{});
        case FunctionIdOf(u"SIN"): return use(KernelType<Sin>{});
        case FunctionIdOf(u"SINH"): return use(KernelType<SinH>{});
        case FunctionIdOf(u"SQRT"): return use(KernelType<Sqrt>{});
        case FunctionIdOf(u"SQRTPI"): return use(KernelType<SqrtPi>{});
        case FunctionIdOf(u"SUM"): return use(KernelType<Sum>{});
        case FunctionIdOf(u"SUMSQ"): return use(KernelType<SumSq>{});
        case FunctionIdOf(u"SUMX2MY2"): return use(KernelType<Sumx2my2>{});
        case FunctionIdOf(u"SUMX2PY2"): return use(KernelType<Sumx2py2>{});
        case FunctionIdOf(u"SUMXMY2"): return use(KernelType<Sumxmy2>{});
        case FunctionIdOf(u"TAN"): return use(KernelType<Tan>{});
        case FunctionIdOf(u"TANH"): return use(KernelType<TanH>{});
        case FunctionIdOf(u"TRUE"): return use(KernelType<True>{});
        case FunctionIdOf(u"TRUNC"): return use(KernelType<Trunc>{});
        case FunctionIdOf(u"TYPE"): return use(KernelType<Type>{});
        default: return use(KernelType<void>{});
    }
}

}  // namespace

std::unique_ptr<FunctionKernel> CreateFunctionKernel(const FunctionInfo* row) {
    if (!row) return nullptr;
    // The lambda names its return type because each tag would otherwise give its own, such as a
    // unique_ptr to Abs, and WithKernelType could not deduce one.
    return WithKernelType(row->id,
                          []<typename Kernel>(KernelType<Kernel>) -> std::unique_ptr<FunctionKernel> {
                              // The discarded branch would not compile for void.
                              if constexpr (std::is_void_v<Kernel>)
                                  return nullptr;
                              else
                                  return std::make_unique<Kernel>();
                          });
}

const FunctionKernel* FindFunctionKernel(const FunctionInfo* row) {
    if (!row) return nullptr;
    // Kernels hold no data: one shared instance each, made without
    // allocating, serves every call.
    return WithKernelType(row->id, []<typename Kernel>(KernelType<Kernel>) -> const FunctionKernel* {
        if constexpr (std::is_void_v<Kernel>) {
            return nullptr;
        } else {
            // The lambda's call operator is a template, so each kernel class gets its own static,
            // initialised once even when several threads ask first. ABS(ABS(-1)) runs both calls
            // on one object, so a kernel must not keep the state of a call in members.
            static const Kernel instance{};
            return &instance;
        }
    });
}

// Each kernel is made only to see whether there is one and is dropped at once.
std::vector<std::u16string> GetSupportedFunctionNames() {
    std::vector<std::u16string> names;
    for (const FunctionInfo& row : FunctionTable)
        if (CreateFunctionKernel(&row)) names.emplace_back(row.name);
    return names;
}

// On success out has one entry per child, in order, so kernels can count and index by position:
// IF(TRUE,,5) gives three entries with a null in the middle. After an error id or a throw it holds
// only the entries before the failing argument.
std::int32_t EvaluateArguments(const Function& node, const CellPosition& current, ArgumentList& out) {
    out.clear();
    out.reserve(node.Children().size());
    for (const ParseTreeNode::Pointer& child : node.Children()) {
        // Tested first, since EvaluateArgument would hand the childless Formula to
        // EvaluateFormula.
        if (child->Kind() == NodeKind::Formula && child->Children().empty()) {
            out.emplace_back();  // an omitted argument
            continue;
        }
        CalculationResult value;
        // Thrown as std::uint16_t, the type that the handler in EvaluateFunction catches.
        if (std::uint16_t status = EvaluateArgument(*child, current, value)) throw status;
        // By this route a kernel meets an Error only inside an Array. SUM(1/0,2) ends here with
        // the id of #DIV/0!, and 2 is not evaluated.
        if (value.IsKind(ResultKind::Error)) return value.GetError();
        // Stored as null like an omitted argument, so kernels cannot tell the two apart.
        if (value.IsKind(ResultKind::Blank)) {
            out.emplace_back();
            continue;
        }
        // A kernel sees the value and not the node, so the value must carry whether it is one
        // cell's own: true for (A1), false for A1+1. It has to be set before value is moved from.
        value.SetOwnCellValue(IsBareCellReference(*child));
        out.push_back(std::make_shared<CalculationResult>(std::move(value)));
    }
    // EvaluateFunction compares with the same -2, so the two change together and no error id may
    // have this value.
    return -2;
}

std::uint16_t EvaluateFunction(const Function& node, const CellPosition& current, CalculationResult& result) {
    // Both lookups come before the arguments, so an unsupported function reports its status even
    // if an argument would give an error value.
    if (!node.Info()) return StatusNotSupported;
    const FunctionKernel* kernel = FindFunctionKernel(node.Info());
    if (!kernel) return StatusNotSupported;
    try {
        ArgumentList arguments;
        std::int32_t error = EvaluateArguments(node, current, arguments);
        if (error != -2) {
            // The call's own operators are skipped: -SUM(1/0) gives #DIV/0! directly.
            result.SetError(error);
            return StatusSuccess;
        }
        result = kernel->Calculate(arguments, current);
        // Prefix operators go first: in -ABS(5)% the sign applies to 5 and the percent to -5. On a
        // failing status result has already been overwritten, so callers must look at the status
        // before the value.
        if (std::uint16_t status = ApplyPrefixOperators(node, result)) return status;
        return ApplyPostfixOperators(node, result);
    } catch (std::uint16_t status) {
        // Only std::uint16_t is caught; others, such as a failed allocation, pass through. In
        // nested calls the outer EvaluateArguments throws this status again, so it surfaces from
        // the outermost call.
        return status;
    }
}

}  // namespace Vexlor::ExcelFormulas::Calculation
