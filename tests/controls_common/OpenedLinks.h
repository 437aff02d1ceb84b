#pragma once

#include "controls/web/LinkOpener.h"

#include <QList>
#include <QUrl>

// Stands in for the desktop while it lives: the links the program opens are collected instead.
struct OpenedLinks
{
    QList<QUrl> urls;
    OpenedLinks()
    {
        zam::SetLinkOpenerForTesting([this](const QUrl &u) {
            urls << u;
            return true;
        });
    }
    ~OpenedLinks() { zam::SetLinkOpenerForTesting({}); }
};
