/*
 * Gives a test its own program, data and config folders under one temporary directory and points
 * the process-wide path roots at them. SetUp copies the seeds from the source tree, so a test may
 * edit or delete its copies. makeSettings() then builds settings objects that share one password
 * store, which lets a second object open what the first one saved. The file helpers name the
 * writable copies, which do not exist until something writes them.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/Paths.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/ClientSettings.h"
#include "common/TestUtil.h"

// A private program folder (copies of the shipped seeds), data and config folder for each test.
class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        assets = tmp.path() + "/assets";
        data = tmp.path() + "/data";
        config = tmp.path() + "/config";
        for (const char *name : {"ClientConfig.XML", "ServerConfig.XML", "PersonalConfig.XML", "Soviks.XML"})
            ASSERT_TRUE(zamtest::writeFile(assets + "/XML/" + name, seed(name)));
        zam::paths::setAssetRoot(assets);
        zam::paths::setDataRoot(data);
        zam::paths::setConfigRoot(config);
        TZamtrelClientFolders::SetCurrentLoginName("alice");
        store = std::make_shared<zam::settings::FilePasswordStore>(config + "/SavedPassword.key");
    }

    // The temporary directory is deleted with the fixture, so the asset root must stop pointing
    // into it before later tests run.
    void TearDown() override { oldRoots(); }

    static void oldRoots() { zam::paths::setAssetRoot(zamtest::sourceDir() + "/assets"); }

    static QByteArray seed(const char *name) { return zamtest::readFile(zamtest::sourceDir() + "/assets/XML/" + name); }

    // A settings object wired to this test's folders.
    std::unique_ptr<zam::settings::TZamtrelClientSettings> makeSettings()
    {
        auto s = std::make_unique<zam::settings::TZamtrelClientSettings>();
        s->SetPasswordStore(store);
        // The entry goes below the temporary directory, which keeps tests out of the real
        // autostart folder; the space in the program path exercises quoting.
        s->SetAutostartEntry(std::make_unique<zam::settings::AutostartEntry>("Zamtrel", "/opt/zam tr/Zamtrel",
                                                                             tmp.path() + "/autostart"));
        return s;
    }

    QString clientFile() const { return data + "/XML/ClientConfig.XML"; }
    QString serverFile() const { return data + "/XML/ServerConfig.XML"; }

    // Replaces a line of the shipped client seed (the writable copy is what the program reads first).
    void writeClientConfig(const QByteArray &from, const QByteArray &to)
    {
        // Starts from the shipped seed on each call, so changes from an earlier call do not add
        // up.
        QByteArray text = seed("ClientConfig.XML");
        ASSERT_TRUE(text.contains(from)) << from.constData();
        text.replace(from, to);
        ASSERT_TRUE(zamtest::writeFile(clientFile(), text));
    }

    QTemporaryDir tmp;
    QString assets, data, config;
    std::shared_ptr<zam::settings::FilePasswordStore> store;
};
