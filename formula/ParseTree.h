// The parse tree of a formula. A Formula holds its operands and binary
// operators as one flat list of children in text order (operand, Operator,
// operand, ...); each operand carries its own prefix ("+", "-") and postfix
// ("%") operators. A Function's children are its arguments, an omitted one
// being an empty Formula. Nodes below a root are shared objects owned by
// their parent; parent and sibling links do not own.
//
// Depth of a tree that parses is bounded by the parser's nesting limit; the
// walks and the text output are iterative and destruction never recurses,
// so long operator chains and deep trees cost no stack. The reference nodes are in
// formula/CellReferenceNodes.h. Tested by tests/formula/ParseTreeTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/CellPosition.h"

namespace Vexlor::ExcelFormulas {

namespace Calculation {
class CalculationResult;
}

struct FunctionInfo;
class CellReference;
class Formula;
class Function;

enum class NodeKind : std::uint32_t {
    Formula = 1,        // a formula or parenthesised sub-expression
    Function = 2,       // a function call
    Operator = 3,       // a binary operator between two operands
    Constant = 4,       // every class derived from Constant
    CellReference = 5,  // single and range references
    Name = 6,           // a defined name
};

enum class ConstantType : std::uint32_t {
    Error = 0,
    Logical = 1,
    Numerical = 2,
    String = 3,
    Array = 4,
};

enum LogicalConstantID : std::uint32_t {
    LogicalNone = 0,  // a literal that is neither TRUE nor FALSE
    LogicalFalse = 1,
    LogicalTrue = 2,
};

// Text position of nodes that come from no token (roots, range ends).
inline constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;
// Operator id and category of a symbol not in the operator table.
inline constexpr std::uint32_t kNoOperatorId = 0xFFFFFFFFu;

class ParseTreeNode {
public:
    using Pointer = std::shared_ptr<ParseTreeNode>;

    ParseTreeNode(NodeKind kind, std::uint32_t position) : kind_(kind), position_(position) {}
    ParseTreeNode(const ParseTreeNode&) = default;
    ParseTreeNode& operator=(const ParseTreeNode&) = default;
    // Releases the subtree without recursion and without allocating.
    virtual ~ParseTreeNode();

    // The base writes nothing: it throws 9. Operator: its symbol. Formula
    // and everything derived: prefix operators, body, postfix operators.
    [[nodiscard]] virtual std::u16string ToString(const CellPosition& current, ReferenceStyle style,
                                                  bool parens) const;

    // Appends a child and links it to this node and to its previous sibling.
    void AddChild(Pointer child);
    // Room for count more children.
    void ReserveChildren(std::size_t count) { children_.reserve(children_.size() + count); }
    // Drops every child (their links are left as they were).
    void ClearChildren() { children_.clear(); }

    [[nodiscard]] NodeKind Kind() const { return kind_; }
    [[nodiscard]] const std::vector<Pointer>& Children() const { return children_; }
    [[nodiscard]] ParseTreeNode* Parent() const { return parent_; }
    [[nodiscard]] ParseTreeNode* Previous() const { return previous_; }
    [[nodiscard]] ParseTreeNode* Next() const { return next_; }
    [[nodiscard]] std::uint32_t Position() const { return position_; }
    void SetPosition(std::uint32_t position) { position_ = position; }

private:
    friend void RemoveRedundantParentheses(Formula& node);

    std::vector<Pointer> children_;
    NodeKind kind_;
    ParseTreeNode* parent_ = nullptr;
    ParseTreeNode* previous_ = nullptr;
    ParseTreeNode* next_ = nullptr;
    std::uint32_t position_;
};

// A binary operator between two operands, or (held by value) a unary one.
class Operator final : public ParseTreeNode {
public:
    // Looks the symbol up in the operator table; an unknown symbol keeps id
    // kNoOperatorId and category 0.
    Operator(std::u16string_view symbol, std::uint32_t position);

    [[nodiscard]] std::u16string ToString(const CellPosition& current, ReferenceStyle style,
                                          bool parens) const override;

    [[nodiscard]] std::uint32_t Category() const { return category_; }
    [[nodiscard]] std::uint32_t Id() const { return id_; }
    [[nodiscard]] const std::u16string& Symbol() const { return symbol_; }

private:
    std::uint32_t category_ = 0;
    std::uint32_t id_ = kNoOperatorId;
    std::u16string symbol_;
};

// Operator ids that the tree itself tests.
inline constexpr std::uint32_t kOperatorPercent = 1;
inline constexpr std::uint32_t kOperatorConcatenate = 2;
inline constexpr std::uint32_t kOperatorPlus = 4;
inline constexpr std::uint32_t kOperatorUnion = 5;
inline constexpr std::uint32_t kOperatorMinus = 6;

class Formula : public ParseTreeNode {
public:
    explicit Formula(std::uint32_t position) : ParseTreeNode(NodeKind::Formula, position) {}

    // Prefix operators, body, postfix operators. Callers pass parens false
    // for a root.
    [[nodiscard]] std::u16string ToString(const CellPosition& current, ReferenceStyle style,
                                          bool parens) const override;
    // Appends the node's text without its unary operators.
    virtual void WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style,
                           bool parens) const;

    // The host cell numbers that the formula reads, one per reading
    // reference, in text order. cell is the 1-based number of the formula's
    // cell. Returns a status; throws 8 for a defined name.
    virtual std::uint16_t CollectInputCells(std::vector<std::uint32_t>& cells, std::uint32_t cell,
                                            std::uint32_t columns, std::uint32_t rows) const;
    // Whether the tree can be computed: known functions with kernels,
    // references without prefix, no defined names.
    [[nodiscard]] virtual bool IsValid() const;
    // Whether operands and operators alternate, each group starting and
    // ending with an operand; on false, errorPosition is the offending
    // node's position (0 when it has none).
    [[nodiscard]] virtual bool CheckOperandOperatorSequence(std::uint32_t& errorPosition) const;
    // The reference nodes in text order, depth first; throws 8 for a tree
    // that holds a defined name.
    [[nodiscard]] virtual std::vector<CellReference*> CollectCellReferences() const;
    // Every function call, outer before inner, in text order.
    [[nodiscard]] virtual std::vector<Function*> CollectFunctions() const;

    [[nodiscard]] std::vector<Operator>& PrefixOperators() { return prefix_; }
    [[nodiscard]] const std::vector<Operator>& PrefixOperators() const { return prefix_; }
    [[nodiscard]] std::vector<Operator>& PostfixOperators() { return postfix_; }
    [[nodiscard]] const std::vector<Operator>& PostfixOperators() const { return postfix_; }

protected:
    Formula(NodeKind kind, std::uint32_t position) : ParseTreeNode(kind, position) {}

private:
    std::vector<Operator> prefix_;
    std::vector<Operator> postfix_;
};

class Function final : public Formula {
public:
    // Looks the name up in the function table (exact, case-sensitive).
    Function(std::u16string_view name, std::uint32_t position, std::uint32_t openPosition,
             std::uint32_t endPosition);

    void WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style,
                   bool parens) const override;
    [[nodiscard]] bool IsValid() const override;
    [[nodiscard]] bool CheckOperandOperatorSequence(std::uint32_t& errorPosition) const override;

    [[nodiscard]] const std::u16string& Name() const { return name_; }
    // The function-table row, or null for an unknown name.
    [[nodiscard]] const FunctionInfo* Info() const { return info_; }
    [[nodiscard]] std::uint32_t OpenPosition() const { return openPosition_; }
    [[nodiscard]] std::uint32_t EndPosition() const { return endPosition_; }

private:
    std::u16string name_;
    const FunctionInfo* info_ = nullptr;
    std::uint32_t openPosition_;
    std::uint32_t endPosition_;
};

// A defined name, with the sheet or workbook qualifier written before it.
class Name final : public Formula {
public:
    Name(std::u16string_view name, std::u16string_view prefix, std::uint32_t position)
        : Formula(NodeKind::Name, position), name_(name), prefix_(prefix) {}

    // Writes the qualifier with its "!" and the name.
    void WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style,
                   bool parens) const override;
    [[nodiscard]] bool IsValid() const override { return false; }
    // A name cannot be collected as a reference: throws 8.
    [[nodiscard]] std::vector<CellReference*> CollectCellReferences() const override;

    [[nodiscard]] const std::u16string& NameText() const { return name_; }
    [[nodiscard]] const std::u16string& Prefix() const { return prefix_; }

private:
    std::u16string name_;
    std::u16string prefix_;
};

class Constant : public Formula {
public:
    // Writes the literal as stored.
    void WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style,
                   bool parens) const override;
    // The constant's value into result (reset first); returns a status.
    // The base throws 8.
    virtual std::uint16_t Evaluate(Calculation::CalculationResult& result) const;

    [[nodiscard]] ConstantType Type() const { return type_; }
    [[nodiscard]] const std::u16string& Literal() const { return literal_; }

protected:
    Constant(ConstantType type, std::u16string_view literal, std::uint32_t position)
        : Formula(NodeKind::Constant, position), type_(type), literal_(literal) {}

private:
    ConstantType type_;
    std::u16string literal_;
};

class NumericalConstant final : public Constant {
public:
    NumericalConstant(std::u16string_view literal, std::uint32_t position)
        : Constant(ConstantType::Numerical, literal, position) {}
    std::uint16_t Evaluate(Calculation::CalculationResult& result) const override;
};

class StringConstant final : public Constant {
public:
    // The literal is the content between the quotes, doubled quotes reduced.
    StringConstant(std::u16string_view literal, std::uint32_t position)
        : Constant(ConstantType::String, literal, position) {}
    void WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style,
                   bool parens) const override;
    std::uint16_t Evaluate(Calculation::CalculationResult& result) const override;
};

template <typename IdType>
class ConstantTerminal : public Constant {
public:
    [[nodiscard]] IdType Id() const { return id_; }
    // Only the derived constants evaluate: throws 8.
    std::uint16_t Evaluate(Calculation::CalculationResult& result) const override;

protected:
    ConstantTerminal(ConstantType type, std::u16string_view literal, std::uint32_t position, IdType id)
        : Constant(type, literal, position), id_(id) {}

private:
    IdType id_;
};

// Error-constant id of a literal not in the error table.
inline constexpr std::uint32_t kNoErrorConstant = 0xFFFFFFFFu;

class ErrorConstant final : public ConstantTerminal<std::uint32_t> {
public:
    // The id comes from the error table, kNoErrorConstant when absent.
    ErrorConstant(std::u16string_view literal, std::uint32_t position);
    // The error value; an unknown literal gives 19. Unary operators are
    // not applied.
    std::uint16_t Evaluate(Calculation::CalculationResult& result) const override;
};

class LogicalConstant final : public ConstantTerminal<LogicalConstantID> {
public:
    // Exactly "TRUE" gives LogicalTrue, exactly "FALSE" LogicalFalse.
    LogicalConstant(std::u16string_view literal, std::uint32_t position);
    // The logical value, then its unary operators as for numbers (-TRUE is
    // -1); an id that is neither gives 19.
    std::uint16_t Evaluate(Calculation::CalculationResult& result) const override;
};

class ArrayConstant final : public Constant {
public:
    using Element = std::shared_ptr<Constant>;
    using Row = std::vector<Element>;

    explicit ArrayConstant(std::uint32_t position) : Constant(ConstantType::Array, u"", position) {}

    void WriteBody(std::u16string& out, const CellPosition& current, ReferenceStyle style,
                   bool parens) const override;
    // With a prefix operator: the first element with the operators applied.
    // Otherwise an array of the elements, each flagged as a range element.
    std::uint16_t Evaluate(Calculation::CalculationResult& result) const override;

    [[nodiscard]] std::vector<Row>& Rows() { return rows_; }
    [[nodiscard]] const std::vector<Row>& Rows() const { return rows_; }

private:
    std::vector<Row> rows_;
};

// Replaces every parenthesised group with one child and no unary operators
// by that child, innermost first: ((A1)) becomes A1, -(A1) stays.
void RemoveRedundantParentheses(Formula& node);

// The node as a Formula when its kind is a Formula kind (not an Operator).
[[nodiscard]] const Formula* AsFormula(const ParseTreeNode& node);
[[nodiscard]] Formula* AsFormula(ParseTreeNode& node);

}  // namespace Vexlor::ExcelFormulas
