// The parser of spreadsheet number-format codes: a state machine over the
// code's UTF-16 units that builds the sections of a ParsedNumberFormat and
// its FormatKind, then resolves "m" runs next to hours or seconds as minutes
// and replaces a "/" after a date part by the user's short-date separator.
// As in spreadsheets, date and time letters (y m d h s) and the AM/PM
// markers are read in either case, an elapsed bracket such as "[h]" makes a
// date/time code, "," is text in a date/time code, and characters outside
// ASCII (currency signs, other scripts) are text in any code.
//
// The parser and its cache are process-wide: the result of the last parse
// stays in the parser until the next one, and the position of the last
// failure is the error position the host sees. A syntax error is a thrown
// NumberFormatError (a std::runtime_error) with one of the fixed messages.
//
// Codes are untrusted: every step reads a bounded amount, so a parse is
// linear in the code's length; a code longer than the 32-bit range is
// refused. The cache is keyed by the code's text (its 64-bit hash is only the
// bucket index) and bounded in entries and total text.
// Tested by tests/numfmt/NumberFormatParserTest.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "numfmt/NumberFormatFragment.h"

namespace Vexlor::Import::Parsers {

class NumberFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class NumberFormatParserState : std::uint32_t {
    Generic = 0,
    QuotedText = 1,
    EscapedChar = 2,
    ExponentSign = 3,
    ExponentDigits = 4,
    SquareBracket = 5,
    DigitPlaceholder = 6,
    DateTime = 7,
    AmPm = 8,
    CalendarId = 9,
};

// The key of a code: key = key * 31 + unit over its UTF-16 units, wrapping.
[[nodiscard]] std::uint64_t NumberFormatKey(std::u16string_view code) noexcept;

// Parses remembered by code text.
class NumberFormatCache {
public:
    static constexpr std::size_t kMaxEntries = 4096;
    static constexpr std::size_t kMaxTotalUnits = std::size_t(1) << 20;

    static NumberFormatCache& Instance();

    // The parse of exactly this code, or null.
    [[nodiscard]] std::shared_ptr<ParsedNumberFormat> Find(std::u16string_view code) const;
    // The cache's own holder of that parse, or null; valid until the next
    // Store or Clear.
    [[nodiscard]] const std::shared_ptr<ParsedNumberFormat>* Lookup(std::u16string_view code) const;
    // Stores (or replaces) the parse of a code; when the bounds would be
    // passed the cache is emptied first.
    void Store(std::u16string_view code, std::shared_ptr<ParsedNumberFormat> parsed);
    void Clear() noexcept;
    [[nodiscard]] std::size_t Size() const noexcept { return entries_; }
    // Changes with every Store and Clear: while it stays, so does every
    // answer of Find.
    [[nodiscard]] std::uint64_t Generation() const noexcept { return generation_; }

private:
    struct Entry {
        std::u16string code;
        std::shared_ptr<ParsedNumberFormat> parsed;
    };
    std::unordered_map<std::uint64_t, std::vector<Entry>> buckets_;
    std::size_t entries_ = 0;
    std::size_t totalUnits_ = 0;
    std::uint64_t generation_ = 0;
};

class NumberFormatParser {
public:
    static NumberFormatParser& Instance();

    // Parses the code into Result(); consults the cache on every call and
    // stores the result only when useCache is set. Throws NumberFormatError.
    // A recent answer of the cache is given here, without a call.
    const ParsedNumberFormat& Parse(std::u16string_view code, bool useCache) {
        if (const std::shared_ptr<ParsedNumberFormat>* parsed = FindRecentHit(code)) {
            // What Reset does for a code that parses.
            if (!stateStack_.empty() || !currentSection_.empty() || openFragment_ ||
                !pendingLiteralText_.empty()) {
                Reset(code);
            } else {
                state_ = NumberFormatParserState::Generic;
                position_ = 0;
                input_ = code;
                length_ = static_cast<std::int32_t>(code.size());
            }
            if (result_ != *parsed) result_ = *parsed;
            return *result_;
        }
        return ParseCode(code, useCache);
    }

    // The last parse (a failed one holds what was built before the error).
    [[nodiscard]] const ParsedNumberFormat& Result() const noexcept { return *result_; }
    // The index of the next unit; after a failure, the error position.
    [[nodiscard]] std::int32_t Position() const noexcept { return position_; }

    // Forgets the last result (an empty format of undetermined kind).
    void Clear();

private:
    NumberFormatParser();

    const ParsedNumberFormat& ParseCode(std::u16string_view code, bool useCache);
    void Reset(std::u16string_view code);
    [[noreturn]] void Fail(const char* message);
    char16_t PeekChar();
    char16_t NextChar();
    void UnconsumeChar();

    void Step();
    void HandleGenericState();
    void HandleNumberSymbol();
    void EnterDateTimeState();
    void HandleExponentSignState();
    void HandleExponentDigitsState();
    void HandleDigitPlaceholderState();
    void HandleDateTimeState();
    void HandleAmPmState();
    void HandleCalendarIdState();
    void HandleQuotedTextState();
    void HandleBracketState();
    [[nodiscard]] FragmentPtr ParseBracketContent(const std::u16string& content);

    void Append(FragmentPtr fragment);
    // Takes a marker ("_" or "*") and the character after it as a Fragment.
    template <class Fragment>
    void AppendOfNextChar() {
        NextChar();
        FlushLiteralText();
        const char16_t c = NextChar();
        Append(std::make_shared<Fragment>(c));
    }
    void FlushLiteralText();
    void CommitFragment();
    void EndSection();
    void ResolveMinuteFragments();
    void LocalizeDateSeparators();

    NumberFormatCache& cache_;
    std::u16string_view input_;
    std::int32_t length_ = 0;
    std::int32_t position_ = 0;
    NumberFormatParserState state_ = NumberFormatParserState::Generic;
    std::vector<NumberFormatParserState> stateStack_;
    FormatSection currentSection_;
    std::shared_ptr<ParsedNumberFormat> result_;
    FragmentPtr openFragment_;
    std::u16string pendingLiteralText_;

    // The last few short codes the cache answered, with where it holds each
    // parse; all of them stand while the cache's generation does (the
    // columns of a sheet take turns with a few codes, as in
    // BM_FormatCellText of bench/NumberFormatBench.cpp).
    struct RecentHit {
        static constexpr std::size_t kMaxUnits = 64;
        std::array<char16_t, kMaxUnits> code{};
        std::size_t length = 0;  // 0: none
        const std::shared_ptr<ParsedNumberFormat>* parsed = nullptr;
    };
    std::array<RecentHit, 8> recentHits_{};
    std::size_t nextRecentHit_ = 0;
    std::uint64_t recentHitGeneration_ = 0;

    // The cache's holder of a recent answer for this code, while the cache
    // is unchanged; null otherwise (an empty code is no answer).
    [[nodiscard]] const std::shared_ptr<ParsedNumberFormat>* FindRecentHit(
        std::u16string_view code) const noexcept {
        if (code.empty() || recentHitGeneration_ != cache_.Generation()) return nullptr;
        for (const RecentHit& hit : recentHits_)
            if (hit.length == code.size() &&
                std::memcmp(hit.code.data(), code.data(), code.size() * sizeof(char16_t)) == 0)
                return hit.parsed;
        return nullptr;
    }
};

// The process-wide parser's Parse; the result is valid until the next parse.
const ParsedNumberFormat& ParseNumberFormat(std::u16string_view code, bool useCache = true);

// The last parse's result, and the position of the last failure.
[[nodiscard]] const ParsedNumberFormat& CurrentNumberFormat() noexcept;
[[nodiscard]] std::int32_t NumberFormatParserPosition() noexcept;

// Empties the parse cache (at the end of an import).
void ClearNumberFormatCache() noexcept;

// For tests: empties the cache, forgets the last result and the user's
// locale values, so nothing leaks from one test into the next.
void ResetNumberFormatState();

}  // namespace Vexlor::Import::Parsers
