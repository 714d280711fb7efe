// The two part readers every import needs first: ContentTypeParser reads the
// package's content-types part into (extension or part name, content-type
// id) rows, RelationParser reads one relationships part into relationships
// with resolved targets. Rows that do not qualify are skipped silently;
// misplaced or badly nested elements are ignored, never dereferenced. Each
// row is read as it ends and then dropped.
// Tested by tests/package/ContentTypesTest.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FilterResult.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::Packaging {

struct ContentTypeEntry {
    std::u16string name;       // a Default row's extension ("rels"), an Override row's part name
    std::int32_t contentType;  // ContentTypeTable id, images normalised
};

struct Relationship {
    std::u16string id;
    std::int32_t type = -1;       // RelationshipTypeTable id
    std::u16string target;        // internal: the resolved part name; external: as written
    std::int32_t targetMode = 1;  // TargetModeTable: 0 External, 1 Internal
};

// The relationships and content types one import keeps, all its parts
// together: far above real packages (a sheet's hyperlinks stop near 65,530,
// a package holds at most 65,535 parts), and low enough that a hostile
// package is refused before its records cost some 100 MB. One more
// answers 3. Their texts count too: an internal target is kept resolved
// against its part's folder, which a long part name makes long, so that a
// few bytes of XML can keep a long text.
inline constexpr std::size_t kMaxPackageRecords = std::size_t(1) << 19;
inline constexpr std::size_t kMaxPackageRecordUnits = std::size_t(1) << 25;  // UTF-16 units, 64 MB

// What is left of such a budget, counted down as each record is kept.
class RecordBudget {
public:
    explicit RecordBudget(std::size_t records = kMaxPackageRecords,
                          std::size_t units = kMaxPackageRecordUnits)
        : left_(records), unitsLeft_(units) {}
    // A record kept with texts of units UTF-16 units in all.
    void Count(std::size_t units = 0) {
        if (left_ == 0 || units > unitsLeft_) ThrowResult(ResultOutOfMemory);
        --left_;
        unitsLeft_ -= units;
    }

private:
    std::size_t left_;
    std::size_t unitsLeft_;
};

// The relationships of one part by id: the first with each id, found in
// logarithmic time, so that a sheet's hyperlinks or a workbook's sheets
// cost time in proportion to their number (and its logarithm). Refers to the list (and its ids),
// which must outlive it and stay unchanged.
class RelationshipIndex {
public:
    explicit RelationshipIndex(const std::vector<Relationship>& relationships);
    // The first relationship with exactly this id, or none.
    [[nodiscard]] const Relationship* Find(std::u16string_view id) const;
    [[nodiscard]] bool empty() const { return relationships_->empty(); }

private:
    const std::vector<Relationship>* relationships_;
    // Positions ordered by id, the first of equal ids first: a lookup costs
    // a binary search, whatever ids a hostile part chooses.
    std::vector<std::size_t> byId_;
};

// Folds the image content types that name the same format: "image/.png" to
// "image/png", "image/bmp" and "image/x-ms-bmp" to "image/x-bmp", "image/pct"
// to "image/pict", "image/tif" to "image/tiff", "image/wmf" to "image/x-wmf".
// Any other id is returned unchanged.
[[nodiscard]] std::int32_t NormalizeImageContentType(std::int32_t contentType);

}  // namespace Vexlor::Packaging

namespace Vexlor::Import::Parsers {

// Where a reader of a part's rows stands: the rows are the root's children,
// each read from its start tag; nothing below a row is kept, only counted,
// so no part costs more than its rows.
struct RowPosition {
    bool inRoot = false;
    std::size_t depth = 0;  // of the open elements below the root
};

// Reads the content-types part into entries (appended in document order).
class ContentTypeParser : public XmlNodeReceiver {
public:
    ContentTypeParser(std::vector<Packaging::ContentTypeEntry>& entries, Packaging::RecordBudget& budget)
        : entries_(entries), budget_(budget) {}
    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override;
    [[nodiscard]] bool KeepsText() const override { return false; }  // reads attributes only

private:
    void ReadRow(const DOM::Element& row);

    std::vector<Packaging::ContentTypeEntry>& entries_;
    Packaging::RecordBudget& budget_;
    RowPosition position_;
};

// Reads one relationships part; internal targets are resolved against the
// folder of the part that owns the relationships (ending with "/").
class RelationParser : public XmlNodeReceiver {
public:
    RelationParser(std::vector<Packaging::Relationship>& relationships, std::u16string baseFolder,
                   Packaging::RecordBudget& budget)
        : relationships_(relationships), baseFolder_(std::move(baseFolder)), budget_(budget) {}
    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override;
    [[nodiscard]] bool KeepsText() const override { return false; }  // reads attributes only

private:
    void ReadRow(const DOM::Element& row);

    std::vector<Packaging::Relationship>& relationships_;
    RowPosition position_;
    std::u16string baseFolder_;
    Packaging::RecordBudget& budget_;
};

}  // namespace Vexlor::Import::Parsers
