#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// NTLM authentication messages for HTTP proxies: the negotiate (type 1), challenge (type 2) and authenticate (type 3)
// messages of the public NTLM protocol. NTLMv2 responses are sent when the challenge carries target information,
// NTLMv1 responses otherwise.
namespace zam::ntlm {

struct Challenge
{
    bool valid = false;
    uint32_t flags = 0;
    QByteArray serverChallenge; // 8 bytes
    QByteArray targetInfo;
    QByteArray targetName;
};

QByteArray negotiateMessage(const QString &host, const QString &domain);
Challenge parseChallenge(const QByteArray &message);
// clientChallenge (8 bytes) and timestamp (100 ns units since 1601) are random and now unless a test fixes them.
QByteArray authenticateMessage(const QString &domain, const QString &host, const QString &user, const QString &password,
                               const Challenge &challenge, QByteArray clientChallenge = {}, uint64_t timestamp = 0);

// The pieces, exposed for tests against published values.
QByteArray ntHash(const QString &password);
QByteArray ntlmV1Response(const QByteArray &ntHash, const QByteArray &serverChallenge);
QByteArray ntOwfV2(const QString &user, const QString &domain, const QString &password);
QByteArray lmV2Response(const QByteArray &ntOwfV2, const QByteArray &serverChallenge,
                        const QByteArray &clientChallenge);
QByteArray hmacMd5(const QByteArray &key, const QByteArray &data);

} // namespace zam::ntlm
