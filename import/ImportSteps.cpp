#include "import/ImportSteps.h"

#include "filter/FilterResult.h"
#include "import/SharedStringParser.h"
#include "import/StyleParser.h"
#include "import/ThemeParser.h"
#include "package/PartName.h"
#include "package/XMLParser.h"
#include "package/XmlNames.h"

namespace Vexlor::Packaging {

using Import::Parsers::ParsePart;
namespace RelType = Import::RelationshipTypeID;

void ReadTheme(ExcelDocument& document) {
    const std::u16string main = GetMainPartPath(document);
    const std::vector<Relationship> relationships = LoadPartRelationships(document, main, false);
    for (const Relationship& relationship : relationships) {
        if (relationship.type != RelType::Theme && relationship.type != RelType::ThemeStrict) continue;
        std::u16string part = relationship.target;
        ResolveRelationshipTarget(u"/", part);
        Import::Parsers::ThemeParser parser(document.themeColors);
        (void)ParsePart(document, part, parser, true, false);
        return;
    }
}

void ReadSharedStrings(ExcelDocument& document) {
    const ContentTypeEntry* row = FindContentType(document, Import::ContentTypeID::SharedStrings);
    if (row == nullptr) return;
    const std::u16string part = row->name;
    const std::vector<Relationship> relationships = LoadPartRelationships(document, part, true);
    Import::Parsers::SharedStringParser parser(relationships, document.sharedStrings,
                                               document.themeColors);
    (void)ParsePart(document, part, parser, true, false);
}

void ReadStyles(ExcelDocument& document) {
    const ContentTypeEntry* row = FindContentType(document, Import::ContentTypeID::Styles);
    if (row == nullptr) return;
    const std::u16string part = row->name;
    const std::vector<Relationship> relationships = LoadPartRelationships(document, part, true);
    Import::Parsers::StyleParser parser(relationships, document.cellFormats, document.cellStyles,
                                        document.themeColors, document.customNumberFormats);
    (void)ParsePart(document, part, parser, true, false);
}


}  // namespace Vexlor::Packaging
