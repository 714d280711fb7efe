#include "calc/KernelFactory.h"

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

template <typename Kernel>
std::unique_ptr<FunctionKernel> Make() {
    return std::make_unique<Kernel>();
}

// An argument's value into value (a fresh default value).
std::uint16_t EvaluateArgument(const ParseTreeNode& child, const CellPosition& current,
                               CalculationResult& value) {
    switch (child.Kind()) {
        case NodeKind::Formula:
            return EvaluateFormula(static_cast<const Formula&>(child), current, value);
        case NodeKind::Function:
            return EvaluateFunction(static_cast<const Function&>(child), current, value);
        case NodeKind::Constant:
            return static_cast<const Constant&>(child).Evaluate(value);
        case NodeKind::CellReference:
            return static_cast<const CellReference&>(child).Evaluate(value);
        case NodeKind::Operator:
        case NodeKind::Name:
            break;
    }
    ThrowStatus(StatusInvalidArgument);
}

}  // namespace

std::unique_ptr<FunctionKernel> CreateFunctionKernel(const FunctionInfo* row) {
    if (!row) return nullptr;
    switch (row->id) {
        case FunctionIdOf(u"ABS"): return Make<Abs>();
        case FunctionIdOf(u"ACOS"): return Make<ACos>();
        case FunctionIdOf(u"ACOSH"): return Make<ACosH>();
        case FunctionIdOf(u"ADDRESS"): return Make<Address>();
        case FunctionIdOf(u"AND"): return Make<And>();
        case FunctionIdOf(u"ASIN"): return Make<ASin>();
        case FunctionIdOf(u"ASINH"): return Make<ASinH>();
        case FunctionIdOf(u"ATAN"): return Make<ATan>();
        case FunctionIdOf(u"ATAN2"): return Make<ATan2>();
        case FunctionIdOf(u"ATANH"): return Make<ATanH>();
        case FunctionIdOf(u"AVERAGE"): return Make<Average>();
        case FunctionIdOf(u"CEILING"): return Make<Ceiling>();
        case FunctionIdOf(u"CHOOSE"): return Make<Choose>();
        case FunctionIdOf(u"COLUMN"): return Make<Column>();
        case FunctionIdOf(u"COLUMNS"): return Make<Columns>();
        case FunctionIdOf(u"COMBIN"): return Make<Combin>();
        case FunctionIdOf(u"COS"): return Make<Cos>();
        case FunctionIdOf(u"COSH"): return Make<CosH>();
        case FunctionIdOf(u"COUNT"): return Make<Count>();
        case FunctionIdOf(u"COUNTA"): return Make<CountA>();
        case FunctionIdOf(u"COUNTBLANK"): return Make<CountBlank>();
        case FunctionIdOf(u"DEGREES"): return Make<Degrees>();
        case FunctionIdOf(u"ECMA.CEILING"): return Make<EcmaCeiling>();
        case FunctionIdOf(u"EVEN"): return Make<Even>();
        case FunctionIdOf(u"EXP"): return Make<Exp>();
        case FunctionIdOf(u"FACT"): return Make<Fact>();
        case FunctionIdOf(u"FACTDOUBLE"): return Make<FactDouble>();
        case FunctionIdOf(u"FALSE"): return Make<False>();
        case FunctionIdOf(u"FLOOR"): return Make<Floor>();
        case FunctionIdOf(u"GCD"): return Make<Gcd>();
        case FunctionIdOf(u"IF"): return Make<If>();
        case FunctionIdOf(u"INT"): return Make<Int>();
        case FunctionIdOf(u"ISBLANK"): return Make<IsBlank>();
        case FunctionIdOf(u"ISEVEN"): return Make<IsEven>();
        case FunctionIdOf(u"ISLOGICAL"): return Make<IsLogical>();
        case FunctionIdOf(u"ISNONTEXT"): return Make<IsNonText>();
        case FunctionIdOf(u"ISNUMBER"): return Make<IsNumber>();
        case FunctionIdOf(u"ISO.CEILING"): return Make<IsoCeiling>();
        case FunctionIdOf(u"ISODD"): return Make<IsOdd>();
        case FunctionIdOf(u"ISREF"): return Make<IsRef>();
        case FunctionIdOf(u"ISTEXT"): return Make<IsText>();
        case FunctionIdOf(u"LCM"): return Make<Lcm>();
        case FunctionIdOf(u"LN"): return Make<Ln>();
        case FunctionIdOf(u"LOG"): return Make<Log>();
        case FunctionIdOf(u"LOG10"): return Make<Log10>();
        case FunctionIdOf(u"MAX"): return Make<Max>();
        case FunctionIdOf(u"MAXA"): return Make<MaxA>();
        case FunctionIdOf(u"MIN"): return Make<Min>();
        case FunctionIdOf(u"MINA"): return Make<MinA>();
        case FunctionIdOf(u"MOD"): return Make<Mod>();
        case FunctionIdOf(u"MROUND"): return Make<MRound>();
        case FunctionIdOf(u"MULTINOMIAL"): return Make<Multinomial>();
        case FunctionIdOf(u"N"): return Make<N>();
        case FunctionIdOf(u"NA"): return Make<Na>();
        case FunctionIdOf(u"NOT"): return Make<Not>();
        case FunctionIdOf(u"ODD"): return Make<Odd>();
        case FunctionIdOf(u"OR"): return Make<Or>();
        case FunctionIdOf(u"PI"): return Make<Pi>();
        case FunctionIdOf(u"POWER"): return Make<Power>();
        case FunctionIdOf(u"PRODUCT"): return Make<Product>();
        case FunctionIdOf(u"QUOTIENT"): return Make<Quotient>();
        case FunctionIdOf(u"RADIANS"): return Make<Radians>();
        case FunctionIdOf(u"RAND"): return Make<Rand>();
        case FunctionIdOf(u"RANDBETWEEN"): return Make<RandBetween>();
        case FunctionIdOf(u"ROUND"): return Make<Round>();
        case FunctionIdOf(u"ROUNDDOWN"): return Make<RoundDown>();
        case FunctionIdOf(u"ROUNDUP"): return Make<RoundUp>();
        case FunctionIdOf(u"ROW"): return Make<Row>();
        case FunctionIdOf(u"ROWS"): return Make<Rows>();
        case FunctionIdOf(u"SERIESSUM"): return Make<SeriesSum>();
        case FunctionIdOf(u"SIGN"): return Make<Sign>();
        case FunctionIdOf(u"SIN"): return Make<Sin>();
        case FunctionIdOf(u"SINH"): return Make<SinH>();
        case FunctionIdOf(u"SQRT"): return Make<Sqrt>();
        case FunctionIdOf(u"SQRTPI"): return Make<SqrtPi>();
        case FunctionIdOf(u"SUM"): return Make<Sum>();
        case FunctionIdOf(u"SUMSQ"): return Make<SumSq>();
        case FunctionIdOf(u"SUMX2MY2"): return Make<Sumx2my2>();
        case FunctionIdOf(u"SUMX2PY2"): return Make<Sumx2py2>();
        case FunctionIdOf(u"SUMXMY2"): return Make<Sumxmy2>();
        case FunctionIdOf(u"TAN"): return Make<Tan>();
        case FunctionIdOf(u"TANH"): return Make<TanH>();
        case FunctionIdOf(u"TRUE"): return Make<True>();
        case FunctionIdOf(u"TRUNC"): return Make<Trunc>();
        case FunctionIdOf(u"TYPE"): return Make<Type>();
        default: return nullptr;
    }
}

std::vector<std::u16string> GetSupportedFunctionNames() {
    std::vector<std::u16string> names;
    for (const FunctionInfo& row : FunctionTable)
        if (CreateFunctionKernel(&row)) names.emplace_back(row.name);
    return names;
}

std::int32_t EvaluateArguments(const Function& node, const CellPosition& current,
                               ArgumentList& out) {
    out.clear();
    for (const ParseTreeNode::Pointer& child : node.Children()) {
        if (child->Kind() == NodeKind::Formula && child->Children().empty()) {
            out.emplace_back();  // an omitted argument
            continue;
        }
        CalculationResult value;
        if (std::uint16_t status = EvaluateArgument(*child, current, value)) throw status;
        if (value.IsKind(ResultKind::Error)) return value.GetError();
        if (value.IsKind(ResultKind::Blank))
            out.emplace_back();
        else
            out.push_back(std::make_shared<CalculationResult>(std::move(value)));
    }
    return -2;
}

std::uint16_t EvaluateFunction(const Function& node, const CellPosition& current,
                               CalculationResult& result) {
    if (!node.Info()) return StatusNotSupported;
    std::unique_ptr<FunctionKernel> kernel = CreateFunctionKernel(node.Info());
    if (!kernel) return StatusNotSupported;
    try {
        ArgumentList arguments;
        std::int32_t error = EvaluateArguments(node, current, arguments);
        if (error != -2) {
            result.SetError(error);
            return StatusSuccess;
        }
        result = kernel->Calculate(arguments, current);
        if (std::uint16_t status = ApplyPrefixOperators(node, result)) return status;
        return ApplyPostfixOperators(node, result);
    } catch (std::uint16_t status) {
        return status;
    }
}

}  // namespace Vexlor::ExcelFormulas::Calculation
