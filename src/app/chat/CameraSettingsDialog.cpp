/*
 * Shows an editor for each adjustable camera setting and passes changes straight to the device.
 * The constructor reads the list of controls once, builds a slider, check box or combo box for
 * each and connects it to a function that calls Set on the controls object the dialog owns. It
 * also stores a reset function for each in m_resets, which ResetAll runs in order. Without
 * controls, or with an empty list, only a message and the close button appear.
 */
#include "app/chat/CameraSettingsDialog.h"

#include "app/chat/ChatLogging.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace zam::app {

using media::TCameraControl;

TCameraSettingsDialog::TCameraSettingsDialog(std::unique_ptr<media::ICameraControls> controls, const QString &whyNot,
                                             QWidget *parent)
    : QDialog(parent)
    , m_controls(std::move(controls))
{
    setObjectName(QStringLiteral("CameraSettings"));
    setWindowTitle(QStringLiteral("画质调节"));
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("lblCamera"));
    outer->addWidget(title);
    const std::vector<TCameraControl> list = m_controls ? m_controls->Controls() : std::vector<TCameraControl>{};
    if (!m_controls) {
        title->setText(whyNot.isEmpty() ? QStringLiteral("没有可用的摄像头") : whyNot);
    } else if (list.empty()) {
        title->setText(QStringLiteral("摄像头 %1 没有可以调节的设置").arg(m_controls->DeviceName()));
    } else {
        title->setText(QStringLiteral("摄像头：%1").arg(m_controls->DeviceName()));
        auto *form = new QFormLayout;
        for (const TCameraControl &c : list) {
            const uint32_t id = c.Id;
            // The id and name are copied because c refers to the local list, which is gone when
            // the constructor returns. A refused value is only logged; the editor keeps showing
            // it.
            const auto set = [this, id, name = c.Name](int value) {
                if (!m_controls->Set(id, value))
                    qCInfo(lcChat) << "camera setting" << name << "refused" << value;
            };
            // Each case has to assign this, as the lines after the switch use it without a test.
            QWidget *editor = nullptr;
            switch (c.Type) {
            case TCameraControl::Kind::Integer: {
                auto *slider = new QSlider(Qt::Horizontal, this);
                // The range comes before the value, since a slider limits its value to the current
                // range. The connection comes last, so that showing the present value does not
                // write it back to the device.
                slider->setRange(c.Minimum, c.Maximum);
                slider->setSingleStep(c.Step);
                slider->setPageStep(std::max(c.Step, (c.Maximum - c.Minimum) / 10));
                slider->setValue(c.Value);
                slider->setMinimumWidth(200);
                connect(slider, &QSlider::valueChanged, this, set);
                m_resets.push_back([slider, d = c.Default] { slider->setValue(d); });
                editor = slider;
                break;
            }
            case TCameraControl::Kind::Boolean: {
                auto *box = new QCheckBox(this);
                box->setChecked(c.Value != 0);
                connect(box, &QCheckBox::toggled, this, [set](bool on) { set(on ? 1 : 0); });
                m_resets.push_back([box, d = c.Default] { box->setChecked(d != 0); });
                editor = box;
                break;
            }
            case TCameraControl::Kind::Menu: {
                auto *combo = new QComboBox(this);
                // Blank entries are left out, so a row's position is not its menu value; the value
                // travels as item data. With Minimum 0 and entries "A", "", "C", row 1 carries 2.
                for (int i = 0; i < c.Entries.size(); ++i)
                    if (!c.Entries.at(i).isEmpty())
                        combo->addItem(c.Entries.at(i), c.Minimum + i);
                // findData gives -1 for a value that has no entry; the first row is shown then.
                combo->setCurrentIndex(std::max(0, combo->findData(c.Value)));
                connect(combo, &QComboBox::activated, this, [combo, set](int at) { set(combo->itemData(at).toInt()); });
                // activated is emitted for the user's choice only, not for setCurrentIndex, so
                // this reset sends the default itself. The slider and the check box reach the
                // device through their change signals.
                m_resets.push_back([combo, set, d = c.Default] {
                    combo->setCurrentIndex(std::max(0, combo->findData(d)));
                    set(d);
                });
                editor = combo;
                break;
            }
            }
            editor->setObjectName(QStringLiteral("camera-control-%1").arg(id));
            form->addRow(c.Name, editor);
        }
        outer->addLayout(form);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    if (!list.empty()) {
        QPushButton *defaults = buttons->addButton(QStringLiteral("默认值"), QDialogButtonBox::ResetRole);
        defaults->setObjectName(QStringLiteral("btDefaults"));
        connect(defaults, &QPushButton::clicked, this, &TCameraSettingsDialog::ResetAll);
    }
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

TCameraSettingsDialog::~TCameraSettingsDialog() = default;

void TCameraSettingsDialog::ResetAll()
{
    for (const auto &reset : m_resets)
        reset();
}

} // namespace zam::app
