#pragma once

// The program's face list (the shared options' input configuration) as the faces area reads and writes it.

#include "app/chat/faces/FaceStore.h"
#include "app/services/ShellServices.h"
#include "app/settings/FaceSettings.h"
#include "app/services/MainRecords.h"

#include <algorithm>
#include <memory>

namespace zam::app {

// The program's face list as the faces area reads and writes it: the default faces stay, the custom ones and the
// categories are replaced and saved at once.
class ShellFaceStore : public faces::IFaceStore
{
public:
    explicit ShellFaceStore(IShellServices &shell)
        : m_shell(shell)
    {
    }
    faces::TFaceBook Read() const override
    {
        const InputConfigFile &list = m_shell.Faces();
        faces::TFaceBook book;
        book.DefaultFaceCount = list.DefaultFaceCount;
        book.FaceCategories = list.FaceCategories;
        for (const auto &f : list.FaceList)
            book.Faces.append({f->Name, f->ShortCut, f->FileName, f->MD5Code, f->Category});
        return book;
    }
    void Write(const faces::TFaceBook &book) override
    {
        InputConfigFile &list = m_shell.Faces();
        list.FaceList.resize(size_t(std::max(0, list.DefaultFaceCount)));
        for (qsizetype i = book.DefaultFaceCount; i < book.Faces.size(); ++i) {
            const faces::TFaceEntry &f = book.Faces[i];
            list.FaceList.push_back(std::make_unique<TFace>(f.FileName, f.ShortCut, f.Name, f.MD5Code, f.Category));
        }
        list.FaceCategories = book.FaceCategories;
        m_shell.SaveCustomFaces();
    }

private:
    IShellServices &m_shell;
};

} // namespace zam::app
