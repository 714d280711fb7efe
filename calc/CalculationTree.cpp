#include "calc/CalculationTree.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/EvaluationStatus.h"
#include "base/SortedTable.h"
#include "calc/KernelFactory.h"
#include "calc/OperatorApplication.h"
#include "formula/CellReferenceNodes.h"
#include "formula/FormulaTables.h"

namespace Vexlor::ExcelFormulas::Calculation {
namespace {

// How tightly each infix operator binds, by operator id (the row of the
// operator table); 0 for one that never splits a formula (":" and "%").
// The comparisons keep one level each; "+" with "-" and "*" with "/" share
// one, so each pair groups from the left.
struct SplitRow {
    // Not needed for the lookup, which goes by row number; it lets the assertion below check that
    // each row stands at its own id.
    std::uint32_t id;
    int level;
};
inline constexpr std::array OperatorPrecedence{
    SplitRow{OperatorID::Intersection, 12},  SplitRow{OperatorID::Percent, 0},
    SplitRow{OperatorID::Concatenate, 7},    SplitRow{OperatorID::Multiply, 9},
    SplitRow{OperatorID::Plus, 8},           SplitRow{OperatorID::Union, 11},
    SplitRow{OperatorID::Minus, 8},          SplitRow{OperatorID::Divide, 9},
    SplitRow{OperatorID::Range, 0},          SplitRow{OperatorID::Less, 1},
    SplitRow{OperatorID::LessOrEqual, 2},    SplitRow{OperatorID::NotEqual, 6},
    SplitRow{OperatorID::Equal, 3},          SplitRow{OperatorID::Greater, 4},
    SplitRow{OperatorID::GreaterOrEqual, 5}, SplitRow{OperatorID::Power, 10},
};
// The two checks guard the direct indexing in SplitLevel: a new operator id without a row, or a
// row out of place, stops the build.
static_assert(OperatorPrecedence.size() == OperatorID::Count);
static_assert(RowIdsAreRowNumbers(OperatorPrecedence));

// Gives 0 for operands and for ids outside the table as well, so callers can read 0 as "does not
// split here" and need no other test.
int SplitLevel(const ParseTreeNode& node) {
    if (node.Kind() != NodeKind::Operator) return 0;
    const std::uint32_t id = static_cast<const Operator&>(node).Id();
    return id < OperatorPrecedence.size() ? OperatorPrecedence[id].level : 0;
}

// A NaN from an operator is no Number: "#NUM!", as for an argument out of
// a function's domain.
void RejectNaN(CalculationResult& value) {
    // Only NaN is replaced; an infinity stays a Number.
    if (value.IsKind(ResultKind::Number) && std::isnan(value.Number())) value.SetError(ErrorNum);
}

std::uint16_t Arithmetic(CalculationResult& result, const CalculationResult& left,
                         const CalculationResult& right, CalculationResult::Accumulator accumulate) {
    // Works on a copy because the accumulators change their left value in place and the operand is
    // const. The copy also carries left's source and range-element flag into the result. Since
    // result is written last, it may be the same object as an operand.
    CalculationResult value = left;
    CalculationResult::ApplyArithmetic(value, right, accumulate);
    RejectNaN(value);
    result = std::move(value);
    return StatusSuccess;
}

// Fixes the operator id at compile time, so that each comparison has the three-parameter form of
// an OperatorFunction and can be returned as a plain pointer.
template <std::uint32_t Id>
std::uint16_t CompareAs(CalculationResult& result, const CalculationResult& left,
                        const CalculationResult& right) {
    return CompareOperands(Id, result, left, right);
}

// The leaf of children [begin, end) that hold no splitting operator: one
// operand, or nothing.
CalculationTreeNode::Pointer Leaf(const std::vector<ParseTreeNode::Pointer>& children, std::size_t begin,
                                  std::size_t end) {
    // An empty range arises when an operator has no operand beside it. The null goes into the
    // operator node as a missing side and is reported as a failure on evaluation, not here.
    if (end - begin != 1) return nullptr;
    const ParseTreeNode* child = children[begin].get();
    if (!child || child->Kind() == NodeKind::Operator) return nullptr;
    return std::make_shared<OperandNode>(child);
}

}  // namespace

CalculationTreeNode::~CalculationTreeNode() {
    ReleaseSubtree(std::move(left_));
    ReleaseSubtree(std::move(right_));
}

// Rotates left children up until the node in hand has none, then drops it
// with its right child taken out first: every node dies with no children,
// so no destructor recurses, and nothing is allocated (a destructor must
// not fail when memory is short).
void CalculationTreeNode::ReleaseSubtree(Pointer node) {
    while (node) {
        // Taking apart a node that others hold would ruin their tree. The count is 0 for the
        // pointers made by Unowned, so nodes living on the stack are left alone here too.
        if (node.use_count() != 1) return;  // still held elsewhere
        if (node->left_) {
            // With A in hand, B on its left and C on the right of B, C becomes the left child of
            // A, A becomes the right child of B, and B is now in hand. Each turn moves one node
            // off the left side, so the loop ends.
            Pointer left = std::move(node->left_);
            node->left_ = std::move(left->right_);
            left->right_ = std::move(node);
            node = std::move(left);
        } else {
            // The assignment below destroys the old node, which by now has neither child, and goes
            // on with what was its right side.
            Pointer right = std::move(node->right_);
            node = std::move(right);
        }
    }
}

CalculationTreeNode::Pointer MakeOperatorNode(const Operator& op, CalculationTreeNode::Pointer left,
                                              CalculationTreeNode::Pointer right) {
    return std::make_shared<OperatorNode>(&op, std::move(left), std::move(right));
}

// Splitting at the rightmost operator of the loosest level, recursively, is
// a Cartesian tree over the operators: one left-to-right pass with a stack
// of operators of rising level builds it. Each operator's range of children
// is known from the pass, so a range of even length gives null exactly where
// splitting would have met it.
CalculationTreeNode::Pointer BuildCalculationTree(const std::vector<ParseTreeNode::Pointer>& children) {
    const std::size_t n = children.size();
    // Operands and the operators between them make an odd number of children, so an even count
    // cannot be a complete expression.
    if (n == 0 || n % 2 == 0) return nullptr;
    if (n == 1) return Leaf(children, 0, 1);

    // One splitting operator with the part of the formula it governs. The side indices refer to
    // the splits vector, and -1 means that side holds no operator and is a single leaf.
    struct Split {
        std::size_t position;  // index among the children
        int level;
        std::size_t begin;  // the children this operator's subtree covers
        std::size_t end;
        std::ptrdiff_t left = -1;  // operator roots of the two sides, or -1
        std::ptrdiff_t right = -1;
        CalculationTreeNode::Pointer built;
    };
    std::vector<Split> splits;
    for (std::size_t i = 0; i < n; ++i) {
        if (!children[i]) continue;
        if (int level = SplitLevel(*children[i])) splits.push_back({i, level, 0, n, -1, -1, nullptr});
    }
    if (splits.empty()) return nullptr;

    // Moves the finished subtrees out of the two sides, so it must run once per operator and only
    // after both sides have been built.
    auto build = [&](std::size_t k) {
        Split& s = splits[k];
        // The parent then receives a null side, and evaluating it gives StatusCalculationFailed.
        if ((s.end - s.begin) % 2 == 0) return;  // stays null
        CalculationTreeNode::Pointer left =
            s.left >= 0 ? std::move(splits[s.left].built) : Leaf(children, s.begin, s.position);
        CalculationTreeNode::Pointer right =
            s.right >= 0 ? std::move(splits[s.right].built) : Leaf(children, s.position + 1, s.end);
        s.built = MakeOperatorNode(static_cast<const Operator&>(*children[s.position]), std::move(left),
                                   std::move(right));
    };

    std::vector<std::size_t> stack;
    // For 1-2+3*4 the "-" is pushed first. The "+" has the same level, so it pops "-", closes its
    // range before the "+" and takes it as left side. The "*" binds tighter, stays on top and
    // becomes the right side of "+". The final loop closes "*" and then "+", which is the root.
    for (std::size_t k = 0; k < splits.size(); ++k) {
        std::ptrdiff_t last = -1;
        // The equal sign makes operators of one level group from the left. With ">" alone, 8-3-2
        // would become 8-(3-2) = 7 instead of 3.
        while (!stack.empty() && splits[stack.back()].level >= splits[k].level) {
            std::size_t top = stack.back();
            stack.pop_back();
            splits[top].end = splits[k].position;
            build(top);
            // Levels rise towards the top of the stack, so the last one popped binds loosest and
            // is the root of everything popped in this round.
            last = static_cast<std::ptrdiff_t>(top);
        }
        splits[k].left = last;
        splits[k].begin = stack.empty() ? 0 : splits[stack.back()].position + 1;
        // May overwrite an earlier right side. That operator has just been popped and now hangs on
        // the left of operator k, so nothing is lost.
        if (!stack.empty()) splits[stack.back()].right = static_cast<std::ptrdiff_t>(k);
        stack.push_back(k);
    }
    // The operators still waiting reach to the end of the formula. They close from the top down,
    // so a right side is built before its parent, and the last one left is the root.
    while (!stack.empty()) {
        std::size_t top = stack.back();
        stack.pop_back();
        splits[top].end = n;
        build(top);
        if (stack.empty()) return std::move(splits[top].built);
    }
    return nullptr;
}

std::uint16_t OperandNode::Evaluate(const CellPosition& current, CalculationResult& result) const {
    return EvaluateOperand(*Node(), current, result);
}

std::uint16_t EvaluateOperand(const ParseTreeNode& operand, const CellPosition& current,
                              CalculationResult& result) {
    switch (operand.Kind()) {
        case NodeKind::Formula: return EvaluateFormula(static_cast<const Formula&>(operand), current, result);
        case NodeKind::Function:
            return EvaluateFunction(static_cast<const Function&>(operand), current, result);
        case NodeKind::Constant: return static_cast<const Constant&>(operand).Evaluate(result);
        case NodeKind::CellReference: return static_cast<const CellReference&>(operand).Evaluate(result);
        case NodeKind::Operator:
        case NodeKind::Name: return StatusNoValue;
    }
    return StatusNoValue;
}

namespace {

// The text of left & right for operands that are no Errors. The right
// operand's text is made first, so that its failure is the one reported.
std::u16string ConcatenatedText(const CalculationResult& left, const CalculationResult& right) {
    std::u16string rightText = right.ToText();
    std::u16string text = left.ToText();
    text += rightText;
    return text;
}

// The evaluation of an operator subtree with the pending operators on a
// stack of its own instead of the call stack. Each operator takes its right
// operand, then its left, then applies its function; an Error operand is
// the value, and an Error on the right leaves the left side unevaluated.
class SubtreeEvaluation {
public:
    explicit SubtreeEvaluation(const CellPosition& current) : current_(current) {}

    std::uint16_t Run(const OperatorNode& root, CalculationResult& result);

private:
    enum class State { Start, AwaitRight, HaveRight, AwaitLeft, HaveLeft };
    struct Frame {
        const OperatorNode* node;
        OperatorFunction function;
        State state;
        CalculationResult right;
        CalculationResult left;
        // A chain a&b&c keeps its text growing here rather than copying
        // it into a new value at every step, so the chain costs linear time.
        std::u16string leftText;
        bool leftIsText = false;
    };

    std::uint16_t Open(const CalculationTreeNode* node, CalculationResult& slot, bool& ready);
    std::uint16_t OpenOperand(std::size_t top, bool right);
    std::uint16_t Apply(Frame& frame);
    void HandUp();

    const CellPosition& current_;
    std::vector<Frame> stack_;
    // The value of the frame last finished, or its text when it was a
    // concatenation (finishedIsText_).
    CalculationResult finished_;
    std::u16string finishedText_;
    bool finishedIsText_ = false;
};

// Starts a node: an operand is evaluated at once into slot (ready); an
// operator gets a frame of its own.
std::uint16_t SubtreeEvaluation::Open(const CalculationTreeNode* node, CalculationResult& slot, bool& ready) {
    ready = false;
    if (node->IsOperand()) {
        if (std::uint16_t status = node->Evaluate(current_, slot)) return status;
        ready = true;
        return StatusSuccess;
    }
    const auto* op = static_cast<const OperatorNode*>(node);
    OperatorFunction function = FindOperatorFunction(op->GetOperator());
    if (!function || !op->Left() || !op->Right()) return StatusCalculationFailed;
    stack_.push_back({op, function, State::Start, {}, {}, {}, false});
    return StatusSuccess;
}

// The top frame's right (or left) operand: taken at once when it is a leaf,
// else awaited from the frame it opens.
std::uint16_t SubtreeEvaluation::OpenOperand(std::size_t top, bool right) {
    stack_[top].state = right ? State::AwaitRight : State::AwaitLeft;
    const CalculationTreeNode* node = (right ? stack_[top].node->Right() : stack_[top].node->Left()).get();
    CalculationResult value;
    bool ready = false;
    if (std::uint16_t status = Open(node, value, ready)) return status;
    if (ready) {
        (right ? stack_[top].right : stack_[top].left) = std::move(value);
        stack_[top].state = right ? State::HaveRight : State::HaveLeft;
    }
    return StatusSuccess;
}

// The frame's value from both operands, into finished_.
std::uint16_t SubtreeEvaluation::Apply(Frame& frame) {
    finished_ = CalculationResult();
    finishedIsText_ = false;
    if (frame.leftIsText) {
        finishedText_ = std::move(frame.leftText);
        finishedText_ += frame.right.ToText();
        finishedIsText_ = true;
    } else if (frame.left.IsKind(ResultKind::Error)) {
        finished_.SetError(frame.left.GetError());
    } else if (frame.function == ConcatenateOperands) {
        finishedText_ = ConcatenatedText(frame.left, frame.right);
        finishedIsText_ = true;
    } else {
        return frame.function(finished_, frame.left, frame.right);
    }
    return StatusSuccess;
}

// Pops the finished frame and gives its value to the parent frame: a text
// goes on as the left text of a parent concatenation, else it becomes a
// String value.
void SubtreeEvaluation::HandUp() {
    stack_.pop_back();
    if (finishedIsText_ && !stack_.empty() && stack_.back().state == State::AwaitLeft &&
        stack_.back().function == ConcatenateOperands) {
        stack_.back().leftText = std::move(finishedText_);
        stack_.back().leftIsText = true;
        stack_.back().state = State::HaveLeft;
        finishedIsText_ = false;
        return;
    }
    if (finishedIsText_) {
        finished_.SetString(finishedText_);
        finishedIsText_ = false;
    }
    if (stack_.empty()) return;
    Frame& parent = stack_.back();
    if (parent.state == State::AwaitRight) {
        parent.right = std::move(finished_);
        parent.state = State::HaveRight;
    } else {
        parent.left = std::move(finished_);
        parent.state = State::HaveLeft;
    }
}

std::uint16_t SubtreeEvaluation::Run(const OperatorNode& root, CalculationResult& result) {
    bool ready = false;
    CalculationResult unused;
    if (std::uint16_t status = Open(&root, unused, ready)) return status;
    while (!stack_.empty()) {
        const std::size_t top = stack_.size() - 1;
        switch (stack_[top].state) {
            case State::Start:
                if (std::uint16_t status = OpenOperand(top, true)) return status;
                continue;
            case State::HaveRight:
                if (stack_[top].right.IsKind(ResultKind::Error)) {
                    finished_ = CalculationResult();
                    finishedIsText_ = false;
                    finished_.SetError(stack_[top].right.GetError());
                    break;
                }
                if (std::uint16_t status = OpenOperand(top, false)) return status;
                continue;
            case State::HaveLeft:
                if (std::uint16_t status = Apply(stack_[top])) return status;
                break;
            case State::AwaitRight:
            case State::AwaitLeft:
                // A child frame lies above; never the top.
                return StatusCalculationFailed;
        }
        HandUp();
    }
    result = std::move(finished_);
    return StatusSuccess;
}

}  // namespace

std::uint16_t OperatorNode::Evaluate(const CellPosition& current, CalculationResult& result) const {
    return SubtreeEvaluation(current).Run(*this, result);
}

namespace {

bool IsOperandChild(const ParseTreeNode::Pointer& child) {
    return child && child->Kind() != NodeKind::Operator;
}

// A node that does not own the node it points to.
CalculationTreeNode::Pointer Unowned(CalculationTreeNode& node) {
    // A shared_ptr that shares ownership with an empty one points to the node but has a use count
    // of 0 and never deletes it. The node must outlive the pointer.
    return CalculationTreeNode::Pointer(CalculationTreeNode::Pointer(), &node);
}

}  // namespace

// The prefix operators are applied to the finished value first and the postfix operators after
// them. Both work on result in place, and a failing status ends the evaluation at the step where
// it occurs.
std::uint16_t EvaluateFormula(const Formula& node, const CellPosition& current, CalculationResult& result) {
    const std::vector<ParseTreeNode::Pointer>& children = node.Children();
    std::uint16_t status = StatusSuccess;
    // One operand, or two around one splitting operator, make the same tree
    // as BuildCalculationTree would; it is kept on the stack.
    if (children.size() == 1 && IsOperandChild(children[0])) {
        status = OperandNode(children[0].get()).Evaluate(current, result);
    } else if (children.size() == 3 && IsOperandChild(children[0]) && IsOperandChild(children[2]) &&
               children[1] && SplitLevel(*children[1]) > 0) {
        // Both operands are declared before the tree so that they are destroyed after it, since
        // the tree only points to them. The level test above also ensures that the middle child
        // really is an Operator before the cast.
        OperandNode left(children[0].get());
        OperandNode right(children[2].get());
        const OperatorNode tree(static_cast<const Operator*>(children[1].get()), Unowned(left),
                                Unowned(right));
        status = tree.Evaluate(current, result);
    } else {
        CalculationTreeNode::Pointer tree = BuildCalculationTree(children);
        // Null here means an empty or even child list, or one without a usable operand or
        // splitting operator.
        if (!tree) return StatusCalculationFailed;
        status = tree->Evaluate(current, result);
    }
    if (status) return status;
    if (std::uint16_t status = ApplyPrefixOperators(node, result)) return status;
    return ApplyPostfixOperators(node, result);
}

// The category is looked at first, then the id, and both must fit. A null result makes the
// evaluation fail, so an operator that is given a level in the table also needs a function here.
OperatorFunction FindOperatorFunction(const Operator& op) {
    switch (static_cast<OperatorCategory>(op.Category())) {
        case OperatorCategory::Reference:
            if (op.Id() == OperatorID::Intersection || op.Id() == OperatorID::Union)
                return ReferenceOperatorResult;
            return nullptr;
        case OperatorCategory::Arithmetic:
            switch (op.Id()) {
                case OperatorID::Plus: return AddOperands;
                case OperatorID::Minus: return SubtractOperands;
                case OperatorID::Multiply: return MultiplyOperands;
                case OperatorID::Divide: return DivideOperands;
                case OperatorID::Power: return PowerOperands;
                default: return nullptr;
            }
        case OperatorCategory::Text:
            return op.Id() == OperatorID::Concatenate ? ConcatenateOperands : nullptr;
        case OperatorCategory::Comparison:
            switch (op.Id()) {
                case OperatorID::Less: return CompareAs<OperatorID::Less>;
                case OperatorID::LessOrEqual: return CompareAs<OperatorID::LessOrEqual>;
                case OperatorID::NotEqual: return CompareAs<OperatorID::NotEqual>;
                case OperatorID::Equal: return CompareAs<OperatorID::Equal>;
                case OperatorID::Greater: return CompareAs<OperatorID::Greater>;
                case OperatorID::GreaterOrEqual: return CompareAs<OperatorID::GreaterOrEqual>;
                default: return nullptr;
            }
        case OperatorCategory::None: return nullptr;
    }
    return nullptr;
}

std::uint16_t ConcatenateOperands(CalculationResult& result, const CalculationResult& left,
                                  const CalculationResult& right) {
    if (right.IsKind(ResultKind::Error)) {
        result.SetError(right.GetError());
        return StatusSuccess;
    }
    if (left.IsKind(ResultKind::Error)) {
        result.SetError(left.GetError());
        return StatusSuccess;
    }
    result.SetString(ConcatenatedText(left, right));
    return StatusSuccess;
}

std::uint16_t AddOperands(CalculationResult& result, const CalculationResult& left,
                          const CalculationResult& right) {
    return Arithmetic(result, left, right, AddAccumulator);
}
std::uint16_t SubtractOperands(CalculationResult& result, const CalculationResult& left,
                               const CalculationResult& right) {
    return Arithmetic(result, left, right, SubtractAccumulator);
}
std::uint16_t MultiplyOperands(CalculationResult& result, const CalculationResult& left,
                               const CalculationResult& right) {
    return Arithmetic(result, left, right, MultiplyAccumulator);
}
std::uint16_t DivideOperands(CalculationResult& result, const CalculationResult& left,
                             const CalculationResult& right) {
    return Arithmetic(result, left, right, DivideAccumulator);
}

// Raising -8 to 0.5 has no real result, so pow gives NaN and the value becomes the error that
// RejectNaN sets.
std::uint16_t PowerOperands(CalculationResult& result, const CalculationResult& left,
                            const CalculationResult& right) {
    result = CalculationResult::Power(left, right);
    RejectNaN(result);
    return StatusSuccess;
}

// Builds all six comparisons from Less and Equals by swapping or negating. For 2<=2 it asks
// whether the right is less than the left, gets false and answers TRUE.
std::uint16_t CompareOperands(std::uint32_t operatorId, CalculationResult& result,
                              const CalculationResult& left, const CalculationResult& right) {
    bool truth = false;
    switch (operatorId) {
        case OperatorID::Less: truth = CalculationResult::Less(left, right); break;
        case OperatorID::LessOrEqual: truth = !CalculationResult::Less(right, left); break;
        case OperatorID::Equal: truth = CalculationResult::Equals(left, right); break;
        case OperatorID::NotEqual: truth = !CalculationResult::Equals(left, right); break;
        case OperatorID::Greater: truth = CalculationResult::Less(right, left); break;
        case OperatorID::GreaterOrEqual: truth = !CalculationResult::Less(left, right); break;
        // Leaves result untouched, so the caller must look at the status first.
        default: return StatusCalculationFailed;
    }
    result.SetLogical(truth);
    return StatusSuccess;
}

// Gives the same error whatever the operands hold. An error in an operand still takes precedence,
// because the evaluation returns it before it calls this function.
std::uint16_t ReferenceOperatorResult(CalculationResult& result, const CalculationResult&,
                                      const CalculationResult&) {
    result.SetError(ErrorNotAvailable);
    return StatusSuccess;
}

}  // namespace Vexlor::ExcelFormulas::Calculation
