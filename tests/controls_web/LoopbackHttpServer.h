#pragma once

#include <QByteArray>
#include <QMap>
#include <QTcpServer>
#include <QUrl>

// A web server on 127.0.0.1 that serves fixed pages by path, for the outside pages of the web view tests.
class LoopbackHttpServer : public QObject
{
public:
    LoopbackHttpServer();
    void setPage(const QString &path, const QByteArray &html) { m_pages.insert(path, html); }
    QUrl url(const QString &path) const;
    QStringList requested() const { return m_requested; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QMap<QString, QByteArray> m_pages;
    QStringList m_requested;
};
