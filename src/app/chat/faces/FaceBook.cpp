/*
 * Applies the rules for changing a TFaceBook in memory; nothing here touches the store, so a
 * caller reads a copy, changes it and writes it back. Faces and categories are linked by name
 * alone, compared through SameName(), so renaming or deleting a category must also rewrite the
 * faces filed under it. Default faces sit below DefaultFaceCount, and the changing functions spare
 * them by testing IsCustom() or by starting their loops at that count.
 */
#include "app/chat/faces/FaceBook.h"

#include <algorithm>

namespace zam::app::faces {

bool SameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

static int categoryIndex(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (SameName(list[i], name))
            return i;
    return -1;
}

QList<TFaceCategory> GetFaceCategories(const TFaceBook &book)
{
    QList<TFaceCategory> view;
    view.append({DefaultCategoryName, {}});
    for (const QString &name : book.FaceCategories)
        view.append({name, {}});
    for (int i = 0; i < book.Faces.size(); ++i) {
        const QString category = i < book.DefaultFaceCount ? DefaultCategoryName : book.Faces[i].Category;
        auto it =
            std::find_if(view.begin(), view.end(), [&](const TFaceCategory &c) { return SameName(c.Name, category); });
        // A category that only a face names gets its entry at the first such face. Appending may
        // move the list's storage, so the iterator is taken again from the end.
        if (it == view.end()) {
            view.append({category, {}});
            it = view.end() - 1;
        }
        it->FaceIndexes.append(i);
    }
    return view;
}

bool ShortCutTaken(const TFaceBook &book, const QString &shortCut, int except)
{
    const QString wanted = shortCut.trimmed();
    if (wanted.isEmpty())
        return false;
    for (int i = 0; i < book.Faces.size(); ++i)
        if (i != except && book.Faces[i].ShortCut.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void AddCategory(TFaceBook &book, const QString &category)
{
    const QString name = category.trimmed();
    if (name.isEmpty() || SameName(name, DefaultCategoryName) || categoryIndex(book.FaceCategories, name) >= 0)
        return;
    if (SameName(name, UngroupedCategoryName))
        book.FaceCategories.prepend(UngroupedCategoryName);
    else
        book.FaceCategories.append(name);
}

bool DropUnusedUngrouped(TFaceBook &book)
{
    const int at = categoryIndex(book.FaceCategories, UngroupedCategoryName);
    if (at < 0)
        return false;
    // Default faces are always filed under "默认表情", whatever their record says.
    for (int i = book.DefaultFaceCount; i < book.Faces.size(); ++i)
        if (book.Faces[i].Category.trimmed().isEmpty() || SameName(book.Faces[i].Category, UngroupedCategoryName))
            return false;
    book.FaceCategories.removeAt(at);
    return true;
}

QList<TFaceEntry> DeleteFaces(TFaceBook &book, QList<int> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    // Duplicates must go first: taking one index twice would remove the face that slid into its
    // place.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QList<TFaceEntry> removed;
    // Runs from the highest index down so that the indexes still to come stay valid. With
    // DefaultFaceCount 4 and indexes {5, 3, 5}, face 5 is taken and 3 is skipped as a default
    // face. Prepending returns the removed faces in list order.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (!book.IsCustom(*it))
            continue;
        removed.prepend(book.Faces.takeAt(*it));
    }
    DropUnusedUngrouped(book);
    return removed;
}

bool MoveFace(TFaceBook &book, int index, int delta)
{
    // Both places must hold custom faces. With DefaultFaceCount 4, moving face 4 by -1 aims at 3,
    // a default face, and is refused.
    const int other = index + delta;
    if (!book.IsCustom(index) || !book.IsCustom(other))
        return false;
    book.Faces.swapItemsAt(index, other);
    return true;
}

void MoveFacesToCategory(TFaceBook &book, const QList<int> &indexes, const QString &target)
{
    QString name = target.trimmed();
    if (name.isEmpty())
        name = UngroupedCategoryName;
    // The spelling the list already has wins, so "abc" joins "ABC" instead of making a twin.
    const int known = categoryIndex(book.FaceCategories, name);
    if (known >= 0)
        name = book.FaceCategories[known];
    else
        AddCategory(book, name);
    for (int i : indexes)
        if (book.IsCustom(i) && !SameName(book.Faces[i].Category, name))
            book.Faces[i].Category = name;
    // The moved faces may have been the last ones in "未分组表情", which then leaves the list.
    DropUnusedUngrouped(book);
}

CategoryResult AddNamedCategory(TFaceBook &book, const QString &name)
{
    // Trimming comes before the cut, so leading blanks do not use up the allowed length.
    const QString trimmed = name.trimmed().left(MaxCategoryLength);
    if (trimmed.isEmpty())
        return CategoryResult::Empty;
    if (categoryIndex(book.FaceCategories, trimmed) >= 0 || SameName(trimmed, DefaultCategoryName))
        return CategoryResult::Exists;
    book.FaceCategories.append(trimmed);
    return CategoryResult::Done;
}

CategoryResult RenameCategory(TFaceBook &book, const QString &oldName, const QString &newName)
{
    const int at = categoryIndex(book.FaceCategories, oldName);
    if (at < 0)
        return CategoryResult::Missing;
    const QString trimmed = newName.trimmed().left(MaxCategoryLength);
    if (trimmed.isEmpty())
        return CategoryResult::Empty;
    // This comparison respects case, so "abc" to "ABC" counts as a rename; the clash test below
    // then finds the category itself and lets it pass.
    if (trimmed == book.FaceCategories[at].trimmed())
        return CategoryResult::Unchanged;
    const int clash = categoryIndex(book.FaceCategories, trimmed);
    if ((clash >= 0 && clash != at) || SameName(trimmed, DefaultCategoryName))
        return CategoryResult::Exists;
    // The faces still carry the old name, so it is copied before the list entry is overwritten.
    const QString old = book.FaceCategories[at];
    book.FaceCategories[at] = trimmed;
    for (int i = book.DefaultFaceCount; i < book.Faces.size(); ++i)
        if (SameName(book.Faces[i].Category, old))
            book.Faces[i].Category = trimmed;
    return CategoryResult::Done;
}

CategoryResult DeleteCategory(TFaceBook &book, const QString &name)
{
    const int at = categoryIndex(book.FaceCategories, name);
    if (at < 0)
        return CategoryResult::Missing;
    if (SameName(name, UngroupedCategoryName))
        return CategoryResult::Protected;
    const QString old = book.FaceCategories.takeAt(at);
    bool moved = false;
    for (int i = book.DefaultFaceCount; i < book.Faces.size(); ++i)
        if (SameName(book.Faces[i].Category, old)) {
            book.Faces[i].Category = UngroupedCategoryName;
            moved = true;
        }
    // Only a face that was refiled calls for "未分组表情", so deleting an empty category does not
    // create it.
    if (moved)
        AddCategory(book, UngroupedCategoryName);
    return CategoryResult::Done;
}

bool MoveCategory(TFaceBook &book, const QString &name, int delta)
{
    const int at = categoryIndex(book.FaceCategories, name);
    const int to = at + delta;
    if (at < 0 || to < 0 || to >= book.FaceCategories.size())
        return false;
    // Refusing a swap on either side keeps "未分组表情" where it is. In the list "未分组表情", A, B, moving
    // A by -1 is refused, while moving B by -1 gives "未分组表情", B, A.
    if (SameName(book.FaceCategories[at], UngroupedCategoryName) ||
        SameName(book.FaceCategories[to], UngroupedCategoryName))
        return false;
    book.FaceCategories.swapItemsAt(at, to);
    return true;
}

} // namespace zam::app::faces
