#include "formula/TokenSearch.h"

#include <optional>
#include <utility>
#include <vector>

#include "formula/FormulaTokenizer.h"

namespace {

// The machine keeps what it collected after the run, so the caller can build a token from it or,
// as TryNameOrDirection does, look at its fields even after a refusal.
template <class Machine>
bool RunTrial(Machine& machine) {
    machine.template RunAs<Machine>();
    return machine.Accepted();
}

// Whether the R1C1 reader takes the whole text as a cell reference (RC,
// R2C3, C). An A1 name spelled so would be written bare into R1C1 text and
// read back as a cell, so the A1 style refuses such names.
bool ReadsAsR1C1Reference(std::u16string_view text) {
    if (text.empty() || (text.front() != u'R' && text.front() != u'C')) return false;
    std::uint32_t scratch = kNoErrorPosition;
    CellReferenceTokenizer machine(text, 0, static_cast<std::int32_t>(text.size()) - 1, &scratch, true,
                                   ReferenceStartState::R1C1Part);
    return RunTrial(machine) && static_cast<std::size_t>(machine.cursor) + 1 == text.size();
}

}  // namespace

// The machine is moved into the token only after it has accepted; a refused run gives null and its
// parts are dropped with it.
std::unique_ptr<CellReference> TryCellReference(std::int32_t start, std::int32_t lastIndex,
                                                ReferenceStartState startState, bool r1c1,
                                                std::u16string_view text) {
    std::uint32_t scratch = kNoErrorPosition;
    CellReferenceTokenizer machine(text, start, lastIndex, &scratch, r1c1, startState);
    if (!RunTrial(machine)) return nullptr;
    return std::make_unique<CellReference>(start, std::move(machine), text);
}

std::unique_ptr<Expression> TryNameOrDirection(std::int32_t start, std::int32_t lastIndex, bool r1c1,
                                               std::u16string_view text) {
    std::uint32_t scratch = kNoErrorPosition;
    NameTokenizer name(text, start, lastIndex, &scratch);
    const bool nameAccepted = RunTrial(name);
    // A qualifier that stopped at ":" may be the first half of a 3-D
    // qualifier (Sheet1:Sheet3!A1), which only the reference machine reads.
    const bool maybeQualified = !name.prefix.empty() || name.qualifierMetSpecial;
    if (!nameAccepted && !maybeQualified) return nullptr;

    std::uint32_t directionScratch = kNoErrorPosition;
    CellRangeDirectionTokenizer direction(text, start, lastIndex, &directionScratch);
    if (RunTrial(direction)) return std::make_unique<CellReference>(start, direction, text);

    // A qualifier followed by something that is no name (Sheet1!$A$1) is
    // read as a qualified reference in both styles.
    if (maybeQualified) {
        if (auto reference =
                TryCellReference(start, lastIndex, ReferenceStartState::QualifierFirst, r1c1, text))
            return reference;
    }
    if (!nameAccepted || (!r1c1 && ReadsAsR1C1Reference(name.tokenText))) return nullptr;
    return std::make_unique<NameToken>(start, name, text);
}

std::unique_ptr<Expression> NextExpression(std::int32_t s, std::int32_t e, bool r1c1,
                                           std::u16string_view text) {
    // Keeps every index below inside the text; for an empty text e becomes -1 and the loop does
    // not run for a start of 0.
    if (e >= static_cast<std::int32_t>(text.size())) e = static_cast<std::int32_t>(text.size()) - 1;
    for (std::int32_t p = s; p <= e; ++p) {
        const char16_t c = text[static_cast<std::size_t>(p)];
        const FormulaCharClass k = ClassOf(c);
        // Operator characters are only stepped over here; the token found behind them collects
        // them itself. In the gap "+A1" the loop passes "+" at 0, reads A1 at 1, and the token's
        // begin goes back to 0.
        if (IsOperatorChar(c)) {
            // The operator scan of a later token stops at "%" and at a comma
            // behind the gap's start, so nothing after them can be taken.
            if (k == FormulaCharClass::Percent || (k == FormulaCharClass::Comma && p != s)) return nullptr;
            continue;
        }
        // A token whose begin lies behind s would leave characters between the gap's start and
        // itself uncovered, so it is dropped and the next machine gets its turn.
        auto reaches = [s](const std::unique_ptr<Expression>& token) { return token && token->begin <= s; };
        std::unique_ptr<Expression> token;

        // Cell reference.
        std::optional<ReferenceStartState> startState;
        // Tested before the style, since a qualifier may open a reference in both. In R1C1 style
        // only a capital R or C does so besides; in A1 style a leading zero sets no state and goes
        // straight to the number trial.
        if (k == FormulaCharClass::LeftBracket || k == FormulaCharClass::Apostrophe) {
            startState = ReferenceStartState::QualifierFirst;
        } else if (r1c1) {
            if (c == u'R' || c == u'C') startState = ReferenceStartState::R1C1Part;
        } else if (k == FormulaCharClass::Upper) {
            startState = ReferenceStartState::A1Column;
        } else if (k == FormulaCharClass::Digit) {
            startState = ReferenceStartState::A1Row;
        } else if (k == FormulaCharClass::Dollar) {
            startState = ReferenceStartState::A1Dollar;
        }
        if (startState) {
            // Comes before the number trial because a digit can open a row as well as a number; if
            // the reference is refused or falls short, the number is still tried.
            token = TryCellReference(p, e, *startState, r1c1, text);
            if (reaches(token)) return token;
        }

        // Number.
        if (k == FormulaCharClass::Zero || k == FormulaCharClass::Digit || k == FormulaCharClass::Dot) {
            std::uint32_t scratch = kNoErrorPosition;
            NumericalConstantTokenizer number(
                text, p, e, &scratch,
                k == FormulaCharClass::Dot ? NumberState::LeadingDot : NumberState::IntegerDigits);
            if (RunTrial(number)) {
                token = std::make_unique<NumericalConstant>(p, number, text);
                if (reaches(token)) return token;
            }
        }

        // TRUE, FALSE.
        if (c == u'T' || c == u'F') {
            std::uint32_t scratch = kNoErrorPosition;
            LogicalConstantTokenizer logical(text, p, e, &scratch);
            if (RunTrial(logical)) {
                token = std::make_unique<LogicalConstant>(p, logical, text);
                if (reaches(token)) return token;
            }
        }

        // Error literal.
        if (k == FormulaCharClass::Hash) {
            std::uint32_t scratch = kNoErrorPosition;
            ErrorConstantTokenizer error(text, p, e, &scratch);
            if (RunTrial(error)) {
                token = std::make_unique<ErrorConstant>(p, error, text);
                if (reaches(token)) return token;
            }
        }

        // Name or direction.
        if (k == FormulaCharClass::Upper || k == FormulaCharClass::Lower ||
            k == FormulaCharClass::Backslash || k == FormulaCharClass::Underscore) {
            token = TryNameOrDirection(p, e, r1c1, text);
            if (reaches(token)) return token;
        }

        // Any other character stops the operator scan of whatever follows.
        if (k != FormulaCharClass::Slash) return nullptr;
    }
    // Reached when the gap is empty or holds no operand, like the last "+" of "A1+"; Tokenize then
    // reports index 2, the start of that gap.
    return nullptr;
}

// The variable current is the first index not yet covered. In "A1+(B1)+2" with a group child
// covering 2..6, the gap 0..1 gives A1, the child moves current to 7, and the gap 7..8 gives 2
// with its "+".
bool ExpressionConcatenation::Tokenize(std::u16string_view text, bool r1c1, std::uint32_t& errorPosition) {
    std::int32_t current = innerBegin;
    if (current > innerEnd) return true;

    // Children and new tokens are merged into a fresh list in one pass.
    std::vector<std::unique_ptr<Expression>> merged;
    // Room for a token in each gap between children, and one at either end.
    merged.reserve(2 * children.size() + 2);
    std::size_t next = 0;
    // Every exit from the loop must pass through here: children before next have been moved out
    // and are null, so the list is whole again only once the rest is appended and merged is put
    // back.
    auto finish = [&](bool ok) {
        for (; next < children.size(); ++next) merged.push_back(std::move(children[next]));
        children = std::move(merged);
        return ok;
    };
    while (true) {
        std::int32_t gapEnd = innerEnd;
        while (next < children.size()) {
            Expression& child = *children[next];
            // The child's begin already includes its prefix operators, so the gap ends in front of
            // them and they are not taken twice.
            if (child.begin > current) {
                gapEnd = child.begin - 1;
                break;
            }
            const bool last = child.end >= innerEnd;
            // Moves forward only; a child that ends before current does not reopen text that is
            // already covered.
            if (child.end + 1 > current) current = child.end + 1;
            merged.push_back(std::move(children[next]));
            ++next;
            if (last) return finish(true);
        }
        if (current > innerEnd) return finish(true);
        auto token = NextExpression(current, gapEnd, r1c1, text);
        if (!token) {
            errorPosition = static_cast<std::uint32_t>(current);
            return finish(false);
        }
        // The end includes percent signs, so the next gap starts behind them.
        current = token->end + 1;
        merged.push_back(std::move(token));
        if (current > innerEnd) return finish(true);
    }
}
