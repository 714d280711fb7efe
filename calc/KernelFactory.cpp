#include "calc/KernelFactory.h"

#include <array>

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

// An argument's value into value (a fresh default value); an argument that
// is no operand throws 9.
std::uint16_t EvaluateArgument(const ParseTreeNode& child, const CellPosition& current,
                               CalculationResult& value) {
    if (child.Kind() == NodeKind::Operator || child.Kind() == NodeKind::Name)
        ThrowStatus(StatusInvalidArgument);
    return EvaluateOperand(child, current, value);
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

// One shared instance of each kernel, set up before any code runs: kernels
// hold no data, so one serves every call without allocating.
template <typename Kernel>
constinit const Kernel kSharedKernel{};

template <typename Kernel>
std::unique_ptr<FunctionKernel> MakeKernel() {
    return std::make_unique<Kernel>();
}

using KernelMaker = std::unique_ptr<FunctionKernel> (*)();

// Entry i of the kernel list, shared and made.
#define XF_SHARED_KERNEL(name, Kernel) &kSharedKernel<Kernel>,
#define XF_KERNEL_MAKER(name, Kernel) &MakeKernel<Kernel>,
constexpr std::array<const FunctionKernel*, kKernelTable.size()> kSharedKernels{
    XF_FOR_EACH_KERNEL(XF_SHARED_KERNEL)};
constexpr std::array<KernelMaker, kKernelTable.size()> kKernelMakers{XF_FOR_EACH_KERNEL(XF_KERNEL_MAKER)};
#undef XF_SHARED_KERNEL
#undef XF_KERNEL_MAKER

// By function id: the entry of the id's kernel in the list, kNoKernel for an
// id without one.
constexpr std::uint8_t kNoKernel = 0xFF;
static_assert(kKernelTable.size() < kNoKernel);
constexpr auto kEntryOfId = [] {
    std::array<std::uint8_t, FunctionTable.size()> entries{};
    entries.fill(kNoKernel);
    for (std::size_t i = 0; i < kKernelTable.size(); ++i)
        entries[kKernelTable[i].functionId] = static_cast<std::uint8_t>(i);
    return entries;
}();

// The factory and the list cannot disagree: the ids that find a kernel are
// exactly those HasKernel names, each finding the entry of its own name.
constexpr bool FactoryMatchesList() {
    for (std::uint32_t id = 0; id < FunctionTable.size(); ++id) {
        const std::uint8_t entry = kEntryOfId[id];
        if ((entry != kNoKernel) != HasKernel(id)) return false;
        if (entry != kNoKernel && kKernelTable[entry].name != FunctionTable[id].name) return false;
    }
    return true;
}
static_assert(FactoryMatchesList());

std::size_t EntryOf(const FunctionInfo* row) {
    return row && row->id < kEntryOfId.size() ? kEntryOfId[row->id] : kNoKernel;
}

}  // namespace

std::unique_ptr<FunctionKernel> CreateFunctionKernel(const FunctionInfo* row) {
    const std::size_t entry = EntryOf(row);
    return entry == kNoKernel ? nullptr : kKernelMakers[entry]();
}

const FunctionKernel* FindFunctionKernel(const FunctionInfo* row) {
    const std::size_t entry = EntryOf(row);
    return entry == kNoKernel ? nullptr : kSharedKernels[entry];
}

std::vector<std::u16string> GetSupportedFunctionNames() {
    std::vector<std::u16string> names;
    names.reserve(kKernelTable.size());
    for (const KernelRow& row : kKernelTable) names.emplace_back(row.name);
    return names;
}

std::int32_t EvaluateArguments(const Function& node, const CellPosition& current, ArgumentList& out) {
    out.clear();
    out.reserve(node.Children().size());
    for (const ParseTreeNode::Pointer& child : node.Children()) {
        if (child->Kind() == NodeKind::Formula && child->Children().empty()) {
            out.emplace_back();  // an omitted argument
            continue;
        }
        CalculationResult value;
        if (std::uint16_t status = EvaluateArgument(*child, current, value))
            ThrowStatus(static_cast<EvaluationStatus>(status));
        if (value.IsKind(ResultKind::Error)) return value.GetError();
        if (value.IsKind(ResultKind::Blank)) {
            out.emplace_back();
            continue;
        }
        value.SetOwnCellValue(IsBareCellReference(*child));
        out.push_back(std::make_shared<CalculationResult>(std::move(value)));
    }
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
