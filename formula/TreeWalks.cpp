/*
 * Answers questions about a parsed formula by walking its tree. InferResultType looks for the
 * first operand or operator that settles the cell type and asks CellTypeOfCall about functions,
 * while ResolveExternalWorkbookReferences first gathers the references to change and then rewrites
 * their workbook texts. Both keep their own stack instead of recursing, with 16 entries in a fixed
 * array and deeper ones in a vector. ContainsBelowRange works on the references the tree collects
 * itself.
 */
#include "formula/TreeWalks.h"

#include <array>

#include "base/EvaluationStatus.h"
#include "formula/CellReferenceNodes.h"
#include "formula/FormulaTables.h"

namespace Vexlor::ExcelFormulas {

namespace {

constexpr std::uint32_t kCellTypeNumber = 4;
constexpr std::uint32_t kCellTypeText = 5;

}  // namespace

// Logical and error results count as text. Array, reference and unspecified results leave the
// switch and give no value, so the caller goes on looking.
std::optional<std::uint32_t> CellTypeOfCall(const FunctionInfo* info) {
    if (info == nullptr) return std::nullopt;
    switch (info->resultType) {
        case FunctionResultType::Number: return kCellTypeNumber;
        case FunctionResultType::Text:
        case FunctionResultType::Logical:
        case FunctionResultType::Error: return kCellTypeText;
        case FunctionResultType::Array:
        case FunctionResultType::Reference:
        case FunctionResultType::Unspecified:
        case FunctionResultType::ReferenceOrValue: break;
    }
    return std::nullopt;
}

// cellType is written only when the result is true; on false it keeps what the caller had in it.
bool InferResultType(const Formula& root, std::uint32_t& cellType) {
    // Preorder over the formula and its parenthesised parts: each node's own
    // tests run before those of its parts, left to right. The first parts
    // wait on the stack, so a formula of few groups allocates nothing.
    constexpr std::size_t kInlinePending = 16;
    std::array<const ParseTreeNode*, kInlinePending> inlinePending;
    std::vector<const ParseTreeNode*> morePending;
    std::size_t count = 0;
    const auto push = [&](const ParseTreeNode* node) {
        if (count < kInlinePending)
            inlinePending[count] = node;
        else
            morePending.push_back(node);
        ++count;
    };
    push(&root);
    while (count > 0) {
        --count;
        // After the decrement, count is the index of the top entry. With 17 entries it drops to
        // 16, which is past the array, so the entry comes from the vector and is popped there.
        const ParseTreeNode* node = count < kInlinePending ? inlinePending[count] : morePending.back();
        if (count >= kInlinePending) morePending.pop_back();
        const auto& children = node->Children();
        // A lone string literal settles the type; a string next to other operands does not, since
        // an operator may turn it into something else.
        if (children.size() == 1 && children.front()->Kind() == NodeKind::Constant &&
            static_cast<const Constant&>(*children.front()).Type() == ConstantType::String) {
            cellType = kCellTypeText;
            return true;
        }
        // Runs over all the children before any function is looked at, so a concatenation makes
        // the result text even when a call returning a number stands in front of it.
        for (const auto& child : children) {
            if (child->Kind() == NodeKind::Operator &&
                static_cast<const Operator&>(*child).Id() == kOperatorConcatenate) {
                cellType = kCellTypeText;
                return true;
            }
        }
        // The first call from the left that decides wins. Arguments are not entered, because only
        // Formula children are pushed below.
        for (const auto& child : children) {
            if (child->Kind() != NodeKind::Function) continue;
            if (const auto type = CellTypeOfCall(static_cast<const Function&>(*child).Info())) {
                cellType = *type;
                return true;
            }
        }
        // Pushed from right to left so that the leftmost group is popped first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if ((*it)->Kind() == NodeKind::Formula) push(it->get());
        }
    }
    return false;
}

// Works in two passes: the walk may throw at a name, and by changing workbooks only after it has
// ended, a throw leaves the tree as it was.
void ResolveExternalWorkbookReferences(Formula& root, const std::vector<std::u16string>& linkNames) {
    // The references that CollectCellReferences finds, a name anywhere
    // throwing before anything changes; only those with a workbook are
    // kept, so a formula without one allocates nothing. The walk keeps its
    // first levels on the stack.
    if (root.Kind() == NodeKind::Name) ThrowStatus(StatusNotSupported);
    // A node together with the index of its next child to visit, so the walk can resume there
    // after a subtree is done.
    struct Frame {
        const ParseTreeNode* node;
        std::size_t index;
    };
    constexpr std::size_t kInlineDepth = 16;
    std::array<Frame, kInlineDepth> inlineFrames;
    std::vector<Frame> deeperFrames;
    std::size_t depth = 0;
    const auto push = [&](const ParseTreeNode* node) {
        if (depth < kInlineDepth)
            inlineFrames[depth] = {node, 0};
        else
            deeperFrames.push_back({node, 0});
        ++depth;
    };
    std::vector<CellReference*> external;
    push(&root);
    while (depth > 0) {
        // Fetched anew in each round, because a push may grow the vector and move its frames. Here
        // depth is a count, so depths 1 to 16 lie in the array.
        Frame& frame = depth <= kInlineDepth ? inlineFrames[depth - 1] : deeperFrames.back();
        const auto& children = frame.node->Children();
        if (frame.index == children.size()) {
            if (depth > kInlineDepth) deeperFrames.pop_back();
            --depth;
            continue;
        }
        // The index is advanced before the push below, after which frame may no longer be valid.
        ParseTreeNode& child = *children[frame.index++];
        switch (child.Kind()) {
            case NodeKind::Formula:
            // Function arguments are entered too, unlike in InferResultType, since a reference may
            // stand at any depth.
            case NodeKind::Function: push(&child); break;
            case NodeKind::Name: ThrowStatus(StatusNotSupported);
            case NodeKind::CellReference: {
                auto& reference = static_cast<CellReference&>(child);
                if (!reference.Workbook().empty()) external.push_back(&reference);
                break;
            }
            case NodeKind::Operator:
            case NodeKind::Constant: break;
        }
    }
    for (CellReference* reference : external) {
        const auto number = ReadReferenceNumber(reference->Workbook(), true);
        if (!number) continue;
        // The lower bound is tested first, so a negative number never reaches the unsigned cast.
        // With two link names, 2 takes linkNames[1], while 0 and 3 leave the text alone.
        if (*number >= 1 && static_cast<std::uint64_t>(*number) <= linkNames.size())
            reference->SetWorkbook(linkNames[static_cast<std::size_t>(*number - 1)]);
    }
}

// The type is checked before the cast to RangeCellRef, which is valid for ranges only. Any
// exception, not just the one for a defined name, ends as false.
bool ContainsBelowRange(const Formula& root) {
    try {
        for (const CellReference* reference : root.CollectCellReferences()) {
            if (reference->Type() == ReferenceType::Range &&
                static_cast<const RangeCellRef*>(reference)->Direction() == RangeDirection::Below)
                return true;
        }
    } catch (...) {
        return false;
    }
    return false;
}

}  // namespace Vexlor::ExcelFormulas
