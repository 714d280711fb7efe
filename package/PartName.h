// Part names: cleaning "." and ".." segments out of a name, resolving a
// relationship target against the folder of its owner, and finding a part in
// the zip index even when its producer stored the name a little differently.
//
// Part names are UTF-16 paths that begin with "/"; the index holds them
// without it, as UTF-8. All three operations run in time linear in the name.
// Tested by tests/package/PartNameTest.cpp.
#pragma once

#include <string>
#include <string_view>

#include "package/ZipPackage.h"

namespace Vexlor::Packaging {

// Cleans the name in place: "/./" becomes "/", a trailing "/." loses its
// ".", "segment/../" pairs are removed (a "/../" at the very start, or one
// after a ".." segment, stays), and a trailing "/.." removes the segment
// before it. A name that cannot be improved is left as it is.
void NormalizePartName(std::u16string& name);

// A relative target (not empty, not beginning with "/") becomes base +
// target, normalised; an empty or absolute target is left unchanged. The
// base is a folder name ending with "/".
void ResolveRelationshipTarget(std::u16string_view base, std::u16string& target);

// Looks the part up by its name, then with backslashes for slashes and no
// leading "/", then with the case of the first letter of its last segment
// toggled. true: found, copied into out; false: every try missed.
[[nodiscard]] bool FindPartTolerant(const ZipPackage& package, std::u16string_view name, DocumentPart& out);

}  // namespace Vexlor::Packaging
