#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

namespace zamtest {

// Runs the Qt event loop until pred holds or timeoutMs passes; returns pred().
// Generous by default: CI runs many tests at once on few cores, and a passing wait returns as soon as it holds.
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 15000);

// The repository's root folder.
QString sourceDir();

// Writes bytes to a file, creating folders; returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// The port of a fake's ready line ({"ready": true, "port": N}, tests/fakes/fake_service.py); 0 when the line is not
// one.
int readyPort(const QByteArray &line);

} // namespace zamtest
