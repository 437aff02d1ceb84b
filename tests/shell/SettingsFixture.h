#pragma once

#include "app/settings/SettingsFolders.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Settings folders over a temporary machine and user folder, with the shipped seeds.
class SettingsFixture : public ::testing::Test
{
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

    QTemporaryDir tmp;
    zam::app::SettingsFolders folders;
};
