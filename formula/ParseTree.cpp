#include "formula/ParseTree.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "base/EvaluationStatus.h"
#include "calc/CalculationResult.h"
#include "calc/KernelTable.h"
#include "calc/OperatorApplication.h"
#include "formula/CellReferenceNodes.h"
#include "formula/FormulaTables.h"
#include "formula/InlineStack.h"

namespace Vexlor::ExcelFormulas {

using Calculation::CalculationResult;

namespace {

// The casts in AsFormula rest on this test: all node kinds but Operator must be classes derived
// from Formula.
bool IsFormulaKind(NodeKind kind) { return kind != NodeKind::Operator; }

// A function argument that is a parenthesised union must keep its
// parentheses, or it would read back as several arguments; a group with
// signs of its own must keep them, or -(A1+B1) would read back as -A1+B1.
bool ArgumentKeepsParentheses(const ParseTreeNode& node) {
    // A plain group needs no second pair inside a call: SUM((A1+B1)) is written SUM(A1+B1). The
    // other kinds get false as well.
    if (node.Kind() != NodeKind::Formula) return false;
    const Formula& group = static_cast<const Formula&>(node);
    if (!group.PrefixOperators().empty() || !group.PostfixOperators().empty()) return true;
    // Direct children are enough. A union deeper down sits in a group of its own, and
    // Formula::WriteBody asks for parentheses on its children. For SUM((A1,B1)) the union operator
    // is found here; without the parentheses the text would be SUM(A1,B1), a call with two
    // arguments.
    for (const auto& child : node.Children()) {
        if (child->Kind() == NodeKind::Operator &&
            static_cast<const Operator&>(*child).Id() == kOperatorUnion)
            return true;
    }
    return false;
}

// After the intersection blank only a reference or a parenthesised group
// reads back as the operand; anything else (a sign, a constant, a name, a
// call, a deleted reference) is written in brackets, or A1 (-2) would read
// back as A1-2. parens is true there, so a group with more than one child
// or with a "%" writes its own brackets.
bool NeedsBracketsAfterBlank(const Formula& node) {
    if (!node.PrefixOperators().empty()) return true;
    switch (node.Kind()) {
        case NodeKind::CellReference: return static_cast<const CellReference&>(node).IsDeleted();
        case NodeKind::Formula: return node.Children().size() <= 1 && node.PostfixOperators().empty();
        case NodeKind::Function:
        case NodeKind::Name:
        case NodeKind::Constant:
        case NodeKind::Operator: return true;
    }
    return true;
}

bool IsIntersection(const ParseTreeNode& node) {
    return node.Kind() == NodeKind::Operator &&
           static_cast<const Operator&>(node).Id() == OperatorID::Intersection;
}

// Writes node, with its unary operators when withSigns. Groups and calls
// are walked on a stack of the writer's own, so nesting costs no call stack
// per level; every other node writes its own body.
void WriteTree(std::u16string& out, const Formula& node, const CellPosition& current, ReferenceStyle style,
               bool parens, bool withSigns) {
    struct Frame {
        const Formula* node;
        std::size_t next;
        bool call;       // a function's arguments, parted by commas
        bool enclose;    // a group in its own brackets
        bool withSigns;  // the postfix operators are written after the body
        bool bracketed;  // one more ")" after those
    };
    constexpr std::size_t kInlineLevels = 8;
    InlineStack<Frame, kInlineLevels> frames;
    const auto open = [&](const Formula& formula, bool parensHere, bool signs, bool bracketed) {
        if (bracketed) out += u'(';
        if (signs)
            for (const Operator& op : formula.PrefixOperators()) out += op.Symbol();
        const bool group = formula.Kind() == NodeKind::Formula;
        const bool call = formula.Kind() == NodeKind::Function;
        if (call && static_cast<const Function&>(formula).Name().empty()) {
            // A call without a name writes no body.
        } else if (group || call) {
            bool enclose = false;
            if (call) {
                out += static_cast<const Function&>(formula).Name();
                out += u'(';
            } else {
                enclose =
                    parensHere && (formula.Children().size() > 1 || !formula.PrefixOperators().empty() ||
                                   !formula.PostfixOperators().empty());
                if (enclose) out += u'(';
            }
            frames.push_back({&formula, 0, call, enclose, signs, bracketed});
            return;
        } else {
            formula.WriteBody(out, current, style, parensHere);
        }
        if (signs)
            for (const Operator& op : formula.PostfixOperators()) out += op.Symbol();
        if (bracketed) out += u')';
    };
    open(node, parens, withSigns, false);
    while (!frames.empty()) {
        Frame& top = frames.back();
        const auto& children = top.node->Children();
        if (top.next == children.size()) {
            if (top.call || top.enclose) out += u')';
            if (top.withSigns)
                for (const Operator& op : top.node->PostfixOperators()) out += op.Symbol();
            if (top.bracketed) out += u')';
            frames.pop_back();
            continue;
        }
        const std::size_t index = top.next++;
        const ParseTreeNode& child = *children[index];
        const bool call = top.call;
        if (call && index > 0) out += u',';
        if (const Formula* formula = AsFormula(child)) {
            const bool afterBlank = !call && index > 0 && IsIntersection(*children[index - 1]);
            open(*formula, call ? ArgumentKeepsParentheses(child) : true, true,
                 afterBlank && NeedsBracketsAfterBlank(*formula));
        } else if (typeid(child) == typeid(Operator)) {
            out += static_cast<const Operator&>(child).Symbol();  // no copy of the symbol on the way
        } else {
            out += child.ToString(current, style, true);
        }
    }
}

void WriteFormula(std::u16string& out, const Formula& node, const CellPosition& current, ReferenceStyle style,
                  bool parens) {
    WriteTree(out, node, current, style, parens, true);
}

// The node's own validity, without its children.
bool IsNodeItselfValid(const ParseTreeNode& node) {
    // A function is valid if the function table knows it and a kernel exists for its id. Names are
    // never valid, so one name anywhere in a formula makes IsValid fail.
    switch (node.Kind()) {
        case NodeKind::Function: {
            const FunctionInfo* info = static_cast<const Function&>(node).Info();
            return info != nullptr && Calculation::HasKernel(info->id);
        }
        case NodeKind::CellReference: return !static_cast<const CellReference&>(node).HasPrefix();
        case NodeKind::Name: return false;
        case NodeKind::Formula:
        case NodeKind::Operator:
        case NodeKind::Constant: return true;
    }
    return true;
}

// What a walk does after visiting a node.
enum class Step { Over, Into, Stop };

// Visits every node below root, each before its children, on a stack of its
// own rather than the call stack: visit(parent, index, child) says whether
// to go past the child, into it, or to stop.
template <typename Visit>
void VisitInDocumentOrder(const ParseTreeNode& root, Visit visit) {
    // One level of the walk: a node and the index of the child to visit next.
    struct Frame {
        const ParseTreeNode* node;
        std::size_t index;
    };
    std::vector<Frame> frames;
    frames.push_back({&root, 0});
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const auto& children = frame.node->Children();
        if (frame.index == children.size()) {
            frames.pop_back();
            continue;
        }
        // The index moves on before the visit, so the frame resumes at the next sibling once the
        // child's subtree is done. Pushing a frame may move the vector's storage and leave the
        // frame reference dangling, so it must not be used after the push. The visitor must not
        // change the child lists, as the walk holds indexes into them.
        const std::size_t index = frame.index++;
        ParseTreeNode& child = *children[index];
        switch (visit(*frame.node, index, child)) {
            case Step::Over: break;
            case Step::Into: frames.push_back({&child, 0}); break;
            case Step::Stop: return;
        }
    }
}

}  // namespace

// ---- ParseTreeNode ----------------------------------------------------------

ParseTreeNode::~ParseTreeNode() {
    // Post-order walk that keeps its way back in the nodes themselves: a
    // node descended into is owned by this subtree alone and about to go,
    // so its parent link is set to the node it was reached from. A child is
    // dropped from the back of its parent's list once it has no children or
    // is held elsewhere, so destructors nest one deep and nothing is allocated.
    ParseTreeNode* node = this;
    while (true) {
        // An emptied node is still the last child of its parent, so after climbing back the loop
        // finds it there and drops it. For root, group, A1: the walk enters the group, drops A1,
        // climbs to the root, then drops the group. A dropped node that dies has no children left,
        // so its own destructor leaves this loop at once.
        if (node->children_.empty()) {
            if (node == this) break;
            node = node->parent_;
            continue;
        }
        Pointer& last = node->children_.back();
        // With another owner the node must stay intact, so its children and parent link are left
        // alone and this tree gives up its share. RemoveRedundantParentheses relies on that: a
        // discarded wrapper releases its child while the child already has a second owner.
        if (last.use_count() == 1 && !last->children_.empty()) {
            last->parent_ = node;
            node = last.get();
            continue;
        }
        node->children_.pop_back();
    }
}

// The fallback for node classes without a text form of their own; it throws instead of returning
// an empty string.
std::u16string ParseTreeNode::ToString(const CellPosition&, ReferenceStyle, bool) const {
    ThrowStatus(StatusInvalidArgument);
}

// The child must not be null. Links left from an earlier place are overwritten, but the child is
// not taken out of a former parent's list.
void ParseTreeNode::AddChild(Pointer child) {
    child->next_ = nullptr;
    child->previous_ = nullptr;
    if (!children_.empty()) {
        child->previous_ = children_.back().get();
        children_.back()->next_ = child.get();
    }
    // The links are set before the push because the move empties the child pointer.
    child->parent_ = this;
    children_.push_back(std::move(child));
}

const Formula* AsFormula(const ParseTreeNode& node) {
    return IsFormulaKind(node.Kind()) ? static_cast<const Formula*>(&node) : nullptr;
}

Formula* AsFormula(ParseTreeNode& node) {
    return IsFormulaKind(node.Kind()) ? static_cast<Formula*>(&node) : nullptr;
}

// ---- Operator ---------------------------------------------------------------

Operator::Operator(std::u16string_view symbol, std::uint32_t position)
    : ParseTreeNode(NodeKind::Operator, position), symbol_(symbol) {
    // A symbol that is not in the table leaves the id and category at their initial values;
    // construction does not fail.
    if (const OperatorInfo* row = FindOperator(symbol)) {
        id_ = row->id;
        category_ = static_cast<std::uint32_t>(row->category);
    }
}

std::u16string Operator::ToString(const CellPosition&, ReferenceStyle, bool) const { return symbol_; }

// ---- Formula ----------------------------------------------------------------

std::u16string Formula::ToString(const CellPosition& current, ReferenceStyle style, bool parens) const {
    // Room for what most formulas take, so that the text seldom moves.
    constexpr std::size_t kUsualLength = 64;
    std::u16string text;
    text.reserve(kUsualLength);
    WriteFormula(text, *this, current, style, parens);
    return text;
}

void Formula::WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style,
                        bool parens) const {
    WriteTree(out, *this, current, style, parens, false);
}

// Joins the input cells of the references in document order without removing duplicates, so a cell
// named by two references can appear twice. On a failure status the list may hold the cells of
// earlier references and must not be used. A name in the formula makes the collection of
// references throw rather than return a status.
std::uint16_t Formula::CollectInputCells(std::vector<std::uint32_t>& cells, std::uint32_t cell,
                                         std::uint32_t columns, std::uint32_t rows) const {
    cells.clear();
    const std::vector<CellReference*> references = CollectCellReferences();
    std::vector<std::uint32_t> scratch;
    for (const CellReference* reference : references) {
        // The scratch list is reused to save allocations. The loop depends on the call replacing
        // its contents, since cells left from the previous reference would be added again.
        const std::uint16_t status = reference->CollectInputCells(scratch, cell, columns, rows);
        if (status != StatusSuccess) return status;
        // The same cap holds for the whole list as for one range.
        if (cells.size() + scratch.size() > kMaxInputCells) return StatusInvalidReference;
        cells.insert(cells.end(), scratch.begin(), scratch.end());
    }
    return StatusSuccess;
}

// The answer is the same in whatever order nodes are taken, so a simple stack will do. A formula
// without children counts as valid.
bool Formula::IsValid() const {
    // Depth first over formulas, functions, references and names.
    std::vector<const ParseTreeNode*> pending;
    pending.push_back(this);
    while (!pending.empty()) {
        const ParseTreeNode* node = pending.back();
        pending.pop_back();
        // The node the call started on is exempt from its own check here; Function::IsValid adds
        // that check for a function at the root.
        if (node != this && !IsNodeItselfValid(*node)) return false;
        if (node->Kind() != NodeKind::Formula && node->Kind() != NodeKind::Function) continue;
        for (const auto& child : node->Children()) {
            switch (child->Kind()) {
                case NodeKind::Formula:
                case NodeKind::Function:
                case NodeKind::CellReference:
                case NodeKind::Name: pending.push_back(child.get()); break;
                case NodeKind::Operator:
                case NodeKind::Constant: break;
            }
        }
    }
    return true;
}

// Children of a formula must alternate, with operands at even indexes, operators at odd ones and
// no operator at the end. A1+B1 passes; in A1+ the operator has index 1 of 2 children and fails as
// the last one. Arguments of a function stand side by side and are exempt, but groups and calls
// among them are still entered. The first failure in document order is reported.
bool Formula::CheckOperandOperatorSequence(std::uint32_t& errorPosition) const {
    errorPosition = 0;
    // The root's own kind decides its rule (a Function root checks only its
    // arguments), as for the nested nodes.
    const ParseTreeNode* failed = nullptr;
    VisitInDocumentOrder(
        *this, [&failed](const ParseTreeNode& parent, std::size_t index, ParseTreeNode& child) {
            if (parent.Kind() != NodeKind::Function) {
                const bool operandPlace = index % 2 == 0;
                const bool isOperator = child.Kind() == NodeKind::Operator;
                // The two flags are equal in exactly the wrong cases: an operator in an operand
                // place, or an operand in an operator place.
                if (operandPlace == isOperator || (!operandPlace && index + 1 == parent.Children().size())) {
                    failed = &child;
                    return Step::Stop;
                }
            }
            const bool nestable = child.Kind() == NodeKind::Formula || child.Kind() == NodeKind::Function;
            return nestable ? Step::Into : Step::Over;
        });
    if (failed == nullptr) return true;
    // A position that is negative as a signed number is treated as unset: the check still returns
    // false, but the reported position stays 0.
    if (static_cast<std::int32_t>(failed->Position()) >= 0) errorPosition = failed->Position();
    return false;
}

// The pointers returned do not own their nodes and are good only while the tree holds them. The
// starting node itself is not listed.
std::vector<CellReference*> Formula::CollectCellReferences() const {
    std::vector<CellReference*> references;
    VisitInDocumentOrder(*this, [&references](const ParseTreeNode&, std::size_t, ParseTreeNode& node) {
        switch (node.Kind()) {
            case NodeKind::Formula:
            case NodeKind::Function: return Step::Into;
            // ThrowStatus must not return: control would run on into the next case and treat a
            // Name as a CellReference.
            case NodeKind::Name: ThrowStatus(StatusNotSupported);
            case NodeKind::CellReference:
                references.push_back(static_cast<CellReference*>(&node));
                return Step::Over;
            case NodeKind::Operator:
            case NodeKind::Constant: return Step::Over;
        }
        return Step::Over;
    });
    return references;
}

// An enclosing call comes before the calls inside it: below a formula holding SUM(MAX(A1),2) the
// list is SUM, MAX. A function on which this is called is not in its own list. Unlike the search
// for references, this one passes over names without throwing.
std::vector<Function*> Formula::CollectFunctions() const {
    std::vector<Function*> functions;
    VisitInDocumentOrder(*this, [&functions](const ParseTreeNode&, std::size_t, ParseTreeNode& node) {
        if (node.Kind() == NodeKind::Function) functions.push_back(static_cast<Function*>(&node));
        const bool nestable = node.Kind() == NodeKind::Function || node.Kind() == NodeKind::Formula;
        return nestable ? Step::Into : Step::Over;
    });
    return functions;
}

// ---- Function ---------------------------------------------------------------

Function::Function(std::u16string_view name, std::uint32_t position, std::uint32_t openPosition,
                   std::uint32_t endPosition)
    : Formula(NodeKind::Function, position),
      name_(name),
      info_(FindFunction(name)),
      openPosition_(openPosition),
      endPosition_(endPosition) {}

void Function::WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style, bool) const {
    WriteTree(out, *this, current, style, false, false);
}

// Formula::IsValid skips the node it starts on, so the function's own kernel check has to be made
// here first.
bool Function::IsValid() const { return IsNodeItselfValid(*this) && Formula::IsValid(); }

bool Function::CheckOperandOperatorSequence(std::uint32_t& errorPosition) const {
    return Formula::CheckOperandOperatorSequence(errorPosition);
}

// ---- Name -------------------------------------------------------------------

void Name::WriteBody(std::u16string& out, const CellPosition&, ReferenceStyle, bool) const {
    // The qualifier stays, so that Sheet1!Rate reads back as the same name
    // (a name's qualifier never holds characters that need quotes).
    if (!prefix_.empty()) {
        out += prefix_;
        out += u'!';
    }
    out += name_;
}

// The common walk looks only below its starting node and would return an empty list for a lone
// name. This override makes it throw just as a nested name does.
std::vector<CellReference*> Name::CollectCellReferences() const { ThrowStatus(StatusNotSupported); }

// ---- Constants --------------------------------------------------------------

void Constant::WriteBody(std::u16string& out, const CellPosition&, ReferenceStyle, bool) const {
    out += literal_;
}

// Constant classes that have a value override this; reaching the base version throws after the
// result has been cleared.
std::uint16_t Constant::Evaluate(CalculationResult& result) const {
    result.Reset();
    ThrowStatus(StatusNotSupported);
}

template <typename IdType>
std::uint16_t ConstantTerminal<IdType>::Evaluate(CalculationResult& result) const {
    result.Reset();
    ThrowStatus(StatusNotSupported);
}

// The template's Evaluate is defined in this source file, so other files can link to it only for
// the id types instantiated here. A new id type needs its own line.
template class ConstantTerminal<std::uint32_t>;
template class ConstantTerminal<LogicalConstantID>;

namespace {

// Prefix operators act before postfix ones: -50% goes from 50 to -50 and then to -0.5. A failing
// prefix step ends the work, and its status is returned.
std::uint16_t ApplyUnaryOperators(const Formula& node, CalculationResult& result) {
    const std::uint16_t status = Calculation::ApplyPrefixOperators(node, result);
    if (status != StatusSuccess) return status;
    return Calculation::ApplyPostfixOperators(node, result);
}

}  // namespace

std::uint16_t NumericalConstant::Evaluate(CalculationResult& result) const {
    result.Reset();
    result.FromCellText(Literal());
    // The literal is read by the same conversion as cell text, which can yield kinds other than
    // numbers; those are refused before an operator is applied.
    if (!result.IsKind(Calculation::ResultKind::Number)) return StatusCalculationFailed;
    return ApplyUnaryOperators(*this, result);
}

void StringConstant::WriteBody(std::u16string& out, const CellPosition&, ReferenceStyle, bool) const {
    out += u'"';
    for (const char16_t unit : Literal()) {
        // A quote inside the text is doubled so that it does not end the literal: a"b is written
        // "a""b". The stored literal must therefore hold single quotes, or they would be doubled
        // twice.
        if (unit == u'"') out += u'"';
        out += unit;
    }
    out += u'"';
}

std::uint16_t StringConstant::Evaluate(CalculationResult& result) const {
    result.Reset();
    result.SetString(Literal());
    return ApplyUnaryOperators(*this, result);
}

ErrorConstant::ErrorConstant(std::u16string_view literal, std::uint32_t position)
    : ConstantTerminal(ConstantType::Error, literal, position,
                       static_cast<std::uint32_t>(FindErrorConstant(literal))) {}

std::uint16_t ErrorConstant::Evaluate(CalculationResult& result) const {
    result.Reset();
    // An error literal evaluates successfully, with the error as its value; the failure status is
    // kept for a literal without a known id. Unary operators are not applied, so the error stays
    // as it is.
    if (Id() == kNoErrorConstant) return StatusCalculationFailed;
    result.SetError(static_cast<std::int32_t>(Id()));
    return StatusSuccess;
}

namespace {

// The comparison is exact, so the literal must arrive in upper case. Any other spelling gives
// LogicalNone, which LogicalConstant::Evaluate answers with a failure status.
LogicalConstantID LogicalIdOf(std::u16string_view literal) {
    if (literal == u"TRUE") return LogicalTrue;
    if (literal == u"FALSE") return LogicalFalse;
    return LogicalNone;
}

}  // namespace

LogicalConstant::LogicalConstant(std::u16string_view literal, std::uint32_t position)
    : ConstantTerminal(ConstantType::Logical, literal, position, LogicalIdOf(literal)) {}

std::uint16_t LogicalConstant::Evaluate(CalculationResult& result) const {
    result.Reset();
    switch (Id()) {
        case LogicalFalse: result.SetLogical(false); break;
        case LogicalTrue: result.SetLogical(true); break;
        case LogicalNone:
        default: return StatusCalculationFailed;
    }
    // Signs apply as they do to numbers: -TRUE is -1.
    return ApplyUnaryOperators(*this, result);
}

void ArrayConstant::WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style,
                              bool) const {
    out += u'{';
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (r > 0) out += u';';
        for (std::size_t e = 0; e < rows_[r].size(); ++e) {
            if (e > 0) out += u',';
            // An empty element writes nothing but keeps its comma, so the later columns hold their
            // places, as in {1,,2}. The elements' own signs are written too, as in {-1,2}.
            if (rows_[r][e]) WriteFormula(out, *rows_[r][e], current, style, false);
        }
    }
    out += u'}';
}

std::uint16_t ArrayConstant::Evaluate(CalculationResult& result) const {
    result.Reset();
    // With a prefix operator the outcome is a single value, not an array: the first element is
    // evaluated and the array's operators act on it, so -{1,2} gives -1. If there is no first
    // element, the array path below is taken.
    if (!PrefixOperators().empty() && !rows_.empty() && !rows_.front().empty() && rows_.front().front()) {
        const std::uint16_t status = rows_.front().front()->Evaluate(result);
        if (status != StatusSuccess) return status;
        return ApplyUnaryOperators(*this, result);
    }
    CalculationResult::Rows values;
    values.reserve(rows_.size());
    for (const Row& row : rows_) {
        CalculationResult::Row valueRow;
        valueRow.reserve(row.size());
        for (const Element& element : row) {
            auto value = std::make_shared<CalculationResult>();
            // An empty element leaves its fresh result untouched and still takes a place in the
            // row, which keeps the columns aligned.
            if (element) {
                const std::uint16_t status = element->Evaluate(*value);
                if (status != StatusSuccess) {
                    // The caller gets an empty array with the failure status, never a partly
                    // filled one.
                    result.SetArray({});
                    return status;
                }
            }
            value->SetRangeElement(true);
            valueRow.push_back(std::move(value));
        }
        values.push_back(std::move(valueRow));
    }
    result.SetArray(std::move(values));
    return StatusSuccess;
}

// ---- Parentheses ------------------------------------------------------------

void RemoveRedundantParentheses(Formula& node) {
    // Formulas and functions in preorder; handled in reverse, so every
    // node's descendants are done before the node itself.
    const auto nested = [](const ParseTreeNode::Pointer& child) {
        return child->Kind() == NodeKind::Formula || child->Kind() == NodeKind::Function;
    };
    // No group below the node: nothing to drop, and nothing to allocate.
    if (std::none_of(node.Children().begin(), node.Children().end(), nested)) return;
    std::vector<Formula*> order;
    order.reserve(8);  // a typical cell formula's groups and calls
    order.push_back(&node);
    // The list grows while it is read, which puts parents ahead of their descendants. Indexes are
    // used because a push may move the storage and would invalidate iterators.
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (const auto& child : order[i]->Children()) {
            if (nested(child)) order.push_back(static_cast<Formula*>(child.get()));
        }
    }
    // Going backwards lets nested wrappers collapse in one pass: for ((A1)) the outer group first
    // takes A1 in place of the inner group, and then its parent takes A1 in place of the outer
    // one. Pointers to discarded wrappers stay in the list, but they lie in the part already
    // passed.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        // Wrappers are replaced in place; the links are then set as adding
        // the children one by one sets them.
        auto& children = (*it)->children_;
        bool replaced = false;
        for (ParseTreeNode::Pointer& child : children) {
            if (child->Kind() != NodeKind::Formula || child->Children().size() != 1) continue;
            const Formula& wrapper = static_cast<const Formula&>(*child);
            // Signs on the group itself apply to its content and would be lost with it, so such a
            // group stays. Signs on the inner node move along with that node.
            if (!wrapper.PrefixOperators().empty() || !wrapper.PostfixOperators().empty()) continue;
            // The assignment takes a share in the inner node before it lets go of the wrapper, so
            // the inner node survives. The wrapper reference may dangle from here on.
            child = wrapper.Children().front();
            replaced = true;
        }
        // A child moved up still points to its old wrapper as parent, and its neighbours may point
        // to the wrapper as sibling. Those plain pointers would dangle, so the whole list is
        // linked afresh.
        if (!replaced) continue;
        ParseTreeNode* previous = nullptr;
        for (ParseTreeNode::Pointer& child : children) {
            child->parent_ = *it;
            child->previous_ = previous;
            child->next_ = nullptr;
            if (previous) previous->next_ = child.get();
            previous = child.get();
        }
    }
}

}  // namespace Vexlor::ExcelFormulas
