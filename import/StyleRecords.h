// The host's fixed-layout style records that a cell format carries and the
// writer copies nearly byte for byte: the font record (QVLogFont, 90 bytes),
// the paragraph record (QVParagraph, 62 bytes) and the table-cell record
// (CellInfo, 80 bytes); plus the number-format entry, the border record the
// style reader builds, the colour blend of pattern fills and the measured
// width of one indent level. Records compare by all their bytes.
// Tested by tests/import/CellFormatTest.cpp and tests/import/MeasurementTest.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "package/XmlSimpleTypeParser.h"

namespace Vexlor::Import {

// Colour markers of the 0x00BBGGRR encoding (kNoColor, kAutoForeground,
// kAutoBackground) come from the simple-type reader.

// Packed records: a field may sit at an unaligned address, so copy it
// (+field) before binding a reference to it, as EXPECT_EQ does.
#pragma pack(push, 1)
struct QVLogFont {
    std::int16_t height = 0;  // -20 x points
    std::int16_t width = 0;
    std::int16_t escapement = 0;
    std::int16_t orientation = 0;
    std::int16_t weight = 400;  // 400 normal, 700 bold
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;  // 0 none, 1 single, 2 double
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 1;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 5;
    std::uint8_t pitchAndFamily = 0;
    char16_t face[32] = {};  // NUL-padded
    std::uint32_t color = kAutoForeground;
    std::uint32_t verticalAlign = 0;  // 0 baseline, 1 subscript, 2 superscript

    // The face up to its first NUL (at most 32 units).
    [[nodiscard]] std::u16string FaceName() const;
    // Keeps the first 31 units of name; the rest of the face becomes 0.
    void SetFaceName(std::u16string_view name);
};

struct TabStop {
    std::uint8_t kind = 1;
    std::uint16_t position = 32767;  // 32767: unset
};

struct QVParagraph {
    std::uint16_t flags = 0;
    std::uint16_t indent = 0;  // twips
    std::uint8_t reserved0[8] = {};
    std::uint16_t fixed100 = 100;
    std::uint16_t fixed0200 = 0x0200;
    std::uint8_t reserved1[4] = {};
    TabStop tabs[14] = {};
};
#pragma pack(pop)

static_assert(sizeof(QVLogFont) == 90);
static_assert(sizeof(TabStop) == 3);
static_assert(sizeof(QVParagraph) == 62);

inline constexpr std::uint16_t kUnsetRowHeight = 0xFFFF;

// Naturally aligned: every field sits at its own offset without packing.
struct CellInfo {
    std::uint16_t borderWidth[4] = {};  // left, top, right, bottom; twips
    std::uint16_t spacing[4] = {15, 0, 15, 0};
    std::uint32_t background = kAutoBackground;
    std::uint8_t verticalAlign = 2;  // 0 top, 1 centre, 2 bottom
    std::uint8_t flags = 1;
    std::uint16_t rowHeight = kUnsetRowHeight;  // the writer fills it
    std::uint8_t reserved0[8] = {};
    std::uint32_t borderColor[4] = {kAutoForeground, kAutoForeground, kAutoForeground, kAutoForeground};
    std::uint8_t reserved1[32] = {};
};
static_assert(sizeof(CellInfo) == 80);
static_assert(offsetof(CellInfo, borderColor) == 32);

enum class BorderSide : int { Left = 0, Top = 1, Right = 2, Bottom = 3 };

template <class Record>
[[nodiscard]] bool SameBytes(const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

// A font record as a key of an unordered index: hashed and compared by all
// its bytes, with no copy of them made for a lookup. The hash is not
// noexcept, so that std::unordered_map keeps each key's hash with it and a
// lookup hashes only the font it looks for.
struct LogFontHash {
    [[nodiscard]] std::size_t operator()(const QVLogFont& font) const {
        // Eight bytes at a time: a lookup for every run of a cell whose font
        // is not the one before (bench/ImportBench styles).
        const auto* bytes = reinterpret_cast<const unsigned char*>(&font);
        std::uint64_t h = 0xcbf29ce484222325ull;
        const auto mix = [&h](std::uint64_t word) {
            h = (h ^ word) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        };
        constexpr std::size_t kWords = sizeof(QVLogFont) / 8;
        for (std::size_t i = 0; i < kWords; ++i) {
            std::uint64_t word;
            std::memcpy(&word, bytes + 8 * i, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, bytes + 8 * kWords, sizeof(QVLogFont) - 8 * kWords);
        mix(tail);
        return static_cast<std::size_t>(h);
    }
};
struct LogFontEqual {
    [[nodiscard]] bool operator()(const QVLogFont& a, const QVLogFont& b) const noexcept {
        return SameBytes(a, b);
    }
};

// Horizontal alignment values; the ids are the rows of the `horizontal`
// attribute's value table.
enum class HorizontalAlignment : std::int32_t {
    Center = 0,
    CenterContinuous = 1,
    Distributed = 2,
    Fill = 3,
    General = 4,
    Justify = 5,
    Left = 6,
    Right = 7,
};

struct NumberFormatEntry {
    std::int32_t numFmtId = 0;
    std::u16string code;
};

// One `border` element of the styles part.
struct BorderRecord {
    std::uint16_t width[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};  // left, top, right, bottom
    std::uint32_t present = 0;  // bits 0-3: width given; bits 4-7: colour given
    std::uint32_t color[4] = {kAutoForeground, kAutoForeground, kAutoForeground, kAutoForeground};
};

// A font of the current default face and size of the sheet defaults.
[[nodiscard]] std::shared_ptr<QVLogFont> MakeDefaultLogFont();
[[nodiscard]] std::shared_ptr<QVLogFont> CopyLogFont(const QVLogFont& font);
[[nodiscard]] std::shared_ptr<CellInfo> MakeDefaultCellInfo();
[[nodiscard]] std::shared_ptr<CellInfo> CopyCellInfo(const CellInfo& info);

// Width in twips of one indent level (three blanks in the first font that
// is measured in the process, then cached for good); 150 without a
// measuring context, without a font or face, or when measuring fails.
[[nodiscard]] std::int32_t MeasureIndentWidth(const QVLogFont* font);
// Tests only: forgets the cached indent width.
void ResetIndentWidthCache();

// Mixes each channel as a x (1 - t) + b x t, t clamped to [0, 1], rounded
// half away from zero; bits 24-31 of the result are clear.
[[nodiscard]] std::uint32_t BlendColors(std::uint32_t a, std::uint32_t b, double t);

// Rounds half away from zero (the rounding every measured length uses).
[[nodiscard]] double RoundHalfAway(double value);

}  // namespace Vexlor::Import
