/*
 * Shows a small fixed-size window with two buttons, one for each source of contacts. It does no
 * importing itself: each click is passed to a callback that the owner assigns after construction.
 * The organisation button can be hidden at run time.
 */
#include "app/addressbook/ImportGuideForm.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zam::app {

TImportGuideFrom::TImportGuideFrom(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ImportGuideFrom"));
    setWindowTitle(QStringLiteral("导入联系人向导"));
    // The size is fixed, so the equal stretches above and below the buttons keep them centred
    // vertically.
    setFixedSize(350, 221);
    auto *l = new QVBoxLayout(this);
    l->addStretch(1);
    bmpBtImoortFromVek = new QPushButton(QStringLiteral("导入组织结构中的用户"), this);
    bmpBtImportFromAddrbook = new QPushButton(QStringLiteral("从通讯簿或文件导入"), this);
    for (QPushButton *b : {bmpBtImoortFromVek, bmpBtImportFromAddrbook}) {
        b->setFixedSize(203, 32);
        l->addWidget(b, 0, Qt::AlignHCenter);
    }
    l->addStretch(1);
    connect(bmpBtImoortFromVek, &QPushButton::clicked, this, &TImportGuideFrom::bmpBtImoortFromVekClick);
    connect(bmpBtImportFromAddrbook, &QPushButton::clicked, this, &TImportGuideFrom::bmpBtImportFromAddrbookClick);
}

void TImportGuideFrom::SetOrganisationImportAvailable(bool available)
{
    // A hidden widget takes no room in the layout, so the remaining button moves to the middle.
    bmpBtImoortFromVek->setVisible(available);
}

void TImportGuideFrom::bmpBtImoortFromVekClick()
{
    // Calling an empty std::function throws, so a click with no callback assigned does nothing.
    if (OnImportFromVek)
        OnImportFromVek();
}

void TImportGuideFrom::bmpBtImportFromAddrbookClick()
{
    if (OnImportFromAddrbook)
        OnImportFromAddrbook();
}

} // namespace zam::app
