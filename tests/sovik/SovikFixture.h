/*
 * Gives each test its own temporary asset and data tree and points the program's global path roots
 * at it before any form exists. A test first adjusts the fake devices, then calls open(), which
 * builds the form on them and collects its messages, and then drives the form by clicking child
 * widgets looked up by object name. The results are read from the devices' fields and log, the
 * message list and the written file.
 */
#pragma once

#include "FakeMediaDevices.h"
#include "base/Paths.h"
#include "common/TestUtil.h"
#include "sovik/SovikForm.h"

#include <QComboBox>
#include <QDirIterator>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A private program folder with the shipped device seed, an empty data folder, fake devices and a wizard whose
// messages are recorded instead of shown.
class SovikFixture : public ::testing::Test
{
protected:
    struct Message
    {
        zam::sovik::TSovikForm::MessageKind kind;
        QString caption, text;
    };

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        assets = tmp.path() + "/assets";
        data = tmp.path() + "/data";
        ASSERT_TRUE(zamtest::writeFile(assets + "/XML/Soviks.XML", seed()));
        copyTree(zamtest::sourceDir() + "/assets/Skins", assets + "/Skins");
        zam::paths::setAssetRoot(assets);
        zam::paths::setDataRoot(data);
        devices.cameras = FakeMediaDevices::named({"USB 摄像头", "Integrated Camera"});
        devices.microphones = FakeMediaDevices::named({"内置麦克风", "Headset Microphone"});
        devices.speakers = FakeMediaDevices::named({"内置扬声器", "HDMI Output", "Headset Earphone"});
    }

    void TearDown() override
    {
        // Destroyed here because the report callback writes to messages, which is declared after
        // form and would otherwise be gone before it.
        form.reset();
        zam::paths::setAssetRoot(zamtest::sourceDir() + "/assets");
    }

    static void copyTree(const QString &from, const QString &to)
    {
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // mid() keeps the leading slash of the relative part: "/src/Skins/a/b.png" copied from
            // "/src/Skins" yields "/a/b.png", ready to append. A failed assertion leaves this
            // helper only, not the calling SetUp().
            ASSERT_TRUE(zamtest::writeFile(to + file.mid(from.size()), zamtest::readFile(file)));
        }
    }

    static QByteArray seed() { return zamtest::readFile(zamtest::sourceDir() + "/assets/XML/Soviks.XML"); }
    static QString shippedLanguage()
    {
        return zamtest::sourceDir() + QString::fromUtf8("/assets/Languages/简体中文.ini");
    }

    // A second call builds the new form before the old one is destroyed, and references to the old
    // form then dangle. The devices and the recorded messages carry over.
    zam::sovik::TSovikForm &open(const QString &language = shippedLanguage())
    {
        form = std::make_unique<zam::sovik::TSovikForm>(devices, language);
        form->SetMessageReport(
            [this](QWidget *, zam::sovik::TSovikForm::MessageKind kind, const QString &caption, const QString &text) {
                messages.push_back({kind, caption, text});
            });
        return *form;
    }

    // Null when no child has both this name and this type; button() and list() pass that on
    // unchecked.
    template <typename T> T *widget(const char *name) const { return form->findChild<T *>(QString::fromLatin1(name)); }
    QPushButton *button(const char *name) const { return widget<QPushButton>(name); }
    QComboBox *list(const char *name) const { return widget<QComboBox>(name); }
    // Counts clicks, not pages: one click can pass over several pages, and a click on a disabled
    // button does nothing.
    void next(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            button("BTNext")->click();
    }
    void prev() { button("BTPrev")->click(); }

    QString writtenFile() const { return data + "/XML/Soviks.XML"; }

    QTemporaryDir tmp;
    QString assets, data;
    FakeMediaDevices devices;
    std::unique_ptr<zam::sovik::TSovikForm> form;
    std::vector<Message> messages;
};
