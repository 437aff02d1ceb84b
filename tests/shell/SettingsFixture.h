#pragma once

#include "app/settings/SettingsFolders.h"
#include "app/shell/SharedState.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

// Settings folders over a temporary machine and user folder, with the shipped seeds.
class SettingsFixture : public ::testing::Test
{
public:
    // The options store of the window made last.
    zam::app::TOptionsStore &lastOptions() { return states.back()->Options(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folders.SeedFolder = zamtest::sourceDir() + QStringLiteral("/assets/XML");
        folders.MachineFolder = tmp.path() + QStringLiteral("/XML");
        folders.UserFolder = tmp.path() + QStringLiteral("/Users/alice");
        QDir().mkpath(folders.MachineFolder);
        QDir().mkpath(folders.UserFolder);
    }

    QByteArray seed(const QString &name) const { return zamtest::readFile(folders.Seed(name)); }
    QByteArray user(const QString &name) const { return zamtest::readFile(folders.User(name)); }
    void writeUser(const QString &name, const QByteArray &bytes) const
    {
        ASSERT_TRUE(zamtest::writeFile(folders.User(name), bytes));
    }

    // The shared state of a window made now, over the folders as they are then; the login's history lies in the user
    // folder. Each is kept to the end of the test, after every window.
    zam::app::TSharedState &newState()
    {
        states.push_back(
            std::make_unique<zam::app::TSharedState>(folders, [this](const QString &) { return folders.UserFolder; }));
        return *states.back();
    }

    QTemporaryDir tmp;
    zam::app::SettingsFolders folders;
    std::vector<std::unique_ptr<zam::app::TSharedState>> states;
};
