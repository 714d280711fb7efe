// Numbers as a user sees them: cells of an imported sheet under their
// number formats, the number-format service (GetFormulaResult without a
// formula) and ValidateNumberFormat, all through the library's exports.
// Each table holds one display rule.
#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <xlsxfilter.h>

#include "support/TextHelpers.h"
#include "support/WorkbookFixture.h"
#include "tools/HostDocumentDecoder.h"

namespace {

struct Shown {
    const char16_t* code;
    const char* value;  // the cell's <v> text
    const char16_t* expected;
};

using xftest::Utf8;

std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

struct Cell {
    std::u16string text;
    std::u16string hostFormat;  // the number-format string the writer stored
};

// One sheet with a row per case: column A holds the value under the case's
// code. Returns the imported cells in case order.
std::vector<Cell> ImportCells(const std::vector<Shown>& cases, const std::string& workbookExtra = "") {
    xftest::WorkbookFixture book;
    book.workbookExtra = workbookExtra;
    std::string formats, xfs = "<xf numFmtId=\"0\"/>", rows;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string id = std::to_string(164 + i);
        const std::string n = std::to_string(i + 1);
        formats += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + XmlEscaped(Utf8(cases[i].code)) + "\"/>";
        xfs += "<xf numFmtId=\"" + id + "\" applyNumberFormat=\"1\"/>";
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"" + n + "\"><v>" + cases[i].value +
                "</v></c></row>";
    }
    book.styles = "<numFmts>" + formats + "</numFmts><cellXfs>" + xfs + "</cellXfs>";
    book.sheets.push_back({"Numbers", "<sheetData>" + rows + "</sheetData>", ""});
    const std::string package = book.Build();

    FilterParams params{};
    const auto length = static_cast<std::uint32_t>(package.size());
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    HGLOBAL document = nullptr;
    std::vector<Cell> cells;
    const uint16_t result =
        QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(package.data()), &document, &params);
    EXPECT_EQ(result, 0);
    if (result != 0 || document == nullptr) return cells;
    std::vector<std::uint8_t> bytes(GlobalSize(document));
    std::memcpy(bytes.data(), GlobalLock(document), bytes.size());
    GlobalUnlock(document);
    GlobalFree(document);
    const xfdecode::Result decoded = xfdecode::Decode(bytes.data(), bytes.size());
    EXPECT_TRUE(decoded.ok) << decoded.error;
    if (!decoded.ok || decoded.document.blocks.empty()) return cells;
    const xfdecode::Block& block = decoded.document.blocks.front();
    for (int row = 0; row < block.rows; ++row) {
        const auto& cell = block.cells.at(static_cast<std::size_t>(row) * block.columns);
        Cell out;
        out.text = block.text.substr(cell.first - 1, cell.last - cell.first);
        if (cell.numberFormat != 0) out.hostFormat = block.strings.at(cell.numberFormat - 1u);
        cells.push_back(out);
    }
    return cells;
}

// The number-format service: a value text under a code, as GetFormulaResult
// gives it without a formula.
std::u16string ServiceText(const char16_t* code, const char* value) {
    std::u16string inputs(value, value + std::strlen(value));
    inputs.push_back(u'\0');
    BSTR out = nullptr;
    const uint16_t status =
        GetFormulaResult(1, nullptr, code, 4, 4, inputs.c_str(), static_cast<uint32_t>(inputs.size()), &out);
    EXPECT_EQ(status, 0);
    std::u16string text;
    if (out) {
        text.assign(out, SysStringLen(out));
        SysFreeString(out);
    }
    return text;
}

// Every case shows the same text in an imported cell and from the service.
void ExpectShown(const std::vector<Shown>& cases) {
    const std::vector<Cell> cells = ImportCells(cases);
    ASSERT_EQ(cells.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(Utf8(cases[i].code) + " of " + cases[i].value);
        EXPECT_EQ(Utf8(cells[i].text), Utf8(cases[i].expected)) << "imported";
        EXPECT_EQ(Utf8(ServiceText(cases[i].code, cases[i].value)), Utf8(cases[i].expected)) << "service";
    }
}

// Names, the date separator and the decimal point after seconds come from
// the user's default locale; the cases that show them assume English ones.
bool DefaultLocaleIsEnglish() {
    locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return true;  // the library falls back to the classic locale
    std::tm monday{};
    monday.tm_year = 124;
    monday.tm_mday = 1;
    monday.tm_wday = 1;
    char name[64];
    const std::size_t n = strftime_l(name, sizeof name, "%A %B", &monday, loc);
    const bool english = std::string(name, n) == "Monday January" &&
                         std::string(nl_langinfo_l(RADIXCHAR, loc)) == "." &&
                         std::string(nl_langinfo_l(D_FMT, loc)).find('/') != std::string::npos;
    freelocale(loc);
    return english;
}

TEST(NumberDisplayTest, RoundsTheFifteenDigitForm) {
    ExpectShown({
        {u"0.00", "0.015", u"0.02"},
        {u"0.00", "1.005", u"1.01"},
        {u"0.00", "2.675", u"2.68"},
        {u"0.00", "-2.675", u"-2.68"},
        {u"0.00%", "0.00035", u"0.04%"},
        {u"#,##0.00", "999.995", u"1,000.00"},  // the carry reaches a new group
        {u"0.0", "9.95", u"10.0"},
        {u"0", "0.5", u"1"},
        {u"0.00", "123456789012345678", u"123456789012346000.00"},
        {u"#,##0", "1E+21", u"1,000,000,000,000,000,000,000"},
        {u"0.00", "-0.0001", u"0.00"},  // rounds to zero: no sign
        {u"0.000", "-1.8E-16", u"0.000"},
        {u"0.0", "-0.05", u"-0.1"},
        {u"0", "-0.4", u"0"},
        {u"", "2.675", u"2.675"},  // the General form is as it was
        {u"", "0.1", u"0.1"},
        {u"", "12345678901", u"1.23456789e+10"},
    });
    const std::vector<Cell> huge = ImportCells({{u"0", "1E+300", u""}});
    ASSERT_EQ(huge.size(), 1u);
    EXPECT_EQ(huge[0].text, u"1" + std::u16string(300, u'0'));
}

TEST(NumberDisplayTest, SignLeadsTheSectionsText) {
    ExpectShown({
        {u"$#,##0.00", "-12.3", u"-$12.30"},
        // A first section that renders a negative value, whatever follows:
        // the import keeps a workbook's codes as their first sections only,
        // the service reads them whole.
        {u"\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)", "-1234.5678", u"-$1,235"},
        {u"$#,##0.00;($#,##0.00)", "-12.3", u"-$12.30"},
        {u"\"Total \"0", "-5", u"-Total 5"},
        {u"[Red]$0.0", "-1.25", u"-$1.3"},
        {u"$0.00", "-0.001", u"$0.00"},
        {u"$0.00", "12.3", u"$12.30"},
    });
}

TEST(NumberDisplayTest, NegativeDurations) {
    ExpectShown({
        {u"[h]:mm", "-0.5", u"-12:00"},
        {u"[h]:mm:ss", "-1.25", u"-30:00:00"},
        {u"[mm]:ss", "-0.000694444444444444", u"-01:00"},
        {u"[h]:mm", "-0.99999999999", u"-24:00"},  // the carry reaches the hours
        {u"[h]:mm", "-0.0000000001", u"0:00"},     // rounds to zero: no sign
        {u"[s]", "-0.5", u"-43200"},
        {u"h:mm", "-0.5", u"-0.5"},  // no elapsed field: the General form, as before
        {u"mm:ss", "-0.5", u"-0.5"},
    });
}

// The value is rounded to the smallest unit of a second the code shows
// (whole seconds without a fraction), and the carry reaches minutes, hours
// and the date. Minutes and hours are not rounded themselves.
TEST(NumberDisplayTest, SecondsRoundToTheUnitShown) {
    ExpectShown({
        {u"yyyy-mm-dd hh:mm:ss", "45292.9999999", u"2024-01-02 00:00:00"},
        {u"[s]", "1234.567", u"106666589"},
        {u"h:mm:ss", "0.000005787037037037037", u"0:00:01"},  // half a second
        {u"h:mm:ss", "0.000005", u"0:00:00"},                 // 0.432 seconds
        {u"[h]:mm", "2.9999999", u"72:00"},
        {u"d h:mm", "0.9999999", u"31 0:00"},
        {u"h:mm", "0.500462962962963", u"12:00"},  // 12:00:40
        {u"mm:ss", "0.00068981481", u"01:00"},     // 59.6 seconds
    });
}

// An "m" or "mm" after hours or seconds is minutes, also across a ".".
TEST(NumberDisplayTest, AnMBesideHoursOrSecondsIsMinutes) {
    ExpectShown({
        {u"s:m", "0.0854629", u"4:3"},
        {u"hh.mm", "0.5", u"12.00"},
        {u"h.mm", "0.2590277777777778", u"6.13"},
        {u"ss mm", "0.0854629", u"04 03"},
        {u"dd.mm.yyyy", "45306", u"15.01.2024"},  // after a day: the month
        {u"h mmm", "45306.25", u"6 Jan"},         // a name is the month
    });
}

// A code made only of literal text shows that text for every number; one
// with a text placeholder or nothing to show keeps the General form.
TEST(NumberDisplayTest, LiteralCodesShowTheirText) {
    ExpectShown({
        {u"\" Excellent\"", "0.001", u" Excellent"},
        {u"\"Good\";\"Bad\"", "-1", u"Good"},
        {u"[Red]\"High\"", "5", u"High"},
        {u"\\N\\/\\A", "3", u"N/A"},
        {u"\"n\"@", "5", u"5"},
        {u"[Red]", "5", u"5"},
    });
}

TEST(NumberDisplayTest, ElapsedFieldsMakeTimeCodes) {
    ExpectShown({
        {u"[h]", "1.25", u"30"},
        {u"[hh]", "0.5", u"12"},
        {u"[mm]", "0.5", u"720"},
        {u"[m]", "0.0006944444444444", u"1"},
        {u"[ss]", "0.5", u"43200"},
        {u"[h]", "0.9999999999", u"24"},  // milliseconds carry into the hours
        {u"[h]", "0", u"0"},
        {u"[Red][h]", "2", u"48"},
        {u"[$-409][mm]", "1", u"1440"},
        // Padded to their letters.
        {u"[hh]", "0.25", u"06"},
        {u"[mm]:ss", "0", u"00:00"},
        {u"[ss]", "0", u"00"},
        {u"[h]:mm", "0.25", u"6:00"},
    });
}

TEST(NumberDisplayTest, PunctuationAndSymbolsAreText) {
    ExpectShown({
        {u"yyyy, mm, dd", "45292", u"2024, 01, 01"},
        {u"d-m-yyyy h:mm, ss", "45292.75", u"1-1-2024 18:00, 00"},
        {u"\u00A3#,##0.00", "1234.5", u"\u00A31,234.50"},
        {u"\u00A5#,##0", "-5", u"-\u00A55"},
        {u"#,##0.00 \u20AC", "1234.5", u"1,234.50 \u20AC"},
        {u"0.0\u00B0", "21.25", u"21.3\u00B0"},
        {u"yyyy\u5E74m\u6708d\u65E5", "45292", u"2024\u5E741\u67081\u65E5"},
        {u"#,##0", "1234", u"1,234"},  // "," stays a separator in a number code
    });
}

TEST(NumberDisplayTest, DateAndTimeLettersInEitherCase) {
    ExpectShown({
        {u"D-M-Y", "45292", u"1-1-24"},
        {u"DD-MM-YYYY", "45306", u"15-01-2024"},
        {u"YYYY-mm-DD", "45306", u"2024-01-15"},
        {u"HH:MM:SS", "45292.75", u"18:00:00"},
        {u"H:M", "0.2590277777777778", u"6:13"},  // "M" after hours is minutes
        {u"MM:SS", "0.0034722222222222", u"05:00"},
        {u"h:mm am/pm", "45292.75", u"6:00 PM"},  // "AM/PM" shows in upper case
        {u"hh am/pm", "45292.25", u"06 AM"},
        {u"h:mm AM/pm", "45292.25", u"6:00 AM"},
        {u"h Am/pM", "45292.75", u"6 PM"},
        {u"h a/p", "45292.75", u"6 p"},
        {u"hh:mm A/P", "45292.5", u"12:00 P"},
        {u"[H]:MM", "1.5", u"36:00"},
        {u"YYY-MM", "45292", u"2024-01"},  // three letters: the four-digit year
    });
}

TEST(NumberDisplayTest, FractionsOfASecondAsWritten) {
    if (!DefaultLocaleIsEnglish()) GTEST_SKIP() << "the decimal point after seconds is the locale's";
    ExpectShown({
        {u"h:mm:ss.00", "45292.1702084375", u"4:05:06.01"},  // 4:05:06.009
        {u"mm:ss.0", "0.0001", u"00:08.6"},                  // 8.640 seconds
        {u"mm:ss.000", "0.0001", u"00:08.640"},
        {u"ss.0", "0.000144212962962963", u"12.5"},  // 12.46 seconds
        {u"ss.00", "0.000144212962962963", u"12.46"},
        {u"h:mm:ss.0", "0.999999", u"23:59:59.9"},
        {u"h:mm:ss.0", "0.9999999", u"0:00:00.0"},  // 23:59:59.99 carries into the next day
        {u"yyyy-mm-dd hh:mm:ss.0", "45291.9999999", u"2024-01-01 00:00:00.0"},
        {u"[h]:mm:ss.0", "0.9999999", u"24:00:00.0"},
        {u"[ss].000", "3.14159", u"271433.376"},
        {u"[ss].0", "-3.14159", u"-271433.4"},
        {u"ss.0000", "0.000144212962962963", u"12.4600"},  // past three digits: zeros
        {u"[hh]:mm:ss.0", "0.0854629", u"02:03:04.0"},     // elapsed fields padded
        {u"[ss].000", "0", u"00.000"},
    });
}

TEST(NumberDisplayTest, LongDatesWithNames) {
    if (!DefaultLocaleIsEnglish()) GTEST_SKIP() << "names are the locale's";
    ExpectShown({
        {u"dddd, mmmm dd, yyyy", "45292", u"Monday, January 01, 2024"},
        {u"[$-F800]dddd, mmmm dd, yyyy", "45292", u"Monday, January 01, 2024"},
        {u"mmm d, yyyy", "45337.5", u"Feb 15, 2024"},
        {u"DDDD, MMMM D", "45292", u"Monday, January 1"},
        {u"ddd, d mmm yyyy h:mm AM/PM", "45292.75", u"Mon, 1 Jan 2024 6:00 PM"},
        {u"ddd-mmm-yyy", "19278.6", u"Sat-Oct-1952"},
    });
}

// A workbook in the 1904 date system shows its serials from 1904-01-01; the
// service, which has no workbook, keeps 1900.
TEST(NumberDisplayTest, WorkbooksInThe1904DateSystem) {
    const std::vector<Shown> cases = {
        {u"yyyy-mm-dd", "0", u"1904-01-01"},
        {u"yyyy-mm-dd", "1", u"1904-01-02"},
        {u"yyyy-mm-dd hh:mm", "43830.75", u"2024-01-01 18:00"},
        {u"yyyy-mm-dd", "59", u"1904-02-29"},
        {u"yyyy-mm-dd", "1460.9999999999", u"1908-01-01"},  // the carry reaches the next day
        {u"yyyy-mm-dd", "2957003", u"9999-12-31"},
        {u"yyyy-mm-dd", "2957004", u"2957004"},  // past the calendar: General
        {u"[h]:mm", "1.5", u"36:00"},            // durations do not move
        {u"[h]:mm", "-0.5", u"-12:00"},
        {u"h:mm", "0.75", u"18:00"},
        {u"0.00", "1.5", u"1.50"},
    };
    for (const char* flag : {"1", "true"}) {
        SCOPED_TRACE(flag);
        const std::vector<Cell> cells =
            ImportCells(cases, std::string("<workbookPr date1904=\"") + flag + "\"/>");
        ASSERT_EQ(cells.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(Utf8(cases[i].code) + " of " + cases[i].value);
            EXPECT_EQ(Utf8(cells[i].text), Utf8(cases[i].expected));
        }
    }
    // The same workbook in the 1900 system, and the service afterwards.
    const std::vector<Cell> plain = ImportCells(cases, "<workbookPr date1904=\"0\"/>");
    ASSERT_EQ(plain.size(), cases.size());
    EXPECT_EQ(plain[0].text, u"1899-12-30");
    EXPECT_EQ(plain[2].text, u"2019-12-31 18:00");
    ImportCells(cases, "<workbookPr date1904=\"1\"/>");
    EXPECT_EQ(ServiceText(u"yyyy-mm-dd", "0"), u"1899-12-30");
    EXPECT_EQ(ServiceText(u"yyyy-mm-dd hh:mm", "45292.75"), u"2024-01-01 18:00");
}

// The host's number-format string follows the same reading of the code.
TEST(NumberDisplayTest, HostFormatStringsFollowTheSameReading) {
    struct Case {
        const char16_t* code;
        const char16_t* host;
    };
    const Case cases[] = {
        {u"dddd, mmmm dd, yyyy", u"dddd\\, mmmm dd\\, yyyy"},  // a literal "," stays literal
        {u"[$-F800]dddd, mmmm dd, yyyy", u"dddd\\, mmmm dd\\, yyyy"},
        {u"#,##0.00", u"#,##0.00"},
        {u"DD-MM-YYYY", u"dd-mm-yyyy"},
        {u"D-M-Y", u"d-m-yy"},
        {u"HH:MM:SS", u"hh:mm:ss"},
        {u"h:mm am/pm", u"h:mm AM/PM"},
        {u"h a/p", u"h A/P"},
        {u"yyy", u"yyyy"},
        {u"[h]", u"[h]"},
        {u"[ss].000", u"[ss].000"},
        {u"\u00A3#,##0.00", u"\\\u00A3#,##0.00"},
    };
    std::vector<Shown> shown;
    for (const Case& c : cases) shown.push_back({c.code, "1.5", u""});
    const std::vector<Cell> cells = ImportCells(shown);
    ASSERT_EQ(cells.size(), std::size(cases));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(Utf8(cases[i].code));
        EXPECT_EQ(Utf8(cells[i].hostFormat), Utf8(cases[i].host));
    }
}

// Validation accepts exactly the codes that render; the codes that stay
// invalid keep their error positions.
TEST(NumberDisplayTest, ValidationAcceptsWhatRenders) {
    struct Case {
        const char16_t* code;
        uint16_t result;
        DWORD position;
    };
    const Case cases[] = {
        {u"dddd, mmmm dd, yyyy", 0, 0},
        {u"[$-F800]dddd, mmmm dd, yyyy", 0, 0},
        {u"mmm d, yyyy", 0, 0},
        {u"D-M-Y", 0, 0},
        {u"yyy", 0, 0},
        {u"DD/MM/YYYY", 0, 0},
        {u"HH:MM:SS", 0, 0},
        {u"h:mm am/pm", 0, 0},
        {u"h a/p", 0, 0},
        {u"[h]", 0, 0},
        {u"[ss].000", 0, 0},
        {u"\u00A3#,##0.00", 0, 0},
        {u"#,##0 \u20AC", 0, 0},
        // Still invalid, at the same positions as before.
        {u"General", 11, 0},
        {u"0h", 11, 0},
        {u"h#", 11, 1},
        {u"0.0E", 11, 4},
        {u"[]0", 11, 0},
        {u"05", 11, 1},
        {u"0E5", 11, 2},
        {u"-[Red]0", 11, 2},
        {u"yyyyy", 11, 0},
        {u"d yyyyy", 11, 2},
        {u"hhh", 11, 0},
        {u"b3", 11, 1},
        {u"h AX/PM", 11, 2},
        {u"d%", 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.code));
        DWORD position = 1234;
        EXPECT_EQ(ValidateNumberFormat(c.code, &position), c.result);
        EXPECT_EQ(position, c.position);
        // A valid code renders under its own rules, an invalid one in the
        // General form.
        if (c.result != 0) {
            EXPECT_EQ(ServiceText(c.code, "1.5"), u"1.5");
        }
    }
}

}  // namespace
