#pragma once

// The face list as this area sees it: the default faces first, then the user's own faces in his order, and the names
// of his categories. Everything that changes the list is a function over a TFaceBook value, so the manager, the
// dialogs and the tests share one set of rules; IFaceStore (FaceStore.h) reads and writes the program's copy.

#include <QList>
#include <QString>
#include <QStringList>

namespace zam::app::faces {

inline const QString DefaultCategoryName = QStringLiteral("默认表情");
inline const QString UngroupedCategoryName = QStringLiteral("未分组表情");

struct TFaceEntry
{
    QString Name;
    QString ShortCut;
    QString FileName; // full path of the picture
    QString MD5Code;  // custom faces: the picture file's MD5 text; default faces: empty
    QString Category;
    friend bool operator==(const TFaceEntry &, const TFaceEntry &) = default;
};

struct TFaceBook
{
    QList<TFaceEntry> Faces; // default faces first
    int DefaultFaceCount = 0;
    QStringList FaceCategories; // the user's categories in order; never "默认表情"
    friend bool operator==(const TFaceBook &, const TFaceBook &) = default;

    bool IsCustom(int index) const { return index >= DefaultFaceCount && index < Faces.size(); }
};

// One entry of the category view: "默认表情" first, then FaceCategories, then categories that faces name but the list
// does not; each with the indexes (into Faces) of its faces in list order.
struct TFaceCategory
{
    QString Name;
    QList<int> FaceIndexes;
};
QList<TFaceCategory> GetFaceCategories(const TFaceBook &book);

// Names compare trimmed and ignoring case, as the user sees them.
bool SameName(const QString &a, const QString &b);

// True when a face other than `except` has the shortcut (trimmed, ignoring case); an empty shortcut never conflicts.
bool ShortCutTaken(const TFaceBook &book, const QString &shortCut, int except = -1);

// Files a category: "未分组表情" at the front, others at the end; nothing when known (ignoring case).
void AddCategory(TFaceBook &book, const QString &category);
// Drops "未分组表情" when no face is filed under it or under no category; true when it was dropped.
bool DropUnusedUngrouped(TFaceBook &book);

// The manager's operations. Indexes are into Faces and must be custom faces; others are ignored.
// Removes the faces (the caller deletes their files) and tidies "未分组表情".
QList<TFaceEntry> DeleteFaces(TFaceBook &book, QList<int> indexes);
// Swaps a custom face with its neighbour; false at either end of the custom faces.
bool MoveFace(TFaceBook &book, int index, int delta);
// Files the faces under the trimmed target ("未分组表情" when empty), adding the category when new.
void MoveFacesToCategory(TFaceBook &book, const QList<int> &indexes, const QString &target);

enum class CategoryResult { Done, Empty, Unchanged, Exists, Protected, Missing };
// At most 20 characters, trimmed; refuses a name that is already there (ignoring case).
CategoryResult AddNamedCategory(TFaceBook &book, const QString &name);
CategoryResult RenameCategory(TFaceBook &book, const QString &oldName, const QString &newName);
// Files the category's faces under "未分组表情" (added at the front when missing). "未分组表情" itself is protected.
CategoryResult DeleteCategory(TFaceBook &book, const QString &name);
// Moves a category one place; never "未分组表情", never past it, never beyond either end.
bool MoveCategory(TFaceBook &book, const QString &name, int delta);

inline constexpr int MaxCategoryLength = 20;

} // namespace zam::app::faces
