/*
 * Measures text for callers that hold GDI-style handles, using fontconfig to find a font file and
 * FreeType for its glyph widths. A font is resolved to a file when it is created, but its face is
 * opened only when a context that has it selected first measures text. One registry, guarded by
 * its mutex, holds the live handles and the caches of matches, faces and advances; the internal
 * helpers that take the registry expect the caller to hold that mutex. A caller creates a context
 * and a font, selects the font, measures, selects another font back and only then deletes the
 * first.
 */
#include "platform/MeasuringContext.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/SortedTable.h"
#include "base/Utf.h"

namespace {

constexpr int kTwipsPerPixel = 15;          // 1440 twips per inch over 96 pixels
constexpr int kDefaultPixels = 16;          // a font created with height 0
constexpr std::size_t kFaceNameLimit = 31;  // as the platform's face-name field

// Faces of the Office documents and their metric-compatible substitutes,
// sorted by face name (compared without case).
struct Substitute {
    // Keys are lower case, because ResolveFace looks them up with a name already passed through
    // LowerAscii.
    std::string_view face;
    std::string_view family;
};
inline constexpr std::array<Substitute, 5> kSubstitutes = {{
    {"arial", "Liberation Sans"},
    {"calibri", "Carlito"},
    {"cambria", "Caladea"},
    {"courier new", "Liberation Mono"},
    {"times new roman", "Liberation Serif"},
}};
static_assert(Vexlor::KeysRise(kSubstitutes, &Substitute::face));

struct FontFile {
    std::string path;
    int index = 0;
};

struct FontObject {
    int height = 0;  // logical units (twips); < 0 em height, > 0 cell height
    FontFile file;
    // Counts the contexts that have this font selected. DeleteObject refuses while it is above
    // zero, so a context is not left pointing at a freed font.
    unsigned selections = 0;
    bool stock = false;  // the context's initial font: selectable, never measures
};

struct DeviceContext {
    // Not null once the handle is handed out: CreateMeasuringDC starts it at the stock font, and
    // SelectObject replaces it only with a registered font.
    FontObject* selected = nullptr;
};

struct Registry {
    std::mutex mutex;
    std::unordered_set<DeviceContext*> contexts;
    std::unordered_set<FontObject*> fonts;
    FontObject stockFont;
    FcConfig* config = nullptr;
    bool fontconfigTried = false;
    FT_Library library = nullptr;
    bool freetypeTried = false;
    std::map<std::string, std::optional<FontFile>> matches;  // by family, bold, italic
    // Fonts with the same file and index share one face whatever their height, so the pixel size
    // must be set again before each measurement. A null entry records a file that gave no usable
    // face.
    std::map<std::pair<std::string, int>, FT_Face> faces;
    std::unordered_map<std::uint64_t, int> advances;  // by face number, ppem and glyph
    std::map<FT_Face, std::uint32_t> faceNumbers;
};

bool lastCallOutOfMemory = false;

// Runs one exported call: its failure value when memory runs out (noted
// for LastMeasuringCallRanOutOfMemory) or anything else is thrown.
template <typename Result, typename Body>
Result Guarded(Result failure, Body body) noexcept {
    // Cleared first, so a call that fails for another reason does not report the memory failure of
    // an earlier one.
    lastCallOutOfMemory = false;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        lastCallOutOfMemory = true;
    } catch (...) {}
    return failure;
}

// Owns a fontconfig pattern.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

Registry& TheRegistry() {
    // Allocated and never destroyed, so the registry stays usable while static objects are torn
    // down at exit. The stock font is a member of it, registered like a created font so that
    // SelectObject accepts it when a caller puts it back.
    static Registry* registry = [] {
        auto* r = new Registry;
        r->stockFont.stock = true;
        r->fonts.insert(&r->stockFont);
        return r;
    }();
    return *registry;
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

FcConfig* Config(Registry& r) {
    if (!r.fontconfigTried) {
        // Set before the load, so a failed load is not repeated; families looked up after that are
        // simply not found.
        r.fontconfigTried = true;
        r.config = FcInitLoadConfigAndFonts();
    }
    return r.config;
}

// The installed font of exactly this family (any of its names, without
// case) that fontconfig picks for the style; none when the best match is
// another family.
std::optional<FontFile> MatchFamily(Registry& r, const std::string& family, bool bold, bool italic) {
    // Arial in bold italic gives "arial|bi", in regular "arial|", so spellings that differ only in
    // ASCII case share an entry.
    std::string key = LowerAscii(family) + (bold ? "|b" : "|") + (italic ? "i" : "");
    if (auto it = r.matches.find(key); it != r.matches.end()) return it->second;
    std::optional<FontFile> found;
    if (FcConfig* config = Config(r)) {
        const PatternPtr owned(FcPatternCreate());
        FcPattern* pattern = owned.get();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        const PatternPtr matched(FcFontMatch(config, pattern, &result));
        if (FcPattern* match = matched.get()) {
            // Fontconfig offers its nearest font even when the family is missing, so the match
            // counts only if one of its family names equals the one asked for.
            bool same = false;
            FcChar8* name = nullptr;
            for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
                same = FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
            FcChar8* file = nullptr;
            int index = 0;
            if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                // The path belongs to the matched pattern and is copied here, before that pattern
                // is destroyed.
                found = FontFile{reinterpret_cast<const char*>(file), index};
            }
        }
    }
    // Misses are stored too, so a family that is not installed costs one search per style. A font
    // installed later is not noticed for a key already stored.
    r.matches.emplace(key, found);
    return found;
}

std::optional<FontFile> ResolveFace(Registry& r, const std::u16string& face, bool bold, bool italic,
                                    std::string* familyOut) {
    std::u16string_view name(face);
    // The cut is made before the conversion, so the limit counts UTF-16 units and not UTF-8 bytes.
    if (name.size() > kFaceNameLimit) name = name.substr(0, kFaceNameLimit);
    std::string family = Vexlor::Platform::ToUtf8(name);
    if (family.empty()) return std::nullopt;
    // The requested family wins over the table: with Calibri installed its own file is used, and
    // only without it does the row lead to Carlito. The output name is written only on success.
    if (auto file = MatchFamily(r, family, bold, italic)) {
        if (familyOut) *familyOut = family;
        return file;
    }
    std::string lower = LowerAscii(family);
    const Substitute* row = Vexlor::FindRow(kSubstitutes, std::string_view(lower), &Substitute::face);
    if (row == nullptr) return std::nullopt;
    std::string substitute(row->family);
    auto file = MatchFamily(r, substitute, bold, italic);
    if (file && familyOut) *familyOut = substitute;
    return file;
}

FT_Face OpenFace(Registry& r, const FontFile& file) {
    if (!r.freetypeTried) {
        r.freetypeTried = true;
        if (FT_Init_FreeType(&r.library) != 0) r.library = nullptr;
    }
    if (!r.library) return nullptr;
    auto key = std::make_pair(file.path, file.index);
    if (auto it = r.faces.find(key); it != r.faces.end()) return it->second;
    FT_Face face = nullptr;
    // A file that fails to open, or holds only bitmap sizes, ends as a null face and is stored as
    // such below, so it is not opened again.
    if (FT_New_Face(r.library, file.path.c_str(), file.index, &face) != 0) face = nullptr;
    if (face && !FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        face = nullptr;
    }
    // Both tables take the face, or neither does.
    try {
        // The number is the table's size before insertion: 0 for the first face, 1 for the next.
        // Entries leave only through the rollback below, which removes the newest, so stored faces
        // never share a number.
        if (face) r.faceNumbers.emplace(face, static_cast<std::uint32_t>(r.faceNumbers.size()));
        try {
            r.faces.emplace(key, face);
        } catch (...) {
            if (face) r.faceNumbers.erase(face);
            throw;
        }
    } catch (...) {
        if (face) FT_Done_Face(face);
        throw;
    }
    return face;
}

// Pixels per em for a font height in twips, rounded as the screen does.
int PixelsPerEm(FT_Face face, int height) {
    if (height == 0) return kDefaultPixels;
    // Widened before the sign is changed, since the lowest int has no positive counterpart in int.
    long long twips = height < 0 ? -static_cast<long long>(height) : height;
    if (height > 0) {
        // A cell height: ascent plus descent of the face's Windows metrics.
        long long cell = face->ascender - face->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
            if (os2->usWinAscent + os2->usWinDescent > 0) cell = os2->usWinAscent + os2->usWinDescent;
        if (cell <= 0) cell = face->units_per_EM;
        // Scales the cell height down to its em part. With 2048 units per em and a cell of 2560, a
        // height of 300 twips becomes 300 * 2048 / 2560 = 240, which is 16 pixels.
        twips = twips * face->units_per_EM / cell;
    }
    // Rounds to the nearest pixel: 220 twips give (220 + 7) / 15 = 15, and 217 give 14.
    long long pixels = (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
    if (pixels < 1) pixels = 1;
    // The upper bound also keeps the size within the bits that the advance key reserves for it.
    if (pixels > 4096) pixels = 4096;
    return static_cast<int>(pixels);
}

}  // namespace

namespace Vexlor::Platform {

bool LastMeasuringCallRanOutOfMemory() { return lastCallOutOfMemory; }

// Resolves the regular style only, and leaves the out-of-memory flag as it was.
std::optional<std::string> ResolveFontFamily(const std::u16string& face) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::string family;
    if (!ResolveFace(r, face, false, false, &family)) return std::nullopt;
    return family;
}

}  // namespace Vexlor::Platform

XF_API HFONT CreateFontW(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD,
                         DWORD, DWORD, DWORD, const WCHAR* face) {
    return Guarded<HFONT>(nullptr, [&]() -> HFONT {
        if (!face || !*face) return nullptr;
        std::u16string name;
        for (std::size_t i = 0; face[i] != 0 && i < kFaceNameLimit; ++i) name.push_back(face[i]);
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        // Weights from 600 up ask for the bold file and lower ones for the regular file; no other
        // weight is told apart.
        auto file = ResolveFace(r, name, weight >= 600, italic != 0, nullptr);
        if (!file) return nullptr;
        auto font = std::make_unique<FontObject>();
        font->height = height;
        font->file = std::move(*file);
        // Registered while the smart pointer still owns the font, so a failed insertion frees it.
        // After the release, DeleteObject is what frees it.
        r.fonts.insert(font.get());
        return font.release();
    });
}

XF_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    return Guarded<HGDIOBJ>(nullptr, [&]() -> HGDIOBJ {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto* context = static_cast<DeviceContext*>(dc);
        auto* font = static_cast<FontObject*>(object);
        // Both handles are looked up by address before either is dereferenced, so an unknown or
        // deleted one is refused without reading its memory.
        if (!r.contexts.count(context) || !r.fonts.count(font)) return nullptr;
        FontObject* previous = context->selected;
        // Selecting the font that is already selected lowers and raises the same count, which
        // leaves it unchanged.
        --previous->selections;
        ++font->selections;
        context->selected = font;
        return previous;
    });
}

XF_API BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int length, SIZE* size) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto* context = static_cast<DeviceContext*>(dc);
        if (!size || length < 0 || (!text && length > 0) || !r.contexts.count(context)) return FALSE;
        const FontObject* font = context->selected;
        if (font->stock) return FALSE;
        FT_Face face = OpenFace(r, font->file);
        if (!face) return FALSE;
        int ppem = PixelsPerEm(face, font->height);
        // Needed even if the advances are all cached, because the line height below is read from
        // the face at its current size.
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) return FALSE;
        const auto number = r.faceNumbers.find(face);
        if (number == r.faceNumbers.end()) return FALSE;
        const std::uint64_t faceNumber = number->second;
        long long pixels = 0;
        for (int i = 0; i < length; ++i) {
            char32_t cp = text[i];
            // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600. An unpaired surrogate is looked up by its own value.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
            FT_UInt glyph = FT_Get_Char_Index(face, cp);  // 0: the missing-glyph box
            // Packs the face number from bit 44, the size in bits 30 to 43 and the glyph below.
            // The size is at most 4096, which needs 13 bits, so it cannot run into the face
            // number.
            std::uint64_t key = (faceNumber << 44) | (std::uint64_t(ppem) << 30) | glyph;
            auto it = r.advances.find(key);
            if (it == r.advances.end()) {
                if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) return FALSE;
                // FreeType gives the advance in 64ths of a pixel; adding 32 rounds it, so 467
                // becomes 499 >> 6 = 7.
                int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
                it = r.advances.emplace(key, advance).first;
            }
            pixels += it->second;
        }
        // The descender is normally negative, so subtracting it adds the depth below the baseline.
        // Empty text still gets this height, with a width of 0.
        long long lineHeight = (face->size->metrics.ascender - face->size->metrics.descender + 32) >> 6;
        long long cx = pixels * kTwipsPerPixel;
        // The sum is kept in 64 bits and capped here, so a very long text reports the largest
        // width instead of wrapping to a negative one.
        if (cx > 0x7FFFFFFF) cx = 0x7FFFFFFF;
        size->cx = static_cast<LONG>(cx);
        size->cy = static_cast<LONG>(lineHeight * kTwipsPerPixel);
        return TRUE;
    });
}

XF_API BOOL DeleteObject(HGDIOBJ object) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto* font = static_cast<FontObject*>(object);
        if (!r.fonts.count(font)) return FALSE;
        // The stock font lives inside the registry and was not allocated by itself, so it must not
        // reach the delete below.
        if (font->stock) return TRUE;  // stock objects are never deleted
        if (font->selections > 0) return FALSE;
        r.fonts.erase(font);
        delete font;
        return TRUE;
    });
}

XF_API HDC CreateMeasuringDC(void) {
    return Guarded<HDC>(nullptr, [&]() -> HDC {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto context = std::make_unique<DeviceContext>();
        // The insertion may throw, so it comes before the stock font's count is raised; a failure
        // then leaves the count as it was.
        r.contexts.insert(context.get());
        context->selected = &r.stockFont;
        ++r.stockFont.selections;
        return context.release();
    });
}

XF_API BOOL DeleteDC(HDC dc) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto* context = static_cast<DeviceContext*>(dc);
        if (!r.contexts.count(context)) return FALSE;
        // Gives up the context's hold on its font, which can then be deleted if no other context
        // has it selected.
        --context->selected->selections;
        r.contexts.erase(context);
        delete context;
        return TRUE;
    });
}

#if defined(XF_SANITIZE)
// fontconfig keeps memory it allocates while loading its configuration;
// the leak checker of the sanitizer builds must not report it. The same
// list is in cmake/lsan.supp for processes that do not link this unit.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
