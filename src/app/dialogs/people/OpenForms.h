#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace zam::app {

// Places a new window of a list after the last one still open.
void PlaceAfter(QWidget *form, QWidget *last);

// The open windows of one kind: a new one is placed after the last one still open, a closed one drops out by itself.
template <typename Form> class TOpenForms
{
public:
    QList<Form *> Forms() const
    {
        QList<Form *> out;
        for (const QPointer<Form> &f : m_forms)
            if (f)
                out << f.data();
        return out;
    }

    template <typename... Args> Form *Create(Args &&...args)
    {
        const QList<Form *> open = Forms();
        auto *form = new Form(std::forward<Args>(args)...);
        PlaceAfter(form, open.isEmpty() ? nullptr : open.last());
        m_forms.removeAll(nullptr);
        m_forms << form;
        return form;
    }

    void CloseAll()
    {
        for (Form *f : Forms())
            delete f;
        m_forms.clear();
    }

private:
    QList<QPointer<Form>> m_forms;
};

} // namespace zam::app
