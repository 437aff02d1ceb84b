#include "app/shell/MainForm.h"

#include <QVBoxLayout>

namespace zam::app {

void TMainForm::PlaceWorkAreaBar(QWidget *bar)
{
    auto *layout = m_workArea ? qobject_cast<QVBoxLayout *>(m_workArea->layout()) : nullptr;
    if (!layout)
        return;
    // The bottom row (main menu and logout) is the layout's last item.
    layout->insertWidget(qMax(0, layout->count() - 1), bar);
}

} // namespace zam::app
