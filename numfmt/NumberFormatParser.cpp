/*
 * Reads a number-format code one step at a time with a state machine and builds its sections of
 * fragments. The generic state looks at the next character and hands over to a state for quoted
 * text, brackets, digits, exponents or date letters, which returns to it when the element ends.
 * Characters gather in a pending text or an open run until they are committed to the current
 * section. After the last character, two passes settle which "m" runs are minutes and put in the
 * user's date separator; only then may the parse go into the cache. The parser and the cache are
 * single objects for the whole process, so a parse replaces the current result for all callers.
 */
#include "numfmt/NumberFormatParser.h"

#include <cstring>
#include <limits>

#include "base/OperatorTable.h"
#include "numfmt/BuiltinNumberFormats.h"
#include "numfmt/UserLocale.h"

namespace Vexlor::Import::Parsers {

using State = NumberFormatParserState;

namespace {

// Date and time letters are read without regard to case.
char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Characters outside ASCII (currency signs such as the pound, yen or euro,
// letters of other scripts) are no format symbols: they show as written.
bool IsPlainText(char16_t c) { return IsLiteralChar(c) || c >= 0x80; }

// Starts a run of the placeholder or lengthens the open run of the same one;
// false when the open run is of another placeholder, which the character
// then follows.
template <typename Run, typename Kind, typename... Extra>
bool ExtendRun(FragmentPtr& open, Kind kind, Extra... extra) {
    // The cast below is unchecked, so the caller must make sure that an open fragment is of class
    // Run. On false the open run is left as it was; the caller puts the character back and commits
    // the run, and the next step starts a new one.
    if (!open) {
        open = std::make_shared<Run>(kind, 1, extra...);
        return true;
    }
    auto& run = static_cast<Run&>(*open);
    if (run.kind != kind) return false;
    ++run.count;
    return true;
}

}  // namespace

// A base-31 polynomial that wraps at 64 bits: "0.0" gives 48, then 48 * 31 + 46 = 1534, then 1534
// * 31 + 48 = 47602. Different codes may share a key, so the key only picks a bucket and the cache
// compares the code itself.
std::uint64_t NumberFormatKey(std::u16string_view code) noexcept {
    std::uint64_t key = 0;
    for (char16_t c : code) key = key * 31 + static_cast<std::uint16_t>(c);
    return key;
}

// ---- Cache -----------------------------------------------------------------

NumberFormatCache& NumberFormatCache::Instance() {
    static NumberFormatCache cache;
    return cache;
}

std::shared_ptr<ParsedNumberFormat> NumberFormatCache::Find(std::u16string_view code) const {
    const std::shared_ptr<ParsedNumberFormat>* parsed = Lookup(code);
    return parsed ? *parsed : nullptr;
}

// The pointer leads into a bucket's vector, so it holds only until the next Store or Clear, either
// of which may move or destroy the entry. Find returns a shared copy instead, which outlasts both.
const std::shared_ptr<ParsedNumberFormat>* NumberFormatCache::Lookup(std::u16string_view code) const {
    if (entries_ == 0) return nullptr;
    auto it = buckets_.find(NumberFormatKey(code));
    if (it == buckets_.end()) return nullptr;
    // Compared as bytes: the same units are the same bytes.
    for (const Entry& entry : it->second)
        if (entry.code.size() == code.size() &&
            std::memcmp(entry.code.data(), code.data(), code.size() * sizeof(char16_t)) == 0)
            return &entry.parsed;
    return nullptr;
}

// Replaces the parse of a code already held, else adds an entry. When a limit would be passed the
// whole cache is emptied rather than single entries dropped, so there is no order of use to keep.
void NumberFormatCache::Store(std::u16string_view code, std::shared_ptr<ParsedNumberFormat> parsed) {
    // No amount of clearing could make room for such a code; without this return the call to Store
    // after Clear would repeat without end.
    if (code.size() > kMaxTotalUnits) return;
    // Raised before the buckets change, so the parser drops its recent hits, which point at
    // entries here.
    ++generation_;
    std::vector<Entry>& bucket = buckets_[NumberFormatKey(code)];
    for (Entry& entry : bucket) {
        // The counters stay as they are, because the same code takes the same number of units.
        if (entry.code == code) {
            entry.parsed = std::move(parsed);
            return;
        }
    }
    if (entries_ + 1 > kMaxEntries || totalUnits_ + code.size() > kMaxTotalUnits) {
        Clear();
        // Clear has destroyed the bucket that the reference above names, so the work starts again
        // from the key.
        Store(code, std::move(parsed));
        return;
    }
    bucket.push_back(Entry{std::u16string(code), std::move(parsed)});
    ++entries_;
    totalUnits_ += code.size();
}

// Only the cache's shares are released: a parse that the parser or a caller of Find still holds
// lives on.
void NumberFormatCache::Clear() noexcept {
    ++generation_;
    buckets_.clear();
    entries_ = 0;
    totalUnits_ = 0;
}

// ---- Parser ----------------------------------------------------------------

NumberFormatParser& NumberFormatParser::Instance() {
    static NumberFormatParser parser;
    return parser;
}

// Fetching the cache here means it is constructed before the parser is complete, and so is
// destroyed after it at exit. The result starts as an empty, undetermined parse, so it is not null
// before the first code is read.
NumberFormatParser::NumberFormatParser()
    : cache_(NumberFormatCache::Instance()), result_(std::make_shared<ParsedNumberFormat>()) {}

void NumberFormatParser::Fail(const char* message) { throw NumberFormatError(message); }

// Clears what a parse that ended in an exception may have left: an open run, pending text, a
// half-filled section or a saved state. A code refused here also replaces the current result by an
// empty one.
void NumberFormatParser::Reset(std::u16string_view code) {
    state_ = State::Generic;
    position_ = 0;
    stateStack_.clear();
    currentSection_.clear();
    openFragment_.reset();
    pendingLiteralText_.clear();
    input_ = code;
    length_ = 0;
    // Positions are 32-bit: a longer code is refused outright.
    if (code.empty() || code.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        Clear();
        Fail(code.empty() ? "Unexpected end of input." : "Format code too long.");
    }
    length_ = static_cast<std::int32_t>(code.size());
}

// Makes a new object instead of emptying the old one, which the cache or another holder may share.
void NumberFormatParser::Clear() { result_ = std::make_shared<ParsedNumberFormat>(); }

// The bounds check for reading single characters: NextChar goes through here, so an element cut
// short ends in a syntax error and not in a read past the code.
char16_t NumberFormatParser::PeekChar() {
    if (position_ >= length_) Fail("Unexpected end of input.");
    return input_[static_cast<std::size_t>(position_)];
}

char16_t NumberFormatParser::NextChar() {
    char16_t c = PeekChar();
    ++position_;
    return c;
}

// Used to let another state read the same character again, and before Fail so that the reported
// position is that of the offending character.
void NumberFormatParser::UnconsumeChar() {
    if (position_ <= 0) Fail("Position is negative after unconsuming a character.");
    --position_;
}

// Answers from the cache or runs the state machine over the code. useCache decides only whether a
// new parse is stored; a parse already in the cache is used either way. A code with a syntax error
// is not stored, since Store comes last.
const ParsedNumberFormat& NumberFormatParser::ParseCode(std::u16string_view code, bool useCache) {
    Reset(code);
    NumberFormatCache& cache = cache_;
    // Cells ask the cache the same few questions over and over: Parse
    // answers a recent one before it gets here, while the cache is unchanged.
    if (recentHitGeneration_ != cache.Generation()) {
        // The hits point into the cache's buckets, and a changed generation means that those
        // entries may have moved or gone.
        for (RecentHit& hit : recentHits_) hit.length = 0;
        recentHitGeneration_ = cache.Generation();
    }
    if (const std::shared_ptr<ParsedNumberFormat>* cached = cache.Lookup(code)) {
        result_ = *cached;
        if (code.size() <= RecentHit::kMaxUnits) {
            RecentHit& hit = recentHits_[nextRecentHit_];
            // The slots are filled in turn, so a new hit overwrites the oldest one.
            nextRecentHit_ = (nextRecentHit_ + 1) % recentHits_.size();
            std::memcpy(hit.code.data(), code.data(), code.size() * sizeof(char16_t));
            hit.length = code.size();
            hit.parsed = cached;
        }
        return *result_;
    }
    // A new object, because the previous result may be the very one that the cache holds.
    result_ = std::make_shared<ParsedNumberFormat>();
    while (position_ < length_) Step();
    // The first four states mean that an element was begun and not finished, as in a code that
    // ends inside quotes or right after "E". An exponent without zeros passes here and is refused
    // by CommitFragment.
    switch (state_) {
        case State::QuotedText:
        case State::EscapedChar:
        case State::ExponentSign:
        case State::SquareBracket: position_ = length_; Fail("Unexpected end of input.");
        case State::Generic:
        case State::ExponentDigits:
        case State::DigitPlaceholder:
        case State::DateTime:
        case State::AmPm:
        case State::CalendarId: break;
    }
    CommitFragment();
    // A last section without fragments is not added: "0;" has one section, while "0;;" has two,
    // the second one empty.
    if (!currentSection_.empty()) result_->sections.push_back(std::move(currentSection_));
    currentSection_.clear();
    // Minutes must be settled before the separators: in "h:mm/ss" the "mm" would otherwise still
    // count as a month and its "/" would be localized. Both passes change fragments, so they run
    // before the parse is shared through the cache.
    ResolveMinuteFragments();
    LocalizeDateSeparators();
    if (useCache) cache.Store(code, result_);
    return *result_;
}

void NumberFormatParser::Step() {
    switch (state_) {
        case State::Generic: HandleGenericState(); break;
        case State::QuotedText: HandleQuotedTextState(); break;
        case State::EscapedChar:
            // Takes the next character whatever it is. The saved state tells whether the escape
            // stood in plain or in quoted text, and reading goes on there.
            pendingLiteralText_.push_back(NextChar());
            state_ = stateStack_.back();
            stateStack_.pop_back();
            break;
        case State::ExponentSign: HandleExponentSignState(); break;
        case State::ExponentDigits: HandleExponentDigitsState(); break;
        case State::SquareBracket: HandleBracketState(); break;
        case State::DigitPlaceholder: HandleDigitPlaceholderState(); break;
        case State::DateTime: HandleDateTimeState(); break;
        case State::AmPm: HandleAmPmState(); break;
        case State::CalendarId: HandleCalendarIdState(); break;
    }
}

void NumberFormatParser::Append(FragmentPtr fragment) { currentSection_.push_back(std::move(fragment)); }

// Plain text is tested first and gathers without making a fragment. The cases that begin a new
// element flush that text beforehand, which keeps the fragments in the order of the code.
void NumberFormatParser::HandleGenericState() {
    char16_t c = PeekChar();
    // In a date or time code "," is text, as in "mmm d, yyyy".
    if (IsPlainText(c) || (c == u',' && result_->kind == FormatKind::DateTime)) {
        pendingLiteralText_.push_back(NextChar());
        return;
    }
    switch (c) {
        case u'"':
            NextChar();
            // Unquoted text before the quote becomes a fragment of its own, since the quoted flag
            // covers a whole fragment.
            FlushLiteralText();
            state_ = State::QuotedText;
            break;
        case u'\\':
            NextChar();
            // Pending text is not flushed, so an escaped character joins its neighbours: -\x-
            // becomes the one text "-x-".
            stateStack_.push_back(state_);
            state_ = State::EscapedChar;
            break;
        case u'_':
            AppendOfNextChar<NextCharWidthFragment>();
            state_ = State::Generic;
            break;
        case u'#':
        case u'0':
        case u'?':
        case u'%':
        case u',':
        case u'.':
        case u'E':
            FlushLiteralText();
            HandleNumberSymbol();
            break;
        case u'*': AppendOfNextChar<RepeatNextCharFragment>(); break;
        case u';':
            NextChar();
            EndSection();
            break;
        case u'@':
            NextChar();
            FlushLiteralText();
            Append(std::make_shared<NumberFormatFragment>(FragmentType::TextPlaceholder));
            break;
        case u'A':
        case u'b':
        case u'd':
        case u'g':
        case u'h':
        case u'm':
        case u'r':
        case u's':
        case u'y':
        case u'a':
        case u'D':
        case u'H':
        case u'M':
        case u'S':
        case u'Y':
            FlushLiteralText();
            EnterDateTimeState();
            break;
        case u'[':
            NextChar();
            FlushLiteralText();
            state_ = State::SquareBracket;
            break;
        case u'e':
            // An "e" is an exponent only once the code is known to be a number, as in "0e+00". As
            // the first symbol it makes the code a date/time code and is read as a date letter.
            if (result_->kind == FormatKind::Undetermined) result_->kind = FormatKind::DateTime;
            FlushLiteralText();
            if (result_->kind == FormatKind::Number)
                HandleNumberSymbol();
            else
                EnterDateTimeState();
            break;
        default: Fail("Unexpected token in generic state.");
    }
}

// The kind belongs to the whole code, not to a section, so "yyyy;#" is refused just as "yyyy#" is.
void NumberFormatParser::HandleNumberSymbol() {
    char16_t c = NextChar();
    // The point and "0" are let through in a date/time code because they write fractions of a
    // second, as in "ss.00". The kind then stays date/time.
    if (result_->kind == FormatKind::DateTime && c != u'.' && c != u'0') {
        UnconsumeChar();
        Fail("Number formatting symbol encountered in date / time format.");
    }
    if (result_->kind == FormatKind::Undetermined) result_->kind = FormatKind::Number;
    switch (c) {
        case u'#':
        case u'0':
        case u'?':
            // The digit state reads the character itself, so that the first digit and later ones
            // take the same path.
            UnconsumeChar();
            state_ = State::DigitPlaceholder;
            break;
        case u'%':
            Append(std::make_shared<NumberFormatFragment>(FragmentType::Percent));
            state_ = State::Generic;
            break;
        case u',':
            Append(std::make_shared<ThousandsSeparatorFragment>());
            state_ = State::Generic;
            break;
        case u'.':
            Append(std::make_shared<NumberFormatFragment>(FragmentType::DecimalPoint));
            state_ = State::Generic;
            break;
        default:  // "E" or "e"
            state_ = State::ExponentSign;
            break;
    }
}

void NumberFormatParser::EnterDateTimeState() {
    char16_t c = PeekChar();
    if (result_->kind == FormatKind::Number) {
        --position_;
        Fail("Date / time formatting symbol encountered in number format.");
    }
    result_->kind = FormatKind::DateTime;
    // The letter was only looked at, so the new state reads it as the first of its run or marker.
    state_ = c == u'A' || c == u'a' ? State::AmPm : State::DateTime;
}

void NumberFormatParser::HandleExponentSignState() {
    char16_t c = NextChar();
    // The sign is required: "0E0" is refused with the position of the "0" after the "E".
    if (c != u'+' && c != u'-') {
        UnconsumeChar();
        Fail("Unexpected token in exponent state.");
    }
    // Opened with no digits yet; the fragment becomes valid with its first "0".
    openFragment_ = std::make_shared<ExponentFragment>(c == u'-');
    state_ = State::ExponentDigits;
}

void NumberFormatParser::HandleExponentDigitsState() {
    // The first character that is not "0" is left unread for the generic state. If the code ends
    // after the zeros, ParseCode commits the fragment.
    if (PeekChar() != u'0') {
        CommitFragment();
        state_ = State::Generic;
        return;
    }
    NextChar();
    ++static_cast<ExponentFragment&>(*openFragment_).digitCount;
}

void NumberFormatParser::HandleDigitPlaceholderState() {
    // Guards the cast in ExtendRun. A std::logic_error marks a broken rule inside the parser,
    // unlike the NumberFormatError that Fail throws for a bad code.
    if (openFragment_ && openFragment_->type != FragmentType::DigitPlaceholder)
        throw std::logic_error("Unstored format fragment in Digit Placeholder State.");
    char16_t c = NextChar();
    DigitKind kind;
    switch (c) {
        case u'0': kind = DigitKind::Zero; break;
        case u'#': kind = DigitKind::Hash; break;
        case u'?': kind = DigitKind::Question; break;
        default:
            UnconsumeChar();
            CommitFragment();
            state_ = State::Generic;
            return;
    }
    // The state stays the same, so the next step reads the character again with no run open.
    // "#,##0.00" thus becomes "#", ",", "##", "0", "." and "00".
    if (!ExtendRun<DigitPlaceholderFragment>(openFragment_, kind)) {
        UnconsumeChar();
        CommitFragment();
    }
}

void NumberFormatParser::HandleDateTimeState() {
    if (openFragment_ && openFragment_->type != FragmentType::TimeFormat)
        throw std::logic_error("Unstored format fragment in date / time State.");
    char16_t c = NextChar();
    TimeFormatKind kind;
    // Only these five letters are folded to lower case here; the others are matched as written.
    switch (c == u'D' || c == u'H' || c == u'M' || c == u'S' || c == u'Y' ? LowerAscii(c) : c) {
        case u'b':
            if (openFragment_) CommitFragment();
            state_ = State::CalendarId;
            return;
        case u'y': kind = TimeFormatKind::Year; break;
        // An "m" run starts as a month; ResolveMinuteFragments may turn it into minutes once its
        // neighbours are known.
        case u'm': kind = TimeFormatKind::Month; break;
        case u'd': kind = TimeFormatKind::Day; break;
        case u'h': kind = TimeFormatKind::Hour; break;
        case u's': kind = TimeFormatKind::Second; break;
        case u'r': kind = TimeFormatKind::R; break;
        case u'g': kind = TimeFormatKind::G; break;
        case u'e': kind = TimeFormatKind::E; break;
        default:
            UnconsumeChar();
            CommitFragment();
            state_ = State::Generic;
            return;
    }
    // A change of letter ends the run as in the digit state, so "yyyymmdd" gives three fragments
    // without separators.
    if (!ExtendRun<TimeFormatFragment>(openFragment_, kind, false)) {
        UnconsumeChar();
        CommitFragment();
    }
}

void NumberFormatParser::HandleAmPmState() {
    // The markers in either case: "A/P" shows its letters as written,
    // "AM/PM" always shows "AM" and "PM".
    auto matches = [](std::u16string_view text, std::u16string_view upper) {
        // Reads as many characters as the pattern has, so the caller must check first that so many
        // remain.
        for (std::size_t i = 0; i < upper.size(); ++i)
            if (LowerAscii(text[i]) != LowerAscii(upper[i])) return false;
        return true;
    };
    std::int32_t remaining = length_ - position_;
    std::u16string_view rest = input_.substr(static_cast<std::size_t>(position_));
    if (remaining < 3) Fail("Unexpected end of input.");
    // The short form is tried first because it needs only three characters; the check for five
    // applies just to the long one.
    if (matches(rest, u"A/P")) {
        position_ += 3;
        Append(std::make_shared<AMPMFragment>(true, std::u16string(rest.substr(0, 1)),
                                              std::u16string(rest.substr(2, 1))));
    } else {
        if (remaining < 5) Fail("Unexpected end of input.");
        if (!matches(rest, u"AM/PM")) Fail("Unexpected tokens in AM/PM state.");
        position_ += 5;
        Append(std::make_shared<AMPMFragment>(false));
    }
    state_ = State::Generic;
}

void NumberFormatParser::HandleCalendarIdState() {
    char16_t c = NextChar();
    if (c == u'1') {
        Append(std::make_shared<TimeFormatFragment>(TimeFormatKind::B1, 1, false));
    } else if (c == u'2') {
        Append(std::make_shared<TimeFormatFragment>(TimeFormatKind::B2, 1, false));
    } else {
        UnconsumeChar();
        Fail("Unexpected token in Japanese calendar ID state.");
    }
    state_ = State::Generic;
}

void NumberFormatParser::HandleQuotedTextState() {
    char16_t c = NextChar();
    if (c == u'"') {
        // Added even when empty, so a pair of quotes with nothing between them is kept and written
        // back.
        Append(std::make_shared<TextFragment>(std::move(pendingLiteralText_), true));
        pendingLiteralText_.clear();
        state_ = State::Generic;
    } else if (c == u'\\') {
        stateStack_.push_back(state_);
        state_ = State::EscapedChar;
    } else {
        pendingLiteralText_.push_back(c);
    }
}

void NumberFormatParser::HandleBracketState() {
    char16_t c = NextChar();
    // Everything up to the first "]" is content, quotes and semicolons included. It gathers in the
    // pending text, which is empty at this point because the generic state flushed it at the "[".
    if (c != u']') {
        pendingLiteralText_.push_back(c);
        return;
    }
    std::u16string content = std::move(pendingLiteralText_);
    // The content must not stay pending, or it would be committed as literal text later.
    pendingLiteralText_.clear();
    // Content that matches no known form gives null, and the bracket is left out of the section
    // without an error.
    if (FragmentPtr fragment = ParseBracketContent(content)) Append(std::move(fragment));
    state_ = State::Generic;
}

// Tries the forms in turn: currency or locale, color, condition, elapsed time. The position is
// already past the "]", which the steps back to an error's place count on.
FragmentPtr NumberFormatParser::ParseBracketContent(const std::u16string& content) {
    if (content.empty()) {
        // Back over both brackets, to the "[".
        position_ -= 2;
        Fail("Empty square bracket content.");
    }
    // Currency and locale: "$" and at least one more unit, so that short
    // symbols such as "[$€]" and "[$kr]" keep their symbol.
    if (content.size() >= 2 && content[0] == u'$') {
        // The first hyphen splits the content. In "$-409" it is at index 1, so there is no symbol
        // and the locale code is "409"; in "$€-407" it is at index 2, which gives the symbol "€"
        // and the locale "407".
        std::size_t hyphen = content.find(u'-');
        if (hyphen == 1) return std::make_shared<LocaleCodeFragment>(content.substr(2));
        if (hyphen == std::u16string::npos)
            return std::make_shared<CurrencyFormatFragment>(content.substr(1), u"");
        return std::make_shared<CurrencyFormatFragment>(content.substr(1, hyphen - 1),
                                                        content.substr(hyphen + 1));
    }
    if (std::optional<std::uint32_t> color = FindNumberFormatColor(content)) {
        // Literal text counts too, as it was flushed into the section at the "[": a space before
        // "[Red]" is enough for the error. The position goes to the first character inside the
        // bracket, for "0[Red]" from 6 back to 2.
        if (!currentSection_.empty()) {
            position_ -= static_cast<std::int32_t>(content.size()) + 1;
            Fail("Color is not the first element in this section.");
        }
        return std::make_shared<ColorFragment>(*color);
    }
    if (content.size() >= 2) {
        std::u16string_view text = content;
        // Two characters are tried before one, so ">=5" is read as ">=" with the value "5" and not
        // as ">" with "=5".
        const ExcelFormulas::OperatorInfo* op = ExcelFormulas::FindOperator(text.substr(0, 2));
        if (!op) op = ExcelFormulas::FindOperator(text.substr(0, 1));
        if (op) return std::make_shared<ConditionFragment>(op->id, content.substr(op->symbol.size()));
    }
    // Elapsed time: a run of one or two of the same letter h, m or s, in
    // either case. It makes the code a date/time code.
    if (content.size() <= 2 && (content.size() == 1 || LowerAscii(content[0]) == LowerAscii(content[1]))) {
        std::uint32_t count = static_cast<std::uint32_t>(content.size());
        TimeFormatKind kind;
        switch (LowerAscii(content[0])) {
            case u'h': kind = TimeFormatKind::Hour; break;
            case u'm': kind = TimeFormatKind::Minute; break;
            case u's': kind = TimeFormatKind::Second; break;
            default: return nullptr;
        }
        if (result_->kind == FormatKind::Undetermined) result_->kind = FormatKind::DateTime;
        // An elapsed "[m]" is made as minutes at once and does not depend on its neighbours.
        return std::make_shared<TimeFormatFragment>(kind, count, true);
    }
    return nullptr;
}

void NumberFormatParser::FlushLiteralText() {
    // Without this check, elements that follow each other directly would get empty text fragments
    // between them.
    if (pendingLiteralText_.empty()) return;
    Append(std::make_shared<TextFragment>(std::move(pendingLiteralText_), false));
    pendingLiteralText_.clear();
}

// Moves what is in progress, an open run or else pending text, into the section. The two never
// exist together, because text is flushed before a run is opened; otherwise their order would be
// unknown.
void NumberFormatParser::CommitFragment() {
    if (!openFragment_) {
        FlushLiteralText();
        return;
    }
    if (!pendingLiteralText_.empty())
        throw std::logic_error("Fragment and string must not exist at the same time.");
    if (openFragment_->IsValid()) {
        Append(std::move(openFragment_));
        openFragment_.reset();
        return;
    }
    switch (openFragment_->type) {
        case FragmentType::Exponent:
            // Back over the "E" and its sign, so "0E+" reports position 1.
            position_ -= 2;
            Fail("Missing zero(s) after scientific format placeholder.");
        case FragmentType::TimeFormat:
            // Back to the start of the run: "yyyyy" at the end of a code reports its first "y".
            position_ -= static_cast<std::int32_t>(static_cast<TimeFormatFragment&>(*openFragment_).count);
            Fail("Invalid date / time placeholder length.");
        default: Fail("Invalid number or date / time format placeholder.");
    }
}

void NumberFormatParser::EndSection() {
    CommitFragment();
    // Added even when empty, so later sections keep their place: "0;;@" has three sections, with
    // "@" as the third.
    result_->sections.push_back(std::move(currentSection_));
    currentSection_.clear();
}

// Looks at each date field together with the one before it. In "h:mm" the hour before makes "mm"
// minutes; in "mm:ss" the seconds after do so through the previous pointer. "mmm" is too long for
// minutes and stays a month.
void NumberFormatParser::ResolveMinuteFragments() {
    TimeFormatFragment* previous = nullptr;
    for (FormatSection& section : result_->sections) {
        for (FragmentPtr& fragment : section) {
            // Text and a "." ("h.mm") stand between fields.
            if (fragment->type == FragmentType::Text || fragment->type == FragmentType::DecimalPoint)
                continue;
            // Other fragments, such as an AM/PM marker or a digit run, break the link between
            // fields.
            if (fragment->type != FragmentType::TimeFormat) {
                previous = nullptr;
                continue;
            }
            auto& time = static_cast<TimeFormatFragment&>(*fragment);
            if (previous) {
                // After hours or seconds ("s:m"), an "m" or "mm" is minutes.
                if (time.kind == TimeFormatKind::Month && time.count <= 2 &&
                    (previous->kind == TimeFormatKind::Hour || previous->kind == TimeFormatKind::Second))
                    time.kind = TimeFormatKind::Minute;
                if (time.kind == TimeFormatKind::Second && previous->kind == TimeFormatKind::Month &&
                    previous->count <= 2)
                    previous->kind = TimeFormatKind::Minute;
            }
            previous = &time;
        }
    }
}

// Replaces a "/" only when it is a whole unquoted text right after a year, month or day. Both
// slashes of "d/m/yyyy" qualify, while a slash with spaces around it in the same text does not.
void NumberFormatParser::LocalizeDateSeparators() {
    bool afterDatePart = false;
    for (FormatSection& section : result_->sections) {
        for (FragmentPtr& fragment : section) {
            if (fragment->type == FragmentType::TimeFormat) {
                TimeFormatKind kind = static_cast<TimeFormatFragment&>(*fragment).kind;
                afterDatePart = kind == TimeFormatKind::Year || kind == TimeFormatKind::Month ||
                                kind == TimeFormatKind::Day;
                continue;
            }
            if (fragment->type == FragmentType::Text && afterDatePart) {
                auto& text = static_cast<TextFragment&>(*fragment);
                if (!text.quoted && text.text == u"/") {
                    text.text.assign(1, UserLocale().dateSeparator);
                    // Lets ToFormatString write "/" again instead of the user's character.
                    text.localizedSeparator = true;
                }
            }
            // Only the fragment directly after the date field may be a separator.
            afterDatePart = false;
        }
    }
}

// ---- Process-wide entry points ---------------------------------------------

const ParsedNumberFormat& ParseNumberFormat(std::u16string_view code, bool useCache) {
    return NumberFormatParser::Instance().Parse(code, useCache);
}

const ParsedNumberFormat& CurrentNumberFormat() noexcept { return NumberFormatParser::Instance().Result(); }

std::int32_t NumberFormatParserPosition() noexcept { return NumberFormatParser::Instance().Position(); }

// The parser's current result stays usable, since the parser holds its own share of it.
void ClearNumberFormatCache() noexcept { NumberFormatCache::Instance().Clear(); }

void ResetNumberFormatState() {
    // Cached parses contain the date separator of the locale they were made under, so they have to
    // go together with the locale. The parser's own result is dropped for the same reason.
    ClearNumberFormatCache();
    NumberFormatParser::Instance().Clear();
    ResetUserLocale();
}

}  // namespace Vexlor::Import::Parsers
