#include "package/PartName.h"

namespace Vexlor::Packaging {
namespace {

bool StartsWith(std::u16string_view text, std::size_t at, std::u16string_view what) {
    return at <= text.size() && text.substr(at, what.size()) == what;
}

// Every "/./" becomes "/", searching on from the same position.
void RemoveDotSegments(std::u16string& name) {
    if (name.find(u"/./") == std::u16string::npos) return;
    std::u16string out;
    out.reserve(name.size());
    const std::u16string_view in(name);
    for (std::size_t i = 0; i < in.size();) {
        if (StartsWith(in, i, u"/./")) {
            i += 2;  // the "/" that ends it is looked at again
            continue;
        }
        out.push_back(in[i++]);
    }
    name = std::move(out);
}

// Removes "segment/../" pairs, leftmost first. Text before the cursor is
// settled: earlier occurrences were kept (they follow a ".." segment), so
// after a removal the search goes on from the "/" that now follows the
// shortened text, which gives the same result as a search from the start.
void RemoveDotDotPairs(std::u16string& name) {
    if (name.find(u"/../", 1) == std::u16string::npos) return;
    std::u16string out;
    out.reserve(name.size());
    const std::u16string_view in(name);
    std::size_t i = 0;
    // The character at position k of out + in[i..].
    auto at = [&](std::size_t k) -> char16_t {
        if (k < out.size()) return out[k];
        k -= out.size();
        return i + k < in.size() ? in[i + k] : u'\0';
    };
    while (i < in.size()) {
        if (out.empty() || !StartsWith(in, i, u"/../")) {
            out.push_back(in[i++]);
            continue;
        }
        const std::size_t slash = out.rfind(u'/');
        if (slash == std::u16string::npos) {
            out.append(in.substr(i));  // no segment to remove: the pass ends
            i = in.size();
            break;
        }
        if (at(slash + 1) == u'.' && at(slash + 2) == u'.' && at(slash + 3) == u'/') {
            out.push_back(in[i++]);  // a ".." segment stays
            continue;
        }
        out.resize(slash);  // drop the segment; its "/" comes back as in[i + 3]
        i += 3;
    }
    name = std::move(out);
}

}  // namespace

void NormalizePartName(std::u16string& name) {
    RemoveDotSegments(name);
    if (name.size() >= 2 && name.ends_with(u"/.")) name.pop_back();
    RemoveDotDotPairs(name);
    if (name.size() > 3 && name.ends_with(u"/..")) {
        const std::size_t slash = name.rfind(u'/', name.size() - 4);
        if (slash == std::u16string::npos) return;
        if (StartsWith(name, slash + 1, u"../")) return;
        name.resize(slash + 1);
    }
}

void ResolveRelationshipTarget(std::u16string_view base, std::u16string& target) {
    if (target.empty() || target.front() == u'/') return;
    target.insert(0, base);
    NormalizePartName(target);
}

bool FindPartTolerant(const ZipPackage& package, std::u16string_view name, DocumentPart& out) {
    if (package.GetPart(name, out)) return true;

    if (name.find(u'/') != std::u16string_view::npos) {
        std::u16string backslashed(name.starts_with(u'/') ? name.substr(1) : name);
        for (char16_t& c : backslashed)
            if (c == u'/') c = u'\\';
        if (package.GetPart(std::u16string_view(backslashed), out)) return true;
    }

    const std::size_t slash = name.rfind(u'/');
    const std::size_t first = slash == std::u16string_view::npos ? 0 : slash + 1;
    if (first >= name.size()) return false;
    std::u16string toggled(name);
    char16_t& c = toggled[first];
    if (c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c - u'A' + u'a');
    else if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    else
        return false;  // unchanged: the first try already missed
    return package.GetPart(std::u16string_view(toggled), out);
}

}  // namespace Vexlor::Packaging
