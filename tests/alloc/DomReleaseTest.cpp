// Releasing a DOM tree allocates nothing, whatever its shape: a failing
// allocation inside a destructor would end the process.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FailingAllocator.h"
#include "package/DomNode.h"

namespace {

using namespace Vexlor::Import::DOM;

std::shared_ptr<TextNode> Text(std::u16string s) { return std::make_shared<TextNode>(std::move(s)); }

// Every allocation fails while the trees go: a deep chain with siblings
// and text at each level, a wide flat list of small subtrees, and a
// subtree still held elsewhere, which stays whole and loses its parent.
TEST(DomRelease, TreesGoWithoutAllocating) {
    std::vector<std::shared_ptr<Element>> trees;
    auto deep = std::make_shared<Element>();
    Element* tip = deep.get();
    for (int i = 0; i < 100000; ++i) {
        auto next = std::make_shared<Element>();
        AppendChild(std::make_shared<Element>(), tip);
        AppendChild(next, tip);
        AppendChild(Text(u"x"), tip);
        tip = next.get();
    }
    trees.push_back(std::move(deep));
    auto flat = std::make_shared<Element>();
    for (int i = 0; i < 100000; ++i) {
        auto group = std::make_shared<Element>();
        AppendChild(Text(u"y"), group);
        AppendChild(group, flat);
    }
    const std::shared_ptr<Node> kept = flat->children[50000];
    trees.push_back(std::move(flat));

    xftest::alloc::Arm(0);
    trees.clear();
    const long attempted = xftest::alloc::Disarm();
    EXPECT_EQ(attempted, 0);
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(kept->previous, nullptr);
    EXPECT_EQ(kept->next, nullptr);
    ASSERT_EQ(kept->children.size(), 1u);
    EXPECT_EQ(static_cast<const TextNode&>(*kept->children.front()).text, u"y");
}

}  // namespace
