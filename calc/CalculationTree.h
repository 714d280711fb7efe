// The calculation tree over a formula's flat list of children (operand,
// Operator, operand, ...), its evaluation and the binary operators.
//
// Operators split the list loosest first: "<", "<=", "=", ">", ">=", "<>"
// each a level of its own, then "&", then "+" and "-" together, "*" and "/"
// together, "^", "," and " ". Equal levels group from the left (a-b+c is
// (a-b)+c). The tree is built in one pass with an explicit stack, evaluated
// with an explicit stack and released without recursion, so a chain of
// thousands of operands costs linear time and no stack depth. Nesting
// (parentheses, calls) recurses once per level, bounded by
// kMaxCalculationDepth (calc/FormulaResult.h).
//
// The right operand is evaluated first; an Error there is the value and the
// left side is not evaluated. Operators never make a NaN Number: such a
// result becomes "#NUM!". Tested by tests/calc/CalculationTreeTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "calc/CalculationResult.h"
#include "formula/ParseTree.h"

namespace Vexlor::ExcelFormulas::Calculation {

// result = left op right; returns a status.
using OperatorFunction = std::uint16_t (*)(CalculationResult& result, const CalculationResult& left,
                                           const CalculationResult& right);

class CalculationTreeNode {
public:
    using Pointer = std::shared_ptr<CalculationTreeNode>;

    CalculationTreeNode(const CalculationTreeNode&) = delete;
    CalculationTreeNode& operator=(const CalculationTreeNode&) = delete;
    // Releases the subtrees without recursion.
    virtual ~CalculationTreeNode();

    // The node's value into result (a fresh default value); returns a status.
    virtual std::uint16_t Evaluate(const CellPosition& current, CalculationResult& result) const = 0;

    [[nodiscard]] bool IsOperand() const { return operand_ != 0; }
    [[nodiscard]] const Pointer& Left() const { return left_; }
    [[nodiscard]] const Pointer& Right() const { return right_; }
    [[nodiscard]] const ParseTreeNode* Node() const { return node_; }

protected:
    CalculationTreeNode(bool operand, const ParseTreeNode* node, Pointer left, Pointer right)
        : operand_(operand ? 1 : 0), left_(std::move(left)), right_(std::move(right)), node_(node) {}

private:
    static void ReleaseSubtree(Pointer node);

    std::uint32_t operand_;
    Pointer left_;
    Pointer right_;
    const ParseTreeNode* node_;
};

// A leaf for one operand child.
class OperandNode final : public CalculationTreeNode {
public:
    explicit OperandNode(const ParseTreeNode* operand)
        : CalculationTreeNode(true, operand, nullptr, nullptr) {}
    // EvaluateOperand of the child.
    std::uint16_t Evaluate(const CellPosition& current, CalculationResult& result) const override;
};

// A node for one infix operator with the subtrees on its two sides.
class OperatorNode final : public CalculationTreeNode {
public:
    OperatorNode(const Operator* op, Pointer left, Pointer right)
        : CalculationTreeNode(false, op, std::move(left), std::move(right)) {}
    // The whole subtree, iteratively. 19 for a missing subtree or an
    // operator without a function (":" and "%" between operands).
    std::uint16_t Evaluate(const CellPosition& current, CalculationResult& result) const override;
    [[nodiscard]] const Operator& GetOperator() const { return static_cast<const Operator&>(*Node()); }
};

[[nodiscard]] CalculationTreeNode::Pointer MakeOperatorNode(const Operator& op,
                                                            CalculationTreeNode::Pointer left,
                                                            CalculationTreeNode::Pointer right);

// The tree of a formula's children; null when they form none (no children,
// an even count, a lone operator, no splitting operator). A subtree may be
// null; that is found when the node is evaluated.
[[nodiscard]] CalculationTreeNode::Pointer BuildCalculationTree(
    const std::vector<ParseTreeNode::Pointer>& children);

// The value of one operand node into result (a fresh default value):
// Formula: EvaluateFormula; Function: EvaluateFunction; constants and
// references: their own Evaluate; an operator or a name: 2.
std::uint16_t EvaluateOperand(const ParseTreeNode& operand, const CellPosition& current,
                              CalculationResult& result);

// The value of a formula node: its tree, then its own unary operators.
// 19 when the children form no tree.
std::uint16_t EvaluateFormula(const Formula& node, const CellPosition& current, CalculationResult& result);

// The function of an operator by category and id, or null for ":", "%" and
// anything unknown.
[[nodiscard]] OperatorFunction FindOperatorFunction(const Operator& op);

std::uint16_t ConcatenateOperands(CalculationResult& result, const CalculationResult& left,
                                  const CalculationResult& right);
std::uint16_t AddOperands(CalculationResult& result, const CalculationResult& left,
                          const CalculationResult& right);
std::uint16_t SubtractOperands(CalculationResult& result, const CalculationResult& left,
                               const CalculationResult& right);
std::uint16_t MultiplyOperands(CalculationResult& result, const CalculationResult& left,
                               const CalculationResult& right);
std::uint16_t DivideOperands(CalculationResult& result, const CalculationResult& left,
                             const CalculationResult& right);
std::uint16_t PowerOperands(CalculationResult& result, const CalculationResult& left,
                            const CalculationResult& right);
// The comparison of the operator id (9 "<" to 14 ">="): values of different
// kinds are never equal and never less.
std::uint16_t CompareOperands(std::uint32_t operatorId, CalculationResult& result,
                              const CalculationResult& left, const CalculationResult& right);
// Union and intersection cannot be computed: "#N/A".
std::uint16_t ReferenceOperatorResult(CalculationResult& result, const CalculationResult& left,
                                      const CalculationResult& right);

}  // namespace Vexlor::ExcelFormulas::Calculation
