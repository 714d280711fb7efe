// Runs formulas the way the host does, through the formula result service
// (Calculate), or one step short of its text output (Evaluate), which shows
// a value as its text: an error as "#NUM!", an array as {1,2}. Formulas are
// R1C1; cell texts are given in the order the references stand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <xlsxfilter.h>

#include "base/TextSplit.h"
#include "calc/CalculationResult.h"
#include "calc/CalculationTree.h"
#include "calc/FormulaResult.h"
#include "formula/FormulaParser.h"
#include "package/XmlSimpleTypeParser.h"
#include "support/TextHelpers.h"

namespace calctest {

struct Table {
    std::uint32_t cell = 1;
    std::uint32_t columns = 8;
    std::uint32_t rows = 8;
};

inline std::u16string JoinTexts(const std::vector<std::u16string>& texts) {
    std::u16string buffer;
    for (const auto& t : texts) {
        buffer += t;
        buffer.push_back(u'\0');
    }
    return buffer;
}

struct Outcome {
    std::uint16_t status = 0xFFFF;
    std::u16string text;
    bool hasText = false;
};

// The whole service: status and BSTR.
inline Outcome Calculate(std::u16string_view formula, const std::vector<std::u16string>& texts = {},
                         const char16_t* format = nullptr, Table table = {}) {
    std::u16string buffer = JoinTexts(texts);
    std::u16string formulaText(formula);
    BSTR out = nullptr;
    Outcome o;
    o.status = Vexlor::ExcelFormulas::Calculation::GetFormulaResult(
        table.cell, formulaText.c_str(), format, table.columns, table.rows, buffer.c_str(),
        static_cast<std::uint32_t>(buffer.size()), &out);
    if (out) {
        o.hasText = true;
        o.text.assign(out, SysStringLen(out));
        SysFreeString(out);
    }
    return o;
}

// ASCII view of a UTF-16 text for comparisons and failure messages.
using xftest::Narrow;

// The value of a formula as text ("#NUM!" for an error, {1,2} for an
// array), or "!n" for a status n.
inline std::string Evaluate(std::u16string_view formula, const std::vector<std::u16string>& texts = {},
                            Table table = {}) {
    using namespace Vexlor::ExcelFormulas;
    std::u16string formulaText(formula);
    std::u16string buffer = JoinTexts(texts);
    Formula root(kNoPosition);
    try {
        std::uint32_t errorPosition = 0;
        ParseFormula(formulaText.c_str(), root, true, errorPosition);
    } catch (...) {
        return "!11";
    }
    try {
        CellPosition current{(table.cell - 1) % table.columns, (table.cell - 1) / table.columns};
        std::vector<const char16_t*> list =
            Vexlor::Import::SplitNulSeparatedList(buffer.c_str(), static_cast<std::uint32_t>(buffer.size()));
        if (std::uint16_t s = Calculation::BindInputValues(root, list, current, table.columns, table.rows))
            return "!" + std::to_string(s);
        Calculation::CalculationResult value;
        if (std::uint16_t s = Calculation::EvaluateFormula(root, current, value))
            return "!" + std::to_string(s);
        return Narrow(value.ToText());
    } catch (std::uint16_t s) {
        return "!" + std::to_string(s);
    }
}

// One row of a value table. note marks where a real spreadsheet agrees and
// where the result is this library's own rule.
struct Case {
    const char16_t* formula;
    std::vector<std::u16string> texts;
    const char* expected;
    const char* note = "";
};

// The status and text the whole service gives for a value text of Evaluate:
// "#REF!" is 18, other errors and arrays 19, "!n" the status n.
inline Outcome ServiceOutcome(const std::string& value) {
    Outcome o;
    if (value.rfind("!", 0) == 0) {
        o.status = static_cast<std::uint16_t>(std::stoi(value.substr(1)));
    } else if (value == "#REF!") {
        o.status = 18;
    } else if (value.rfind("#", 0) == 0 || value.rfind("{", 0) == 0) {
        o.status = 19;
    } else {
        o.status = 0;
        o.hasText = true;
        for (char c : value) o.text.push_back(static_cast<char16_t>(c));
    }
    return o;
}

// Each case's value, and the same formula through the whole service.
inline void ExpectValues(const std::vector<Case>& cases, Table table = {}) {
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.formula) + "  " + c.note);
        EXPECT_EQ(Evaluate(c.formula, c.texts, table), c.expected);
        Outcome expected = ServiceOutcome(c.expected);
        Outcome o = Calculate(c.formula, c.texts, nullptr, table);
        EXPECT_EQ(o.status, expected.status);
        EXPECT_EQ(o.hasText, expected.hasText);
        EXPECT_EQ(Narrow(o.text), Narrow(expected.text));
    }
}

}  // namespace calctest
