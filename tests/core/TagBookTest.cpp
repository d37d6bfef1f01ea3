/*
 * Checks which texts can be tags, how the book keeps sets of them, and how the document changes
 * the tags of records and tells its subscribers. A set is known by its id, and equal sets have the
 * same id, so the tests can compare ids instead of names. A record carries such an id in TagSet,
 * and the book turns it back into names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TagBook.h"
#include "core/WavoriaDoc.h"

namespace wavoria {
namespace {

std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(TagBook, WhatCanBeATag)
{
    const struct {
        std::string Text;
        bool Taken;
    } cases[] = {
        {"drums", true},
        {"dark & moody", true},
        {"\xC3\xA9t\xC3\xA9", true},           // été
        {"#COLLECTION", true},                  // collection files never see tags
        {std::string(100, 'x'), true},
        {std::string(101, 'x'), false},
        {Repeated("\xE9\x9F\xB3", 100), true},  // 音: 100 characters in 300 bytes
        {Repeated("\xE9\x9F\xB3", 101), false},
        {"", false},
        {"two\nlines", false},
        {"tab\there", false},
        {"\xC2\x85next line", false},          // a C1 control character
        {"\xFF\xFE", false},                   // not UTF-8
        {"\xC0\xAF", false},                   // an overlong form
    };
    // Refusal gives a text when it refuses and an empty one when the tag is taken.
    for (const auto& c : cases) EXPECT_EQ(TagBook::Refusal(c.Text).empty(), c.Taken) << c.Text;
}

TEST(TagBook, EachSetIsKeptOnceWhateverTheOrderAndRepeats)
{
    TagBook book;
    EXPECT_EQ(book.Tags(TagBook::NoTags), std::vector<TagBook::TagId>{});
    const TagBook::SetId kickDark = book.SetOfNames({"kick", "dark"});
    EXPECT_NE(kickDark, TagBook::NoTags);
    EXPECT_EQ(book.SetOfNames({"dark", "kick", "dark"}), kickDark);
    // Names come back sorted, not in the order given: "kick" was named first.
    EXPECT_EQ(book.Names(kickDark), (std::vector<std::string>{"dark", "kick"}));
    EXPECT_EQ(book.Text(kickDark), "dark, kick");
    EXPECT_EQ(book.Text(TagBook::NoTags), "");
    EXPECT_EQ(book.SetOfNames({}), TagBook::NoTags);
    // The second argument is what to add, the third what to remove. The result is the id of
    // another set, and kickDark still stands for both tags.
    const TagBook::SetId kick = book.Changed(kickDark, {}, {book.Tag("dark")});
    EXPECT_EQ(book.Names(kick), std::vector<std::string>{"kick"});
    EXPECT_EQ(book.Changed(kick, {book.Tag("dark")}, {}), kickDark);
    // The three are the empty set, dark with kick, and kick alone; asking again for a known set
    // adds none.
    EXPECT_EQ(book.SetCount(), 3u);
}

// Two files of the same name in different folders never share tags: a
// record's tags are its own.
TEST(TagBook, TheDocumentTagsEachRecordOnItsOwnAndTellsTheViewsOnce)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    tag_Folder packA("a", "/packs/a"), packB("b", "/packs/b");
    CAudioDataRecord* kickA = CreateRecord("/packs/a/kick.wav", "kick.wav", packA);
    CAudioDataRecord* kickB = CreateRecord("/packs/b/kick.wav", "kick.wav", packB);
    int told = 0;
    std::size_t changed = 0;
    auto subscription = doc.Changes().Subscribe([&](const DocumentChange& c) {
        if (c.What != DocumentChange::Kind::Tags) return;
        ++told;
        changed = c.Records->size();
    });
    doc.ChangeTags({kickA}, {"acoustic", "dry"}, {});
    EXPECT_EQ(doc.Tags().Names(kickA->TagSet), (std::vector<std::string>{"acoustic", "dry"}));
    EXPECT_EQ(kickB->TagSet, TagBook::NoTags);
    // kickA loses "dry" and keeps "acoustic", while kickB never had "dry" and just gains "kick".
    // Both records go out in one notice, so told rises by one and changed is 2.
    doc.ChangeTags({kickA, kickB}, {"kick"}, {"dry"});
    EXPECT_EQ(doc.Tags().Names(kickA->TagSet), (std::vector<std::string>{"acoustic", "kick"}));
    EXPECT_EQ(doc.Tags().Names(kickB->TagSet), std::vector<std::string>{"kick"});
    EXPECT_EQ(told, 2);
    EXPECT_EQ(changed, 2u);
    doc.ChangeTags({kickB}, {}, {"absent"});
    EXPECT_EQ(told, 2) << "nothing changed, nothing told";
    EXPECT_FALSE(doc.IsModified()) << "collection files hold no tags";
}

}  // namespace
}  // namespace wavoria
