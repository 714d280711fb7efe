// An independent reader of the host engine's document block, written from
// the format's description and sharing nothing with the library's writer,
// so that it checks the writer instead of restating it. Decode validates
// every structural invariant it can (lengths, counts, offsets, index ranges,
// zero bytes, runs tiling the text, paragraph and cell ranges agreeing) and
// names the first violation with its byte offset; Render prints a stable,
// readable view. Header-only: the dump command and the tests include it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "../base/Utf.h"

namespace xfdecode {

struct Run {
    std::uint16_t font, first, length;
    std::uint32_t color, background;
    std::uint16_t fieldId;
    std::uint8_t flags, inField, position;
};
struct Font {
    std::int16_t height, weight;
    std::uint8_t italic, underline, strikeOut, charSet;
    std::u16string face;
};
struct Paragraph {
    std::uint16_t format, first, last;
};
struct ParagraphFormat {
    std::uint16_t flags, indent;
    std::array<std::uint16_t, 14> tabs;
};
struct CellFormat {
    std::array<std::uint16_t, 4> borders;
    std::array<std::uint32_t, 4> borderColors;
    std::uint32_t background;
    std::uint8_t verticalAlign;
    std::uint16_t rowHeight;
};
struct Field {
    std::uint16_t id;
    std::uint8_t type;
    std::u16string text;
};
struct TableCell {
    std::uint16_t first, last, format, merge, formula, numberFormat;
    std::uint32_t x, width;
    std::uint8_t numeric;
};
struct Block {
    std::u16string text;  // line feeds as 10
    std::vector<Run> runs;
    std::vector<Font> fonts;
    std::vector<Paragraph> paragraphs;
    std::vector<ParagraphFormat> paragraphFormats;
    std::vector<CellFormat> cellFormats;
    std::vector<Field> fields;
    std::vector<std::u16string> strings;
    std::uint16_t rows = 0, columns = 0;
    std::vector<TableCell> cells;
};
struct Document {
    std::vector<Block> blocks;
    std::uint32_t width = 0, height = 0;  // as written (already exchanged for landscape)
    bool landscape = false;
    std::array<std::uint16_t, 4> margins{};
};
struct Result {
    bool ok = false;
    std::uint64_t offset = 0;  // of the first violation
    std::string error;
    Document document;
};

namespace detail {

class Reader {
public:
    Reader(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}
    std::uint64_t pos = 0;
    bool failed = false;
    std::uint64_t failOffset = 0;
    std::string failMessage;

    bool Fail(std::uint64_t at, std::string message) {
        if (!failed) {
            failed = true;
            failOffset = at;
            failMessage = std::move(message);
        }
        return false;
    }
    bool Has(std::uint64_t n) {
        if (failed) return false;
        if (n > size_ - pos) return Fail(pos, "truncated: " + std::to_string(n) + " bytes needed, " +
                                                  std::to_string(size_ - pos) + " left");
        return true;
    }
    std::uint8_t U8() {
        if (!Has(1)) return 0;
        return data_[pos++];
    }
    std::uint16_t U16() {
        if (!Has(2)) return 0;
        std::uint16_t v = std::uint16_t(data_[pos] | (data_[pos + 1] << 8));
        pos += 2;
        return v;
    }
    std::uint32_t U32() {
        if (!Has(4)) return 0;
        std::uint32_t v = std::uint32_t(data_[pos]) | (std::uint32_t(data_[pos + 1]) << 8) |
                          (std::uint32_t(data_[pos + 2]) << 16) | (std::uint32_t(data_[pos + 3]) << 24);
        pos += 4;
        return v;
    }
    // Expects the next n bytes to be zero.
    void Zeros(std::uint64_t n, const char* what) {
        if (!Has(n)) return;
        for (std::uint64_t i = 0; i < n; ++i)
            if (data_[pos + i] != 0) {
                Fail(pos + i, std::string("non-zero byte in ") + what);
                return;
            }
        pos += n;
    }
    void Expect16(std::uint16_t expected, const char* what) {
        std::uint64_t at = pos;
        std::uint16_t v = U16();
        if (!failed && v != expected)
            Fail(at, std::string(what) + ": " + std::to_string(v) + " instead of " + std::to_string(expected));
    }
    void Expect32(std::uint32_t expected, const char* what) {
        std::uint64_t at = pos;
        std::uint32_t v = U32();
        if (!failed && v != expected)
            Fail(at, std::string(what) + ": " + std::to_string(v) + " instead of " + std::to_string(expected));
    }
    void Expect8(std::uint8_t expected, const char* what) {
        std::uint64_t at = pos;
        std::uint8_t v = U8();
        if (!failed && v != expected)
            Fail(at, std::string(what) + ": " + std::to_string(v) + " instead of " + std::to_string(expected));
    }
    std::u16string Units(std::uint64_t n) {
        std::u16string s;
        if (n > (size_ - pos) / 2) {
            Has(2 * n);
            return s;
        }
        s.reserve(n);
        for (std::uint64_t i = 0; i < n && !failed; ++i) s.push_back(char16_t(U16()));
        return s;
    }
    // Units up to a 0 unit (consumed); fails at the end limit.
    std::u16string Terminated(std::uint64_t limit) {
        std::u16string s;
        while (!failed) {
            if (pos + 2 > limit) {
                Fail(pos, "unterminated string");
                break;
            }
            char16_t c = char16_t(U16());
            if (c == 0) break;
            s.push_back(c);
        }
        return s;
    }

private:
    const std::uint8_t* data_;
    std::uint64_t size_;
};

inline const std::uint8_t kParagraphTail[32] = {0x01, 0x00, 0x01, 0x00, 0x09, 0x06, 0x00, 0x01,
                                                0x00, 0x00, 0x00, 0x2E, 0x00, 0x00, 0xFF, 0xFF,
                                                0x00, 0x00, 0x00, 0x00, 0x22, 0x20, 0x01, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50};

inline bool DecodeBlock(Reader& in, std::uint64_t end, Block& block) {
    const std::uint64_t start = in.pos;
    const std::uint32_t lengthField = in.U32();
    if (in.failed) return false;
    if ((lengthField & ~0x3FFFFu) != 0 || !(lengthField & 0x20000u))
        return in.Fail(start, "text length field without bit 17 or with high bits");
    const std::uint32_t L = lengthField & 0x1FFFF;
    if (L > 65534) return in.Fail(start, "block text longer than 65534 units");
    block.text = in.Units(L);
    in.Expect16(0, "text terminator");
    const std::uint64_t sAt = in.pos;
    const std::uint32_t S = in.U32();
    if (in.failed) return false;
    const std::uint64_t blockEnd = in.pos + S;
    if (blockEnd > end) return in.Fail(sAt, "block size runs past the trailer");
    const std::uint16_t nRuns = in.U16(), nFonts = in.U16(), nParagraphs = in.U16(), nFormats = in.U16();
    in.Zeros(4, "block counts");
    const std::uint16_t nCellFormats = in.U16(), nFields = in.U16();
    const std::uint64_t flagsAt = in.pos;
    const std::uint16_t flags = in.U16();
    if (in.failed) return false;
    if (flags != 0x8C9D && flags != 0x8D9D) return in.Fail(flagsAt, "block flags not 0x8C9D or 0x8D9D");
    const bool hasStrings = flags == 0x8D9D;

    std::vector<std::uint64_t> runOffsets;
    for (std::uint16_t i = 0; i < nRuns && !in.failed; ++i) {
        runOffsets.push_back(in.pos);
        Run r{};
        r.font = in.U16();
        r.first = in.U16();
        r.length = in.U16();
        in.Zeros(2, "run record");
        r.color = in.U32();
        r.fieldId = in.U16();
        r.flags = in.U8();
        r.inField = in.U8();
        r.background = in.U32();
        block.runs.push_back(r);
    }
    for (std::uint16_t i = 0; i < nFonts && !in.failed; ++i) {
        Font f{};
        f.height = std::int16_t(in.U16());
        in.Zeros(6, "font width, escapement, orientation");
        f.weight = std::int16_t(in.U16());
        f.italic = in.U8();
        f.underline = in.U8();
        f.strikeOut = in.U8();
        f.charSet = in.U8();
        in.Zeros(2, "font precisions");
        in.Expect8(5, "font quality");
        in.Zeros(1, "font pitch");
        in.Zeros(32, "font record part A");
        block.fonts.push_back(f);
    }
    std::vector<std::uint64_t> paragraphOffsets;
    for (std::uint16_t i = 0; i < nParagraphs && !in.failed; ++i) {
        paragraphOffsets.push_back(in.pos);
        Paragraph p{};
        p.format = in.U16();
        p.first = in.U16();
        p.last = in.U16();
        block.paragraphs.push_back(p);
    }
    for (std::uint16_t i = 0; i < nFormats && !in.failed; ++i) {
        ParagraphFormat f{};
        const std::uint64_t at = in.pos;
        f.flags = in.U16();
        if ((f.flags & ~0xC100u) != 0) in.Fail(at, "paragraph flags outside alignment and direction");
        f.indent = in.U16();
        in.Zeros(8, "paragraph format");
        in.Expect16(100, "paragraph format constant");
        in.Expect16(0x0200, "paragraph format constant");
        in.Zeros(4, "paragraph format");
        for (auto& tab : f.tabs) {
            in.Expect8(1, "tab kind");
            tab = in.U16();
        }
        block.paragraphFormats.push_back(f);
    }
    for (std::uint16_t i = 0; i < nCellFormats && !in.failed; ++i) {
        CellFormat c{};
        for (auto& b : c.borders) b = in.U16();
        in.Expect16(15, "cell spacing");
        in.Expect16(0, "cell spacing");
        in.Expect16(15, "cell spacing");
        in.Expect16(0, "cell spacing");
        c.background = in.U32();
        const std::uint64_t at = in.pos;
        c.verticalAlign = in.U8();
        if (!in.failed && c.verticalAlign > 2) in.Fail(at, "vertical alignment above 2");
        in.Expect8(1, "cell format flags");
        c.rowHeight = in.U16();
        in.Zeros(4, "cell format part A");
        block.cellFormats.push_back(c);
    }
    for (std::uint16_t i = 0; i < nFields && !in.failed; ++i) {
        Field f{};
        const std::uint64_t at = in.pos;
        f.id = in.U16();
        if (!in.failed && f.id != i + 1) in.Fail(at, "field ids not 1, 2, ... in order");
        f.type = in.U8();
        in.Zeros(3, "field header");
        in.Zeros(4, "field reserved value");
        const std::uint64_t lengthAt = in.pos;
        const std::uint32_t length = in.U32();
        if (in.failed) break;
        if (f.type == 1) {
            if (length < 2 || length % 2 != 0) {
                in.Fail(lengthAt, "text field length not 2n + 2");
                break;
            }
            f.text = in.Units(length / 2 - 1);
            in.Expect16(0, "field text terminator");
        } else if (in.Has(length)) {
            in.pos += length;
        }
        block.fields.push_back(f);
    }
    for (std::uint16_t i = 0; i < nFonts && !in.failed; ++i) {
        in.Zeros(16, "font record part B");
        std::u16string face = in.Units(32);
        std::size_t n = face.find(u'\0');
        if (n == std::u16string::npos) {
            in.Fail(in.pos - 2, "face name without terminator");
            break;
        }
        for (std::size_t k = n; k < face.size(); ++k)
            if (face[k] != 0) {
                in.Fail(in.pos - 64 + 2 * k, "face name padding not zero");
                break;
            }
        block.fonts[i].face = face.substr(0, n);
    }
    for (std::uint16_t i = 0; i < nFormats && !in.failed; ++i)
        for (std::uint8_t expected : kParagraphTail) in.Expect8(expected, "paragraph format part B");
    for (std::uint16_t i = 0; i < nRuns && !in.failed; ++i) {
        in.Zeros(2, "run part B");
        in.Zeros(2, "run part B");
        in.Zeros(2, "run part B");
        in.Zeros(11, "run part B");
        const std::uint64_t at = in.pos;
        block.runs[i].position = in.U8();
        if (!in.failed && block.runs[i].position > 2) in.Fail(at, "run vertical position above 2");
    }
    for (std::uint16_t i = 0; i < nParagraphs && !in.failed; ++i) in.Zeros(18, "paragraph part B");
    in.Expect16(1, "text record");
    in.Expect16(1, "text record");
    in.Expect16(1, "text record");
    in.Expect16(std::uint16_t(L + 1), "text record end");
    in.Zeros(16, "text record");
    if (hasStrings && !in.failed) {
        const std::uint64_t at = in.pos;
        const std::uint16_t nStrings = in.U16();
        if (nStrings == 0) in.Fail(at, "string table flagged but empty");
        for (std::uint16_t i = 0; i < nStrings && !in.failed; ++i) block.strings.push_back(in.Terminated(blockEnd));
    }
    for (std::uint16_t i = 0; i < nCellFormats && !in.failed; ++i) {
        in.Zeros(4, "cell format part B");
        for (auto& c : block.cellFormats[i].borderColors) c = in.U32();
        in.Zeros(32, "cell format part B");
    }
    in.Expect16(1, "table header");
    block.rows = in.U16();
    block.columns = in.U16();
    in.Zeros(8, "table header");
    if (in.failed) return false;
    const std::uint64_t cellCount = std::uint64_t(block.rows) * block.columns;
    if (blockEnd < in.pos || blockEnd - in.pos != 38 * cellCount + 2)
        return in.Fail(in.pos, "cell records do not fill the block as rows x columns");
    const std::uint64_t cellsAt = in.pos;
    for (std::uint64_t i = 0; i < cellCount && !in.failed; ++i) {
        TableCell c{};
        c.first = in.U16();
        c.last = in.U16();
        c.x = in.U32();
        c.width = in.U32();
        c.format = in.U16();
        c.merge = in.U16();
        in.Zeros(2, "cell record A");
        block.cells.push_back(c);
    }
    in.Expect16(1, "cell record separator");
    for (std::uint64_t i = 0; i < cellCount && !in.failed; ++i) {
        block.cells[i].formula = in.U16();
        block.cells[i].numberFormat = in.U16();
        const std::uint64_t at = in.pos;
        block.cells[i].numeric = in.U8();
        if (!in.failed && block.cells[i].numeric > 1) in.Fail(at, "numeric flag above 1");
        in.Zeros(15, "cell record B");
    }
    if (in.failed) return false;
    if (in.pos != blockEnd) return in.Fail(in.pos, "block size field disagrees with the records");

    // Cross-record invariants.
    std::uint32_t expected = 1;
    for (std::size_t i = 0; i < block.runs.size(); ++i) {
        const Run& r = block.runs[i];
        if (r.font < 1 || r.font > block.fonts.size()) return in.Fail(runOffsets[i], "run font index out of range");
        if (r.first != expected) return in.Fail(runOffsets[i] + 2, "runs do not tile the text");
        if (r.length == 0) return in.Fail(runOffsets[i] + 4, "empty run");
        if (r.fieldId > block.fields.size()) return in.Fail(runOffsets[i] + 12, "run field id out of range");
        if ((r.fieldId != 0) != (r.inField == 1) || (r.fieldId != 0) != ((r.flags & 0x10) != 0) ||
            (r.flags & ~0x10u) != 0 || r.inField > 1)
            return in.Fail(runOffsets[i] + 12, "run field flags disagree with its field id");
        expected += r.length;
    }
    if (expected != L + 1) return in.Fail(start, "runs do not cover the whole text");
    if (block.paragraphs.empty()) return in.Fail(start, "block without a closing paragraph");
    std::uint32_t next = 1;
    for (std::size_t i = 0; i + 1 < block.paragraphs.size(); ++i) {
        const Paragraph& p = block.paragraphs[i];
        if (p.format < 1 || p.format > block.paragraphFormats.size())
            return in.Fail(paragraphOffsets[i], "paragraph format index out of range");
        if (p.first != next || p.last < p.first || p.last > L || block.text[p.last - 1] != u'\n')
            return in.Fail(paragraphOffsets[i] + 2, "paragraph range does not end at its line feed");
        for (std::uint32_t k = p.first; k < p.last; ++k)
            if (block.text[k - 1] == u'\n') return in.Fail(paragraphOffsets[i] + 2, "line feed inside a paragraph");
        next = p.last + 1u;
    }
    const Paragraph& closing = block.paragraphs.back();
    if (closing.first != L + 1 || closing.last != L + 1 || closing.format < 1 ||
        closing.format > block.paragraphFormats.size())
        return in.Fail(paragraphOffsets.back(), "closing paragraph not one past the text");
    if (next != L + 1) return in.Fail(start, "paragraphs do not cover the whole text");
    if (block.strings.empty()) return in.Fail(start, "block without the default face string");
    std::uint32_t position = 1;
    std::size_t uncovered = 0;
    for (std::size_t i = 0; i < block.cells.size(); ++i) {
        const TableCell& c = block.cells[i];
        const std::uint64_t at = cellsAt + 18 * i;
        if (c.format < 1 || c.format > block.cellFormats.size()) return in.Fail(at + 12, "cell format index out of range");
        if (c.merge > 7) return in.Fail(at + 14, "merge flags above 7");
        if (c.formula > block.strings.size() || c.numberFormat > block.strings.size())
            return in.Fail(cellsAt + 18 * cellCount + 2 + 20 * i, "cell string index out of range");
        if (c.merge & 3) {
            if (c.first != position || c.last + 1 != c.first)
                return in.Fail(at, "covered cell without an empty range at the current position");
            continue;
        }
        if (c.first != position || c.last < c.first || c.last > L || block.text[c.last - 1] != u'\n')
            return in.Fail(at, "cell range does not end at its line feed");
        if (uncovered + 1 >= block.paragraphs.size()) return in.Fail(at, "more visible cells than paragraphs");
        const Paragraph& p = block.paragraphs[uncovered++];
        if (p.first != c.first || p.last != c.last) return in.Fail(at, "cell range and its paragraph disagree");
        position = c.last + 1u;
    }
    if (uncovered + 1 != block.paragraphs.size()) return in.Fail(start, "paragraph count is not visible cells + 1");
    return true;
}

}  // namespace detail

inline Result Decode(const std::uint8_t* data, std::uint64_t size) {
    Result result;
    detail::Reader in(data, size);
    Document& doc = result.document;
    auto finish = [&]() -> Result& {
        result.ok = !in.failed;
        result.offset = in.failOffset;
        result.error = in.failMessage;
        return result;
    };
    if (size < 194) {
        in.Fail(0, "shorter than header and trailer");
        return finish();
    }
    const std::uint64_t trailerAt = size - 180;
    in.Expect16(1800, "header magic");
    const std::uint16_t nBlocks = in.U16();
    in.Expect32(14, "header size");
    in.Zeros(6, "header");
    for (std::uint16_t i = 0; i < nBlocks && !in.failed; ++i) {
        Block block;
        if (!detail::DecodeBlock(in, trailerAt, block)) break;
        doc.blocks.push_back(std::move(block));
    }
    if (!in.failed && in.pos != trailerAt) in.Fail(in.pos, "bytes between the last block and the trailer");
    if (in.failed) return finish();
    in.Zeros(4, "trailer");
    in.Expect32(48, "trailer");
    in.Expect32(48, "trailer");
    doc.width = in.U32();
    doc.height = in.U32();
    for (int i = 0; i < 4; ++i) in.Expect16(1134, "trailer margins constant");
    in.Expect32(0x40000000, "trailer");
    in.Zeros(24, "trailer");
    in.Expect16(1, "trailer");
    in.Expect32(122, "trailer");
    in.Expect32(50, "trailer");
    in.Expect16(0x4000, "trailer");
    in.Zeros(4, "trailer");
    for (int i = 0; i < 4; ++i) in.Expect16(567, "trailer");
    in.Expect32(doc.width, "trailer second page width");
    in.Expect32(doc.height, "trailer second page height");
    for (auto& m : doc.margins) m = in.U16();
    const std::uint64_t orientationAt = in.pos;
    const std::uint32_t orientation = in.U32();
    if (!in.failed && orientation != 0x803F0A20u && orientation != 0x403F0A20u)
        in.Fail(orientationAt, "trailer orientation word");
    doc.landscape = orientation == 0x403F0A20u;
    in.Zeros(8, "trailer");
    in.Expect16(1, "trailer");
    in.Zeros(6, "trailer");
    in.Expect32(283, "trailer");
    in.Zeros(16, "trailer");
    in.Expect16(44, "trailer");
    in.Zeros(32, "trailer");
    in.Expect32(7, "trailer");
    in.Zeros(6, "trailer");
    return finish();
}

inline std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = Vexlor::Platform::CodePointAt(text, i, Vexlor::Platform::LoneSurrogate::Encode);
        if (c == '\n') { out += "\\n"; continue; }
        if (c == 0x0B) { out += "\\v"; continue; }
        if (c == '"') { out += "\\\""; continue; }
        if (c == '\\') { out += "\\\\"; continue; }
        if (c < 0x20) { char b[8]; std::snprintf(b, sizeof b, "\\x%02X", unsigned(c)); out += b; continue; }
        Vexlor::Platform::AppendUtf8(out, c);
    }
    return out;
}

inline std::string Hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", unsigned(v));
    if (v == 0x40000000u) return "auto";
    if (v == 0x50000000u) return "auto";
    return b;
}

inline std::string ColumnName(std::uint32_t column) {
    std::string s;
    for (std::int64_t n = column; n >= 0; n = n / 26 - 1) s.insert(s.begin(), char('A' + n % 26));
    return s;
}

inline std::string Render(const Document& doc) {
    std::string out;
    auto line = [&](const std::string& s) { out += s; out += '\n'; };
    line("page " + std::to_string(doc.width) + " x " + std::to_string(doc.height) +
         (doc.landscape ? " landscape" : " portrait") + ", margins " + std::to_string(doc.margins[0]) + " " +
         std::to_string(doc.margins[1]) + " " + std::to_string(doc.margins[2]) + " " + std::to_string(doc.margins[3]));
    std::size_t firstRow = 0;
    for (std::size_t b = 0; b < doc.blocks.size(); ++b) {
        const Block& block = doc.blocks[b];
        line("block " + std::to_string(b + 1) + ": " + std::to_string(block.rows) + " rows x " +
             std::to_string(block.columns) + " columns, text " + std::to_string(block.text.size()) + " units");
        for (std::size_t i = 0; i < block.fonts.size(); ++i) {
            const Font& f = block.fonts[i];
            line("  font " + std::to_string(i + 1) + ": \"" + Utf8(f.face) + "\" " + std::to_string(-f.height / 20.0).substr(0, std::to_string(-f.height / 20.0).find('.') + 2) +
                 "pt weight " + std::to_string(f.weight) + (f.italic ? " italic" : "") +
                 (f.underline == 1 ? " underline" : f.underline == 2 ? " double-underline" : "") +
                 (f.strikeOut ? " strike" : "") + " charset " + std::to_string(f.charSet));
        }
        for (std::size_t i = 0; i < block.paragraphFormats.size(); ++i) {
            const ParagraphFormat& p = block.paragraphFormats[i];
            const char* align[] = {"left", "right", "centre", "justified"};
            line("  paragraph format " + std::to_string(i + 1) + ": " + align[p.flags >> 14] +
                 ((p.flags & 0x100) ? " rtl" : "") + " indent " + std::to_string(p.indent) + " tab " +
                 std::to_string(p.tabs[0]));
        }
        for (std::size_t i = 0; i < block.cellFormats.size(); ++i) {
            const CellFormat& c = block.cellFormats[i];
            std::string s = "  cell format " + std::to_string(i + 1) + ": borders";
            for (int k = 0; k < 4; ++k) {
                s += ' ';
                s += std::to_string(c.borders[k]);
                s += '/';
                s += Hex(c.borderColors[k]);
            }
            const char* valign[] = {"top", "centre", "bottom"};
            s += " fill " + Hex(c.background) + " " + valign[c.verticalAlign] + " height " +
                 (c.rowHeight == 0xFFFF ? std::string("unset") : std::to_string(c.rowHeight));
            line(s);
        }
        for (const Field& f : block.fields)
            line("  field " + std::to_string(f.id) + ": type " + std::to_string(f.type) + " \"" + Utf8(f.text) + "\"");
        for (std::size_t i = 0; i < block.strings.size(); ++i)
            line("  string " + std::to_string(i + 1) + ": \"" + Utf8(block.strings[i]) + "\"");
        for (std::size_t r = 0; r < block.rows; ++r) {
            line("  row " + std::to_string(firstRow + r + 1) + ":");
            for (std::size_t c = 0; c < block.columns; ++c) {
                const TableCell& cell = block.cells[r * block.columns + c];
                std::string s = "    " + ColumnName(std::uint32_t(c)) + std::to_string(firstRow + r + 1);
                if (cell.merge & 3) {
                    s += " covered";
                } else {
                    s += " \"" + Utf8(std::u16string_view(block.text).substr(cell.first - 1, cell.last - cell.first)) + "\"";
                }
                s += " format " + std::to_string(cell.format) + " x " + std::to_string(cell.x) + " width " +
                     std::to_string(cell.width);
                if (cell.merge) s += " merge " + std::to_string(cell.merge);
                if (cell.numeric) s += " numeric";
                if (cell.formula) s += " formula \"" + Utf8(block.strings[cell.formula - 1]) + "\"";
                if (cell.numberFormat) s += " number-format \"" + Utf8(block.strings[cell.numberFormat - 1]) + "\"";
                if (!(cell.merge & 3)) {
                    for (std::size_t p = 0; p + 1 < block.paragraphs.size(); ++p)
                        if (block.paragraphs[p].first == cell.first) {
                            s += " paragraph " + std::to_string(block.paragraphs[p].format);
                            break;
                        }
                    for (const Run& run : block.runs) {
                        if (run.first < cell.first || run.first > cell.last) continue;
                        s += " [run font " + std::to_string(run.font) + " " + std::to_string(run.length);
                        if (run.color != 0x40000000u) s += " colour " + Hex(run.color);
                        if (run.background != 0x50000000u) s += " background " + Hex(run.background);
                        if (run.fieldId) s += " field " + std::to_string(run.fieldId);
                        if (run.position == 1) s += " superscript";
                        if (run.position == 2) s += " subscript";
                        s += "]";
                    }
                }
                line(s);
            }
        }
        firstRow += block.rows;
    }
    return out;
}

}  // namespace xfdecode
