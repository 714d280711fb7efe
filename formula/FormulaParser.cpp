#include "formula/FormulaParser.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "formula/CellReferenceNodes.h"
#include "formula/FormulaTables.h"
#include "formula/FormulaTokenizer.h"
#include "formula/InlineStack.h"
#include "formula/TreeWalks.h"

namespace Vexlor::ExcelFormulas {

namespace {

using TokenList = std::vector<std::unique_ptr<::Expression>>;

struct ParseContext {
    std::u16string_view text;
    bool r1c1;
    std::uint32_t& errorPosition;

    [[noreturn]] void Fail(std::int32_t position, const char* message) const {
        errorPosition = static_cast<std::uint32_t>(position);
        throw std::invalid_argument(message);
    }
    [[noreturn]] static void FailKeepingPosition(const char* message) {
        throw std::invalid_argument(message);
    }
};

bool IsFunctionNameChar(char16_t c) {
    const auto k = ClassOf(c);
    return k == FormulaCharClass::Dot || k == FormulaCharClass::Zero || k == FormulaCharClass::Digit ||
           k == FormulaCharClass::Upper || k == FormulaCharClass::Lower;
}

// Walks back from open - 1 over letters, digits and "."; returns where the
// name starts (open when there is none).
std::int32_t ScanFunctionName(const ParseContext& ctx, std::int32_t open, std::u16string& name) {
    std::int32_t start = open;
    while (start > 0 && IsFunctionNameChar(ctx.text[static_cast<std::size_t>(start) - 1])) --start;
    name.assign(ctx.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(open - start)));
    return start;
}

std::unique_ptr<::FunctionExpression> FindFunctionExpression(const ParseContext& ctx, std::int32_t open,
                                                             std::int32_t close) {
    std::u16string name;
    const std::int32_t start = ScanFunctionName(ctx, open, name);
    if (!name.empty() && IsLetter(name.front()))
        return std::make_unique<::FunctionExpression>(start, std::move(name), open, close, ctx.text);
    ctx.errorPosition = static_cast<std::uint32_t>(start);
    return nullptr;
}

// Stage 1: the character scan -----------------------------------------------

class StructureScan {
public:
    explicit StructureScan(const ParseContext& ctx) : ctx_(ctx) {}

    std::unique_ptr<::ExpressionConcatenation> Run() {
        const auto length = static_cast<std::int32_t>(ctx_.text.size());
        for (std::int32_t i = 0; i < length; ++i) {
            switch (ctx_.text[static_cast<std::size_t>(i)]) {
                case u'"': i += OnDoubleQuote(i); break;
                case u'\'':
                    if (openString_ < 0) inQuote_ = !inQuote_;
                    break;
                case u'(':
                    if (!Structural()) break;
                    if (open_.size() >= kMaxParenthesisDepth) ctx_.Fail(i, ParserMessage::kNestedTooDeeply);
                    open_.push_back({i, {}});
                    lastOpen_ = i;
                    segmentStart_ = -1;
                    afterArray_ = false;  // an array before the group says nothing about its arguments
                    break;
                case u',':
                    if (Structural()) OnComma(i);
                    break;
                case u')':
                    if (Structural()) OnClose(i);
                    break;
                case u'{':
                    if (inQuote_ || openString_ >= 0) break;
                    if (openBrace_ >= 0) ctx_.Fail(i, ParserMessage::kArrayInArray);
                    openBrace_ = i;
                    break;
                case u'}':
                    if (inQuote_ || openString_ >= 0) break;
                    if (openBrace_ < 0) ctx_.Fail(i, ParserMessage::kMissingOpenBrace);
                    ReadArray(openBrace_, i);
                    afterArray_ = true;
                    openBrace_ = -1;
                    segmentStart_ = -1;
                    break;
                default: break;
            }
        }
        if (!open_.empty()) ctx_.Fail(open_.back().position, ParserMessage::kUnclosedParenthesis);
        auto root = std::make_unique<::ExpressionConcatenation>(0, length - 1, ctx_.text);
        root->children = std::move(top_);
        if (!root->Tokenize(ctx_.text, ctx_.r1c1, ctx_.errorPosition))
            ParseContext::FailKeepingPosition(ParserMessage::kUncoveredExpression);
        return root;
    }

private:
    [[nodiscard]] bool Structural() const { return !inQuote_ && openString_ < 0 && openBrace_ < 0; }
    TokenList& Current() { return open_.empty() ? top_ : open_.back().tokens; }

    // Returns 1 when the next character is skipped (an escaped quote).
    std::int32_t OnDoubleQuote(std::int32_t i) {
        if (inQuote_ || openBrace_ >= 0) return 0;
        if (openString_ < 0) {
            openString_ = i;
            return 0;
        }
        if (static_cast<std::size_t>(i) + 1 < ctx_.text.size() &&
            ctx_.text[static_cast<std::size_t>(i) + 1] == u'"')
            return 1;
        Current().push_back(std::make_unique<::StringConstant>(openString_, i, ctx_.text));
        openString_ = -1;
        lastOpen_ = -1;
        segmentStart_ = -1;
        return 0;
    }

    void OnComma(std::int32_t i) {
        if (segmentStart_ < 0) segmentStart_ = afterArray_ ? -1 : lastOpen_;
        afterArray_ = false;
        if (segmentStart_ >= 0) {
            if (open_.empty()) ctx_.Fail(i, ParserMessage::kCommaAtTopLevel);
            MakeSegment(segmentStart_ + 1, i - 1);
        }
        segmentStart_ = i;
    }

    void OnClose(std::int32_t i) {
        if (open_.empty()) ctx_.Fail(i, ParserMessage::kNoLeftParenthesis);
        if (segmentStart_ >= 0) MakeSegment(segmentStart_ + 1, i - 1);
        const std::int32_t open = open_.back().position;
        std::unique_ptr<::ParenthesisPair> group = FindFunctionExpression(ctx_, open, i);
        if (!group) group = std::make_unique<::ParenthesisPair>(open, i, ctx_.text);
        group->children = std::move(open_.back().tokens);
        open_.pop_back();
        if (!group->Tokenize(ctx_.text, ctx_.r1c1, ctx_.errorPosition))
            ParseContext::FailKeepingPosition(ParserMessage::kUncoveredParenthesisScope);
        Current().push_back(std::move(group));
        lastOpen_ = -1;
        segmentStart_ = -1;
    }

    void MakeSegment(std::int32_t a, std::int32_t b) {
        auto segment = std::make_unique<::ExpressionConcatenation>(a, b, ctx_.text);
        if (!segment->isBlank && !segment->Tokenize(ctx_.text, ctx_.r1c1, ctx_.errorPosition))
            ParseContext::FailKeepingPosition(ParserMessage::kInvalidArgument);
        segment->isArgument = true;
        Current().push_back(std::move(segment));
    }

    void ReadArray(std::int32_t open, std::int32_t close) {
        ArrayTokenizer array(ctx_.text, open, close, &ctx_.errorPosition);
        array.RunAs<ArrayTokenizer>();
        if (!array.Accepted() || !array.result)
            ParseContext::FailKeepingPosition(ParserMessage::kInvalidArray);
        const auto& rows = array.result->rows;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            if (rows[r].size() != rows[r - 1].size())
                ctx_.Fail(rows[r].back()->end, ParserMessage::kInvalidArray);
        }
        Current().push_back(std::move(array.result));
    }

    const ParseContext& ctx_;
    std::int32_t openString_ = -1;
    bool inQuote_ = false;
    std::int32_t openBrace_ = -1;
    std::int32_t lastOpen_ = -1;
    std::int32_t segmentStart_ = -1;
    bool afterArray_ = false;
    struct OpenParenthesis {
        std::int32_t position;
        TokenList tokens;  // found since the parenthesis
    };
    TokenList top_;                      // the tokens outside every parenthesis pair
    std::vector<OpenParenthesis> open_;  // innermost last
};

// Stage 3: tokens to nodes ------------------------------------------------

enum class ChildrenKind {
    Root,       // the whole formula: operands and operators
    Operands,   // a group or segment: operands and operators
    Union,      // a parenthesis pair: operands, operators and union commas
    Arguments,  // a function call: one node per argument
};

void AssignUnaryOperators(const ParseContext& ctx, const std::vector<PrefixOperator>& prefix,
                          std::size_t firstPrefix, const std::vector<PostfixOperator>& postfix,
                          Formula& node) {
    for (std::size_t i = firstPrefix; i < prefix.size(); ++i) {
        const auto& op = prefix[i];
        if (op.text != u"+" && op.text != u"-")
            ctx.Fail(static_cast<std::int32_t>(op.position), ParserMessage::kInvalidPrefixOperator);
        node.PrefixOperators().emplace_back(op.text, kNoPosition);
    }
    for (const auto& op : postfix) node.PostfixOperators().emplace_back(op.text, kNoPosition);
}

void AddOperator(ParseTreeNode& parent, std::u16string_view symbol, std::int32_t position) {
    parent.AddChild(std::make_shared<Operator>(symbol, static_cast<std::uint32_t>(position)));
}

// One argument of a call: a segment of its own, or the other children
// between two commas, which form one group.
struct Argument {
    ::Expression* segment = nullptr;
    std::vector<::Expression*> group;  // in text order
};

std::vector<Argument> CollectArguments(const TokenList& children) {
    std::vector<Argument> reversed;
    Argument open;  // the group being collected (back to front), when group is not empty
    for (std::size_t k = children.size(); k-- > 0;) {
        ::Expression* child = children[k].get();
        if (child->isArgument) {
            if (!open.group.empty()) reversed.push_back(std::exchange(open, Argument{}));
            reversed.push_back(Argument{child, {}});
            continue;
        }
        open.group.push_back(child);
        if (child->precededByComma || k == 0) reversed.push_back(std::exchange(open, Argument{}));
    }
    std::reverse(reversed.begin(), reversed.end());
    for (Argument& argument : reversed) std::reverse(argument.group.begin(), argument.group.end());
    return reversed;
}

std::shared_ptr<Formula> MakeLeaf(const ParseContext& ctx, const ::Expression& token);

// Tokens to parse-tree nodes, depth first in text order. The lists still to
// be built wait on a stack of the builder's own, so a formula nested as deep
// as the parser allows costs no call stack per level.
class TreeBuilder {
public:
    explicit TreeBuilder(const ParseContext& ctx) : ctx_(ctx) {}

    void Build(const TokenList& tokens, Formula& root) {
        PushTokens(root, ChildrenKind::Root, tokens);
        while (!pending_.empty()) Step();
    }

private:
    struct PendingChildren {
        Formula* parent = nullptr;
        ChildrenKind kind = ChildrenKind::Root;
        // One node each, with operators between them: the tokens of a group
        // (owned), or of an argument's group (listed).
        const TokenList* owned = nullptr;
        std::vector<::Expression*> listed;
        std::vector<Argument> arguments;  // for a call: one node each
        std::size_t next = 0;

        [[nodiscard]] std::size_t Count() const { return owned ? owned->size() : listed.size(); }
        [[nodiscard]] ::Expression& At(std::size_t i) const { return owned ? *(*owned)[i] : *listed[i]; }
    };

    void PushTokens(Formula& parent, ChildrenKind kind, const TokenList& tokens) {
        // One node per token, and an operator between two of them.
        if (!tokens.empty()) parent.ReserveChildren(2 * tokens.size() - 1);
        pending_.push_back({&parent, kind, &tokens, {}, {}, 0});
    }

    void PushTokens(Formula& parent, ChildrenKind kind, std::vector<::Expression*> tokens) {
        if (!tokens.empty()) parent.ReserveChildren(2 * tokens.size() - 1);
        pending_.push_back({&parent, kind, nullptr, std::move(tokens), {}, 0});
    }

    void PushArguments(Function& function, const TokenList& children) {
        std::vector<Argument> arguments = CollectArguments(children);
        function.ReserveChildren(arguments.size());
        pending_.push_back({&function, ChildrenKind::Arguments, nullptr, {}, std::move(arguments), 0});
    }

    // Builds the next token or argument of the list on top; a list that is
    // done leaves the stack. A push may move the list on top, so nothing of
    // it is used after one.
    void Step() {
        PendingChildren& top = pending_.back();
        Formula& parent = *top.parent;
        if (top.kind == ChildrenKind::Arguments) {
            if (top.next == top.arguments.size()) {
                pending_.pop_back();
                return;
            }
            Argument& argument = top.arguments[top.next++];
            if (argument.segment) {
                BuildNode(*argument.segment, parent);
            } else if (argument.group.size() == 1) {
                // A group of one operand would be dropped as redundant parentheses.
                BuildNode(*argument.group.front(), parent);
            } else {
                auto group = std::make_shared<Formula>(kNoPosition);
                Formula& node = *group;
                parent.AddChild(std::move(group));
                PushTokens(node, ChildrenKind::Operands, std::move(argument.group));
            }
            return;
        }
        if (top.next == top.Count()) {
            pending_.pop_back();
            return;
        }
        const std::size_t i = top.next++;
        const ChildrenKind kind = top.kind;
        ::Expression& token = top.At(i);
        // The first operator character in front of an operand (after the
        // first) is the infix operator; an operand with none in front of it,
        // a comma outside a parenthesis pair and a leading comma of the whole
        // formula are syntax errors.
        if (i == 0) {
            if (kind == ChildrenKind::Root && token.precededByComma)
                ctx_.Fail(token.begin, ParserMessage::kMissingOperand);
        } else if (token.precededByComma) {
            if (kind != ChildrenKind::Union) ctx_.Fail(token.begin, ParserMessage::kMissingOperator);
            AddOperator(parent, u",", token.begin);
        } else if (!token.isArgument && !token.prefixOperators.empty()) {
            AddOperator(parent, token.prefixOperators.front().text, token.begin);
            token.prefixOperators.erase(token.prefixOperators.begin());
        } else {
            ctx_.Fail(token.begin, ParserMessage::kMissingOperator);
        }
        BuildNode(token, parent);
    }

    // The node of one token, added to parent; the children of a group or
    // call are left on the stack.
    void BuildNode(::Expression& first, Formula& parent) {
        ::Expression* token = &first;
        while (true) {
            const std::uint32_t position = static_cast<std::uint32_t>(token->begin);
            switch (token->GetType()) {
                case TokenType::ExpressionConcatenation:
                case TokenType::ParenthesisPair: {
                    auto& group = static_cast<::ExpressionConcatenation&>(*token);
                    const bool pair = token->GetType() == TokenType::ParenthesisPair;
                    if (pair && group.children.empty())
                        ctx_.Fail(static_cast<std::int32_t>(token->position),
                                  ParserMessage::kEmptyParentheses);
                    // One operand and no signs: the group would be dropped as
                    // redundant parentheses, so its operand is built in its place.
                    if (group.children.size() == 1 && token->prefixOperators.empty() &&
                        token->postfixOperators.empty()) {
                        token = group.children.front().get();
                        continue;
                    }
                    auto node = std::make_shared<Formula>(position);
                    Formula& formula = *node;
                    parent.AddChild(std::move(node));
                    AssignUnaryOperators(ctx_, token->prefixOperators, 0, token->postfixOperators, formula);
                    PushTokens(formula, pair ? ChildrenKind::Union : ChildrenKind::Operands, group.children);
                    return;
                }
                case TokenType::FunctionExpression: {
                    auto& call = static_cast<::FunctionExpression&>(*token);
                    const auto open = static_cast<std::uint32_t>(call.position + call.name.size());
                    auto function = std::make_shared<Function>(call.name, position, open,
                                                               static_cast<std::uint32_t>(call.end));
                    Function& functionNode = *function;
                    parent.AddChild(std::move(function));
                    AssignUnaryOperators(ctx_, token->prefixOperators, 0, token->postfixOperators,
                                         functionNode);
                    PushArguments(functionNode, call.children);
                    return;
                }
                default: {
                    std::shared_ptr<Formula> node = MakeLeaf(ctx_, *token);
                    Formula& added = *node;
                    parent.AddChild(std::move(node));
                    AssignUnaryOperators(ctx_, token->prefixOperators, 0, token->postfixOperators, added);
                    return;
                }
            }
        }
    }

    static constexpr std::size_t kInlineLevels = 8;
    const ParseContext& ctx_;
    InlineStack<PendingChildren, kInlineLevels> pending_;  // innermost last
};

// The part as the node keeps it: a bare R1C1 letter means offset 0.
std::u16string_view R1C1Part(std::u16string_view part, bool r1c1, char16_t letter) {
    if (r1c1 && part.size() == 1 && part[0] == letter) return letter == u'R' ? u"R0" : u"C0";
    return part;
}

// What a reference node is made of: its parts as stretches of text.
struct ReferenceText {
    std::u16string_view column;
    std::u16string_view row;
    std::u16string_view endColumn;
    std::u16string_view endRow;
    std::u16string_view workbook;
    std::u16string_view sheet;
    std::u16string_view secondSheet;
    bool columnAbsolute = false;
    bool rowAbsolute = false;
    bool endColumnAbsolute = false;
    bool endRowAbsolute = false;
    TokenDirection direction = TokenDirection::None;
};

ReferenceText TextOf(const ::CellReference& token) {
    return {token.column,         token.row,
            token.endColumn,      token.endRow,
            token.workbook,       token.sheet,
            token.secondSheet,    token.columnAbsolute,
            token.rowAbsolute,    token.endColumnAbsolute,
            token.endRowAbsolute, token.direction};
}

std::shared_ptr<Formula> MakeReference(bool r1c1, const ReferenceText& parts, std::uint32_t position) {
    const std::uint32_t style = r1c1 ? ReferenceStyleR1C1 : ReferenceStyleA1;
    std::shared_ptr<CellReference> node;
    if (parts.direction != TokenDirection::None) {
        RangeDirection direction = RangeDirection::Explicit;
        switch (parts.direction) {
            case TokenDirection::Left: direction = RangeDirection::Left; break;
            case TokenDirection::Above: direction = RangeDirection::Above; break;
            case TokenDirection::Right: direction = RangeDirection::Right; break;
            case TokenDirection::Below: direction = RangeDirection::Below; break;
            case TokenDirection::None: break;
        }
        node = std::make_shared<RangeCellRef>(direction, position);
    } else if (parts.endColumn.empty() && parts.endRow.empty()) {
        auto single = std::make_shared<SingleCellRef>(R1C1Part(parts.column, r1c1, u'C'),
                                                      R1C1Part(parts.row, r1c1, u'R'), style, position);
        single->SetColumnAbsolute(parts.columnAbsolute);
        single->SetRowAbsolute(parts.rowAbsolute);
        node = single;
    } else {
        auto range = std::make_shared<RangeCellRef>(RangeDirection::Explicit, position);
        auto fill = [&](SingleCellRef& end, std::u16string_view column, bool columnAbsolute,
                        std::u16string_view row, bool rowAbsolute) {
            end.SetColumnPart(R1C1Part(column, r1c1, u'C'));
            end.SetRowPart(R1C1Part(row, r1c1, u'R'));
            end.SetColumnAbsolute(columnAbsolute);
            end.SetRowAbsolute(rowAbsolute);
            end.SetStyle(style);
            end.SetPosition(kNoPosition);
        };
        fill(range->Start(), parts.column, parts.columnAbsolute, parts.row, parts.rowAbsolute);
        fill(range->End(), parts.endColumn, parts.endColumnAbsolute, parts.endRow, parts.endRowAbsolute);
        range->OrderEnds();
        node = range;
    }
    if (!parts.workbook.empty() || !parts.sheet.empty() || !parts.secondSheet.empty())
        node->SetPrefix(parts.workbook, parts.sheet, parts.secondSheet);
    return node;
}

std::shared_ptr<Constant> MakeLiteral(const ::Expression& token, std::uint32_t position) {
    switch (token.GetType()) {
        case TokenType::NumericalConstant:
            return std::make_shared<NumericalConstant>(static_cast<const ::NumericalConstant&>(token).literal,
                                                       position);
        case TokenType::LogicalConstant:
            return std::make_shared<LogicalConstant>(static_cast<const ::LogicalConstant&>(token).literal,
                                                     position);
        case TokenType::ErrorConstant:
            return std::make_shared<ErrorConstant>(static_cast<const ::ErrorConstant&>(token).literal,
                                                   position);
        case TokenType::StringConstant:
            return std::make_shared<StringConstant>(static_cast<const ::StringConstant&>(token).literal,
                                                    position);
        default: return nullptr;
    }
}

std::shared_ptr<Formula> MakeLeaf(const ParseContext& ctx, const ::Expression& token) {
    const std::uint32_t position = static_cast<std::uint32_t>(token.begin);
    switch (token.GetType()) {
        case TokenType::CellReference:
            return MakeReference(ctx.r1c1, TextOf(static_cast<const ::CellReference&>(token)), position);
        case TokenType::NumericalConstant:
        case TokenType::LogicalConstant:
        case TokenType::ErrorConstant:
        case TokenType::StringConstant: return MakeLiteral(token, position);
        case TokenType::NameToken: {
            const auto& name = static_cast<const ::NameToken&>(token);
            return std::make_shared<Name>(name.literal, name.prefix, position);
        }
        case TokenType::ArrayConstant: {
            const auto& array = static_cast<const ::ArrayConstant&>(token);
            auto arrayNode = std::make_shared<ArrayConstant>(position);
            for (const auto& row : array.rows) {
                ArrayConstant::Row nodes;
                nodes.reserve(row.size());
                for (const auto& element : row) {
                    auto literal = MakeLiteral(*element, position);
                    if (!literal) ctx.Fail(element->begin, ParserMessage::kInvalidArray);
                    AssignUnaryOperators(ctx, element->prefixOperators, 0, element->postfixOperators,
                                         *literal);
                    nodes.push_back(std::move(literal));
                }
                arrayNode->Rows().push_back(std::move(nodes));
            }
            return arrayNode;
        }
        default: ctx.Fail(token.begin, ParserMessage::kUncoveredExpression);
    }
}

// The quick way ------------------------------------------------------------

// Most cell formulas are plain: A1 references and ranges without qualifier,
// unsigned numbers, binary operators with no blank around them, and calls
// (upper-case names) whose arguments are such expressions. The units of
// such text are read here; the reader and the writer below walk its shape.
class PlainScanner {
protected:
    explicit PlainScanner(std::u16string_view text) : text_(text) {}

    // Calls nested deeper than this go the full way.
    static constexpr int kMaxDepth = 32;

    [[nodiscard]] char16_t At(std::size_t i) const { return i < text_.size() ? text_[i] : u'\0'; }
    // Whether an operand's operations go on at the cursor.
    [[nodiscard]] bool InOperations() const {
        return at_ < text_.size() && text_[at_] != u',' && text_[at_] != u')';
    }

    // One binary operator; empty when the text holds none here.
    std::u16string_view ReadOperator() {
        const std::size_t i = at_;
        switch (text_[i]) {
            case u'+':
            case u'-':
            case u'*':
            case u'/':
            case u'^':
            case u'&':
            case u'=': ++at_; break;
            case u'<':
            case u'>':
                ++at_;
                if (At(at_) == u'=' || (text_[i] == u'<' && At(at_) == u'>')) ++at_;
                break;
            default: return {};
        }
        return text_.substr(i, at_ - i);
    }

    // The "(" behind a call's name at the cursor; npos when no call starts here.
    [[nodiscard]] std::size_t CallOpen() const {
        if (!IsUpper(At(at_))) return std::u16string_view::npos;
        std::size_t end = at_;
        while (end < text_.size() && (IsUpper(text_[end]) || IsDigit(text_[end]) || text_[end] == u'.'))
            ++end;
        return At(end) == u'(' ? end : std::u16string_view::npos;
    }

    // Column letters and row digits, each perhaps behind a "$".
    bool ReadCell(std::u16string_view& column, bool& columnAbsolute, std::u16string_view& row,
                  bool& rowAbsolute) {
        columnAbsolute = At(at_) == u'$';
        if (columnAbsolute) ++at_;
        const std::size_t letters = at_;
        while (IsUpper(At(at_))) ++at_;
        if (at_ == letters) return false;
        column = text_.substr(letters, at_ - letters);
        rowAbsolute = At(at_) == u'$';
        if (rowAbsolute) ++at_;
        const std::size_t digits = at_;
        if (At(at_) < u'1' || At(at_) > u'9') return false;
        while (IsDigit(At(at_))) ++at_;
        row = text_.substr(digits, at_ - digits);
        return true;
    }

    // A cell or a range of two.
    bool ReadReferenceText(ReferenceText& parts) {
        if (!ReadCell(parts.column, parts.columnAbsolute, parts.row, parts.rowAbsolute)) return false;
        if (At(at_) != u':') return true;
        ++at_;
        return ReadCell(parts.endColumn, parts.endColumnAbsolute, parts.endRow, parts.endRowAbsolute);
    }

    // Digits, perhaps with a fraction; empty when there are none.
    std::u16string_view ReadNumberText() {
        const std::size_t start = at_;
        while (IsDigit(At(at_))) ++at_;
        if (at_ == start) return {};
        if (At(at_) == u'.') {
            ++at_;
            const std::size_t fraction = at_;
            while (IsDigit(At(at_))) ++at_;
            if (at_ == fraction) return {};
        }
        return text_.substr(start, at_ - start);
    }

    std::u16string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

// Plain text straight to the nodes that the scan, the token search and the
// node building make of it, with the same positions; any other text returns
// false, the root left without children, and the full parse runs. A plain
// tree has no group of one operand: nothing is redundant.
class PlainFormulaReader : PlainScanner {
public:
    explicit PlainFormulaReader(std::u16string_view text) : PlainScanner(text) {}

    // Reads into a root without children; on false the root has none again.
    bool Read(Formula& root) {
        if (!root.Children().empty()) return false;
        bool hasCall = false;
        auto first = ReadOperand(0, hasCall);
        if (!first) return false;
        root.ReserveChildren(3);  // the common "operand operator operand"
        root.AddChild(std::move(first));
        if (ReadOperations(root, hasCall) && at_ == text_.size()) return true;
        root.ClearChildren();
        return false;
    }

private:
    // Operator and operand pairs up to a ",", a ")" or the end.
    bool ReadOperations(ParseTreeNode& parent, bool& hasCall) {
        while (InOperations()) {
            const std::size_t begin = at_;
            const std::u16string_view symbol = ReadOperator();
            if (symbol.empty()) return false;
            auto operand = ReadOperand(static_cast<std::uint32_t>(begin), hasCall);
            if (!operand) return false;
            AddOperator(parent, symbol, static_cast<std::int32_t>(begin));
            parent.AddChild(std::move(operand));
        }
        return true;
    }

    // The operand at the cursor; begin is where its token begins (the
    // operator or comma in front of it included). Null when not plain.
    std::shared_ptr<Formula> ReadOperand(std::uint32_t begin, bool& hasCall) {
        const std::size_t open = CallOpen();
        if (open != std::u16string_view::npos) {
            hasCall = true;
            return ReadCall(begin, open);
        }
        const char16_t c = At(at_);
        if (IsUpper(c) || c == u'$') {
            ReferenceText parts;
            if (!ReadReferenceText(parts)) return nullptr;
            return MakeReference(false, parts, begin);
        }
        const std::u16string_view number = ReadNumberText();
        if (number.empty()) return nullptr;
        return std::make_shared<NumericalConstant>(number, begin);
    }

    // The call whose name runs from the cursor to the "(" at open. An
    // argument is a segment of its own (a group at its first unit, comma
    // included) when no call stands in it and commas part the arguments;
    // else its operands form a group without position.
    std::shared_ptr<Formula> ReadCall(std::uint32_t begin, std::size_t open) {
        if (depth_ >= kMaxDepth) return nullptr;
        const std::size_t close = MatchingClose(open);
        if (close == std::u16string_view::npos) return nullptr;
        auto call =
            std::make_shared<Function>(text_.substr(at_, open - at_), begin, static_cast<std::uint32_t>(open),
                                       static_cast<std::uint32_t>(close));
        at_ = open + 1;
        if (At(at_) == u')') {
            ++at_;
            return call;
        }
        ++depth_;
        for (bool firstArgument = true;; firstArgument = false) {
            const std::size_t argumentBegin = firstArgument ? at_ : at_ - 1;
            bool argumentHasCall = false;
            auto first = ReadOperand(static_cast<std::uint32_t>(argumentBegin), argumentHasCall);
            if (!first) return nullptr;
            if (At(at_) == u',' || At(at_) == u')') {
                call->AddChild(std::move(first));
            } else {
                auto group = std::make_shared<Formula>(kNoPosition);
                Formula& operations = *group;
                call->AddChild(std::move(group));
                operations.AddChild(std::move(first));
                if (!ReadOperations(operations, argumentHasCall) || at_ >= text_.size()) return nullptr;
                const bool segment = !argumentHasCall && (!firstArgument || text_[at_] == u',');
                if (segment) operations.SetPosition(static_cast<std::uint32_t>(argumentBegin));
            }
            if (at_ >= text_.size()) return nullptr;
            if (text_[at_++] == u')') break;
        }
        --depth_;
        if (at_ != close + 1) return nullptr;
        return call;
    }

    // The ")" that closes the "(" at open: plain text holds no quotes, so
    // counting is enough. Depth is bounded, so this stays linear.
    [[nodiscard]] std::size_t MatchingClose(std::size_t open) const {
        int level = 0;
        for (std::size_t i = open; i < text_.size(); ++i) {
            if (text_[i] == u'(') ++level;
            if (text_[i] == u')' && --level == 0) return i;
        }
        return std::u16string_view::npos;
    }
};

// Plain text straight to its R1C1 text and cell type, with no tree: what
// the full way writes and infers for it (operands in the order written, a
// group in an argument written without parentheses, range ends ordered as
// OrderEnds orders them). Calls are measured only among the formula's own
// operands, and a "&" among them makes text, as InferResultType reads a tree.
class PlainFormulaWriter : PlainScanner {
public:
    PlainFormulaWriter(std::u16string_view text, const CellPosition& current, std::u16string& out)
        : PlainScanner(text), current_(current), out_(out) {}

    bool Write(std::uint32_t& cellType) {
        if (!WriteExpression() || at_ != text_.size()) return false;
        cellType = concatenates_ ? kCellTypeText : callType_.value_or(0);
        return true;
    }

private:
    static constexpr std::uint32_t kCellTypeText = 5;

    bool WriteExpression() {
        if (!WriteOperand()) return false;
        while (InOperations()) {
            const std::u16string_view symbol = ReadOperator();
            if (symbol.empty()) return false;
            if (depth_ == 0 && symbol == u"&") concatenates_ = true;
            out_ += symbol;
            if (!WriteOperand()) return false;
        }
        return true;
    }

    bool WriteOperand() {
        const std::size_t open = CallOpen();
        if (open != std::u16string_view::npos) return WriteCall(open);
        const char16_t c = At(at_);
        if (IsUpper(c) || c == u'$') {
            ReferenceText parts;
            return ReadReferenceText(parts) && WriteReference(parts);
        }
        const std::u16string_view number = ReadNumberText();
        out_ += number;
        return !number.empty();
    }

    bool WriteCall(std::size_t open) {
        if (depth_ >= kMaxDepth) return false;
        const std::u16string_view name = text_.substr(at_, open - at_);
        if (depth_ == 0 && !callType_) callType_ = CellTypeOfCall(FindFunction(name));
        out_ += name;
        out_ += u'(';
        at_ = open + 1;
        if (At(at_) == u')') {
            ++at_;
            out_ += u')';
            return true;
        }
        ++depth_;
        while (true) {
            if (!WriteExpression() || at_ >= text_.size()) return false;
            const char16_t delimiter = text_[at_++];
            out_ += delimiter;
            if (delimiter == u')') break;
        }
        --depth_;
        return true;
    }

    bool WriteReference(const ReferenceText& parts) {
        CellPosition start;
        if (!ReadA1Position(parts.column, parts.row, kNoColumnBound, start)) return false;
        if (parts.endColumn.empty()) {
            WriteR1C1Position(out_, start, parts.rowAbsolute, parts.columnAbsolute, current_);
            return true;
        }
        CellPosition end;
        if (!ReadA1Position(parts.endColumn, parts.endRow, kNoColumnBound, end)) return false;
        // The lower first on an axis whose ends are alike absolute.
        if (start.column > end.column && parts.columnAbsolute == parts.endColumnAbsolute)
            std::swap(start.column, end.column);
        if (start.row > end.row && parts.rowAbsolute == parts.endRowAbsolute) std::swap(start.row, end.row);
        WriteR1C1Position(out_, start, parts.rowAbsolute, parts.columnAbsolute, current_);
        out_ += u':';
        WriteR1C1Position(out_, end, parts.endRowAbsolute, parts.endColumnAbsolute, current_);
        return true;
    }

    const CellPosition& current_;
    std::u16string& out_;
    bool concatenates_ = false;
    std::optional<std::uint32_t> callType_;
};

}  // namespace

std::unique_ptr<::ExpressionConcatenation> ScanFormula(std::u16string_view text, bool r1c1,
                                                       std::uint32_t& errorPosition) {
    const ParseContext ctx{text, r1c1, errorPosition};
    return StructureScan(ctx).Run();
}

namespace {

// The text up to its NUL, or one unit past the limit.
std::u16string_view CountedText(const char16_t* text) {
    if (!text) return {};
    // Counting stops just past the limit: a longer text is refused unread.
    std::size_t length = 0;
    while (length <= kMaxFormulaLength && text[length] != u'\0') ++length;
    return std::u16string_view(text, length);
}

void Parse(const char16_t* text, Formula& root, bool r1c1, std::uint32_t& errorPosition, bool quick) {
    errorPosition = kNoErrorPosition;
    const std::u16string_view view = CountedText(text);
    const ParseContext ctx{view, r1c1, errorPosition};
    if (view.size() > kMaxFormulaLength)
        ctx.Fail(static_cast<std::int32_t>(kMaxFormulaLength), ParserMessage::kFormulaTooLong);
    if (quick && !r1c1 && PlainFormulaReader(view).Read(root)) return;
    auto tokens = StructureScan(ctx).Run();
    TreeBuilder(ctx).Build(tokens->children, root);
    RemoveRedundantParentheses(root);
}

}  // namespace

void ParseFormula(const char16_t* text, Formula& root, bool r1c1, std::uint32_t& errorPosition) {
    Parse(text, root, r1c1, errorPosition, true);
}

void ParseFormulaInFull(const char16_t* text, Formula& root, bool r1c1, std::uint32_t& errorPosition) {
    Parse(text, root, r1c1, errorPosition, false);
}

bool WritePlainFormulaR1C1(std::u16string_view text, const CellPosition& current, std::u16string& r1c1,
                           std::uint32_t& cellType) {
    // Room for what most formulas take, so that the text seldom moves.
    constexpr std::size_t kUsualLength = 64;
    r1c1.clear();
    r1c1.reserve(kUsualLength);
    cellType = 0;
    if (text.size() > kMaxFormulaLength || !PlainFormulaWriter(text, current, r1c1).Write(cellType)) {
        r1c1.clear();
        cellType = 0;
        return false;
    }
    return true;
}

}  // namespace Vexlor::ExcelFormulas
