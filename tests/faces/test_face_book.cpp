// The face list's rules: the category view, deletes and moves of faces, and the category operations.

#include "app/chat/faces/FaceBook.h"

#include <gtest/gtest.h>

using namespace zam::app::faces;

namespace {

// The name also serves as the MD5 code and the file's base name, so face("a", "工作") gets
// "/f/a.JPG" and faces with different names never look like the same picture. No such file is
// written.
TFaceEntry face(const QString &name, const QString &category, const QString &shortCut = {})
{
    return TFaceEntry{name, shortCut, QStringLiteral("/f/") + name + QStringLiteral(".JPG"), name, category};
}

// Two default faces, then custom faces in the categories given.
TFaceBook book(const QList<TFaceEntry> &custom, const QStringList &categories)
{
    // The default faces take indexes 0 and 1, so the first custom face is index 2, which the index
    // arguments in the tests below count on. Categories are taken as given, even when a face names
    // one that is not listed.
    TFaceBook b;
    b.Faces = {TFaceEntry{QStringLiteral("微笑"), QStringLiteral("/:)"), QStringLiteral("/d/0.gif"), {}, {}},
               TFaceEntry{QStringLiteral("大笑"), QStringLiteral("/:D"), QStringLiteral("/d/1.gif"), {}, {}}};
    b.DefaultFaceCount = 2;
    b.Faces += custom;
    b.FaceCategories = categories;
    return b;
}

QStringList names(const TFaceBook &b)
{
    // Joins name and category, as in "a@工作", so one comparison checks both the order and the
    // filing. Default faces have no category and read "微笑@".
    QStringList n;
    for (const TFaceEntry &f : b.Faces)
        n << f.Name + u'@' + f.Category;
    return n;
}

} // namespace

TEST(FaceBook, CategoryViewPutsDefaultFirstThenTheUsersOrderThenStrays)
{
    // The custom faces a, b, c, d get indexes 2, 3, 4, 5. The list leaves out "旅行", which c uses,
    // and names "空组", which no face uses.
    const TFaceBook b = book({face("a", "工作"), face("b", "未分组表情"), face("c", "旅行"), face("d", "工作")},
                             {"未分组表情", "工作", "空组"});
    const QList<TFaceCategory> view = GetFaceCategories(b);
    ASSERT_EQ(view.size(), 5);
    EXPECT_EQ(view[0].Name, DefaultCategoryName);
    EXPECT_EQ(view[0].FaceIndexes, (QList<int>{0, 1}));
    EXPECT_EQ(view[1].FaceIndexes, (QList<int>{3}));
    EXPECT_EQ(view[2].FaceIndexes, (QList<int>{2, 5}));
    EXPECT_EQ(view[3].Name, QStringLiteral("空组"));
    EXPECT_TRUE(view[3].FaceIndexes.isEmpty());
    // A face whose category the list does not name adds one at the end.
    EXPECT_EQ(view[4].Name, QStringLiteral("旅行"));
    EXPECT_EQ(view[4].FaceIndexes, (QList<int>{4}));
}

TEST(FaceBook, ShortCutsConflictIgnoringCaseAndBlanksButNeverWhenEmpty)
{
    const TFaceBook b = book({face("a", "x", QStringLiteral("^O^"))}, {"x"});
    struct Case
    {
        QString shortCut;
        // Index of a face to leave out of the search, or -1 for none; a face being edited must not
        // conflict with itself.
        int except;
        bool taken;
    };
    // "/:d" meets the default face's "/:D", so default faces count too. "^O^" with 2 left out is
    // free because face 2 is its only holder, and "^O^^" is free because whole shortcuts are
    // compared, not beginnings.
    const Case cases[] = {
        {QStringLiteral("^o^"), -1, true},
        {QStringLiteral(" ^O^ "), -1, true},
        {QStringLiteral("/:d"), -1, true},
        {QStringLiteral("^O^"), 2, false},
        {QString(), -1, false},
        {QStringLiteral("  "), -1, false},
        {QStringLiteral("^O^^"), -1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShortCutTaken(b, c.shortCut, c.except), c.taken) << c.shortCut.toStdString();
}

TEST(FaceBook, DeletingTheLastUngroupedFaceDropsThatCategory)
{
    TFaceBook b = book({face("a", "未分组表情"), face("b", "工作"), face("c", "未分组表情")}, {"未分组表情", "工作"});
    // Default faces cannot be deleted; only the custom ones go.
    QList<TFaceEntry> removed = DeleteFaces(b, {0, 2});
    // Only a, at index 2, goes. Face c is still ungrouped, so the category stays.
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(b.FaceCategories, (QStringList{"未分组表情", "工作"}));
    // With a gone, c has slid from index 4 to 3.
    removed = DeleteFaces(b, {3});
    EXPECT_EQ(removed.first().Name, QStringLiteral("c"));
    EXPECT_EQ(b.FaceCategories, (QStringList{"工作"}));
    EXPECT_EQ(names(b), (QStringList{"微笑@", "大笑@", "b@工作"}));
}

TEST(FaceBook, MovingFacesFilesThemAndTidiesUngrouped)
{
    TFaceBook b = book({face("a", "未分组表情"), face("b", "工作")}, {"未分组表情", "工作"});
    // The target is trimmed before it is matched. Face a was the last ungrouped one, so moving it
    // also removes that category from the list.
    MoveFacesToCategory(b, {2}, QStringLiteral("  工作 "));
    EXPECT_EQ(names(b).mid(2), (QStringList{"a@工作", "b@工作"}));
    EXPECT_EQ(b.FaceCategories, (QStringList{"工作"}));
    // An empty target is "未分组表情", which goes in front.
    MoveFacesToCategory(b, {3}, QString());
    EXPECT_EQ(b.FaceCategories, (QStringList{"未分组表情", "工作"}));
    // A new target goes at the end; an existing one is joined in its own spelling.
    MoveFacesToCategory(b, {2}, QStringLiteral("Trip"));
    MoveFacesToCategory(b, {3}, QStringLiteral("trip"));
    EXPECT_EQ(names(b).mid(2), (QStringList{"a@Trip", "b@Trip"}));
    // "工作" holds no faces now but stays listed; the ungrouped category went when b, its last face,
    // left.
    EXPECT_EQ(b.FaceCategories, (QStringList{"工作", "Trip"}));
}

TEST(FaceBook, FacesMoveOnlyAmongCustomFaces)
{
    TFaceBook b = book({face("a", "x"), face("b", "x")}, {"x"});
    EXPECT_FALSE(MoveFace(b, 2, -1)); // would pass into the default faces
    EXPECT_FALSE(MoveFace(b, 3, 1));
    EXPECT_TRUE(MoveFace(b, 2, 1));
    EXPECT_EQ(names(b).mid(2), (QStringList{"b@x", "a@x"}));
}

TEST(FaceBook, CategoryOperationsAsATable)
{
    struct Case
    {
        const char *what;
        std::function<CategoryResult(TFaceBook &)> op;
        CategoryResult result;
        QStringList categories;
        QStringList faces; // custom faces after the operation
    };
    // Every row starts from a ungrouped and b in "ABC". Rows that end in Exists, Empty, Unchanged
    // or Protected repeat that start as their expected state, which checks that a refused
    // operation leaves the book alone. Names are found whatever their case, but renaming "ABC" to
    // "abc" is a real change and reaches b as well.
    const Case cases[] = {
        {"add trims",
         [](TFaceBook &b) { return AddNamedCategory(b, QStringLiteral("  新组 ")); },
         CategoryResult::Done,
         {"未分组表情", "ABC", "新组"},
         {"a@未分组表情", "b@ABC"}},
        {"add refuses another case",
         [](TFaceBook &b) { return AddNamedCategory(b, QStringLiteral("abc")); },
         CategoryResult::Exists,
         {"未分组表情", "ABC"},
         {"a@未分组表情", "b@ABC"}},
        {"add refuses the default name",
         [](TFaceBook &b) { return AddNamedCategory(b, DefaultCategoryName); },
         CategoryResult::Exists,
         {"未分组表情", "ABC"},
         {"a@未分组表情", "b@ABC"}},
        {"add ignores blanks",
         [](TFaceBook &b) { return AddNamedCategory(b, QStringLiteral("   ")); },
         CategoryResult::Empty,
         {"未分组表情", "ABC"},
         {"a@未分组表情", "b@ABC"}},
        {"add cuts at 20",
         [](TFaceBook &b) { return AddNamedCategory(b, QString(25, u'组')); },
         CategoryResult::Done,
         {"未分组表情", "ABC", QString(20, u'组')},
         {"a@未分组表情", "b@ABC"}},
        {"rename carries the faces",
         [](TFaceBook &b) { return RenameCategory(b, "abc", QStringLiteral(" 工作 ")); },
         CategoryResult::Done,
         {"未分组表情", "工作"},
         {"a@未分组表情", "b@工作"}},
        {"rename onto another",
         [](TFaceBook &b) { return RenameCategory(b, "ABC", QStringLiteral("未分组表情")); },
         CategoryResult::Exists,
         {"未分组表情", "ABC"},
         {"a@未分组表情", "b@ABC"}},
        {"rename to itself",
         [](TFaceBook &b) { return RenameCategory(b, "ABC", QStringLiteral("ABC ")); },
         CategoryResult::Unchanged,
         {"未分组表情", "ABC"},
         {"a@未分组表情", "b@ABC"}},
        {"rename to another case",
         [](TFaceBook &b) { return RenameCategory(b, "ABC", QStringLiteral("abc")); },
         CategoryResult::Done,
         {"未分组表情", "abc"},
         {"a@未分组表情", "b@abc"}},
        {"delete refuses ungrouped",
         [](TFaceBook &b) { return DeleteCategory(b, UngroupedCategoryName); },
         CategoryResult::Protected,
         {"未分组表情", "ABC"},
         {"a@未分组表情", "b@ABC"}},
        {"delete files faces as ungrouped",
         [](TFaceBook &b) { return DeleteCategory(b, "abc"); },
         CategoryResult::Done,
         {"未分组表情"},
         {"a@未分组表情", "b@未分组表情"}},
    };
    for (const Case &c : cases) {
        // A fresh book for each row keeps one operation from affecting the next.
        TFaceBook b = book({face("a", "未分组表情"), face("b", "ABC")}, {"未分组表情", "ABC"});
        EXPECT_EQ(c.op(b), c.result) << c.what;
        EXPECT_EQ(b.FaceCategories, c.categories) << c.what;
        EXPECT_EQ(names(b).mid(2), c.faces) << c.what;
    }
}

TEST(FaceBook, DeletingACategoryBringsUngroupedBackInFront)
{
    TFaceBook b = book({face("a", "工作")}, {"工作", "旅行"});
    // Face a must go somewhere, so the ungrouped category, absent from the list until now, is
    // added in front of "旅行".
    EXPECT_EQ(DeleteCategory(b, QStringLiteral("工作")), CategoryResult::Done);
    EXPECT_EQ(b.FaceCategories, (QStringList{"未分组表情", "旅行"}));
}

TEST(FaceBook, CategoriesNeverMovePastUngrouped)
{
    TFaceBook b = book({}, {"未分组表情", "A", "B"});
    EXPECT_FALSE(MoveCategory(b, "未分组表情", 1));
    EXPECT_FALSE(MoveCategory(b, "A", -1));
    EXPECT_FALSE(MoveCategory(b, "B", 1));
    // "b" finds "B" and swaps it with "A"; place 1 is the highest it can reach while the ungrouped
    // category holds place 0.
    EXPECT_TRUE(MoveCategory(b, "b", -1));
    EXPECT_EQ(b.FaceCategories, (QStringList{"未分组表情", "B", "A"}));
}
