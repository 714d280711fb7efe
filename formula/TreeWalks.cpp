#include "formula/TreeWalks.h"

#include "formula/CellReferenceNodes.h"
#include "formula/FormulaTables.h"

namespace Vexlor::ExcelFormulas {

namespace {

constexpr std::uint32_t kCellTypeNumber = 4;
constexpr std::uint32_t kCellTypeText = 5;

}  // namespace

bool InferResultType(const Formula& root, std::uint32_t& cellType) {
    // Preorder over the formula and its parenthesised parts: each node's own
    // tests run before those of its parts, left to right.
    std::vector<const ParseTreeNode*> pending{&root};
    while (!pending.empty()) {
        const ParseTreeNode* node = pending.back();
        pending.pop_back();
        const auto& children = node->Children();
        if (children.size() == 1 && children.front()->Kind() == NodeKind::Constant &&
            static_cast<const Constant&>(*children.front()).Type() == ConstantType::String) {
            cellType = kCellTypeText;
            return true;
        }
        for (const auto& child : children) {
            if (child->Kind() == NodeKind::Operator &&
                static_cast<const Operator&>(*child).Id() == kOperatorConcatenate) {
                cellType = kCellTypeText;
                return true;
            }
        }
        for (const auto& child : children) {
            if (child->Kind() != NodeKind::Function) continue;
            const FunctionInfo* info = static_cast<const Function&>(*child).Info();
            if (info == nullptr) continue;
            switch (info->resultType) {
                case FunctionResultType::Number: cellType = kCellTypeNumber; return true;
                case FunctionResultType::Text:
                case FunctionResultType::Logical:
                case FunctionResultType::Error: cellType = kCellTypeText; return true;
                case FunctionResultType::Array:
                case FunctionResultType::Reference:
                case FunctionResultType::Unspecified:
                case FunctionResultType::ReferenceOrValue: break;
            }
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if ((*it)->Kind() == NodeKind::Formula) pending.push_back(it->get());
        }
    }
    return false;
}

void ResolveExternalWorkbookReferences(Formula& root, const std::vector<std::u16string>& linkNames) {
    for (CellReference* reference : root.CollectCellReferences()) {
        if (reference->Workbook().empty()) continue;
        const auto number = ReadReferenceNumber(reference->Workbook(), true);
        if (!number) continue;
        if (*number >= 1 && static_cast<std::uint64_t>(*number) <= linkNames.size())
            reference->SetWorkbook(linkNames[static_cast<std::size_t>(*number - 1)]);
    }
}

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
