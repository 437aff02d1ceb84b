#pragma once

#include "client/media/CameraControls.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace zam::app {

// "画质调节": the settings of the camera's driver, one row each (a slider, a switch or a list), changed on the device
// as they move, so a running call shows them at once; "默认值" puts every one back to the driver's default. Without a
// camera the dialog says why.
class TCameraSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    TCameraSettingsDialog(std::unique_ptr<media::ICameraControls> controls, const QString &whyNot,
                          QWidget *parent = nullptr);
    ~TCameraSettingsDialog() override;

    // Every control back to its default.
    void ResetAll();
    media::ICameraControls *Controls() const { return m_controls.get(); }

private:
    std::unique_ptr<media::ICameraControls> m_controls;
    std::vector<std::function<void()>> m_resets;
};

} // namespace zam::app
