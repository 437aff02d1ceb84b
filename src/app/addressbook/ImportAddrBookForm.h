#pragma once

// The import window: page 0 chooses the kind of import and the target group, page 1 the file and, for a CSV file,
// the mapping of its columns onto the book's fields (the grid), page 2 shows the progress and the result. The
// caption of the main button is the state: "下一步", "开始导入", "完成". Before anything is sent the user confirms
// the number of contacts read and the group; nothing else is sent.

#include "app/addressbook/Contacter.h"
#include "app/addressbook/CsvContacts.h"
#include "app/addressbook/ImpStringgrid.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QKeyEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace zam::app {

class IUserNotices;

class TImportAddrBookForm : public QWidget
{
    Q_OBJECT
public:
    explicit TImportAddrBookForm(IUserNotices &notices, QWidget *parent = nullptr);

    // Group paths with their ids (the top group left out), and the one chosen first.
    void SetGroups(const QList<QPair<QString, QString>> &groups, const QString &selectedPath);
    // Sends the records into the group; answers "" or why it refused (nothing is sent then).
    std::function<QString(const QString &groupId, const std::vector<TContacter> &records)> OnImport;
    // Asks for the file; tests set it to answer without a dialog.
    std::function<QString()> ChooseFile;

    void btNextOrOkClick();
    void btPrevClick();
    void btSelFileClick();
    // What choosing a file does: shows it and, for a CSV file, maps its header in the grid.
    void SelectFile(const QString &path);
    // Reads the chosen source as the import would.
    ImportResult ReadSource();
    // The mapping grid's choices, one per source column, and a choice made as a user makes it.
    std::vector<ImportTarget> Mapping() const;
    void SetMappingTarget(int row, ImportTarget target);

    QRadioButton *rdAuto = nullptr, *rdFile = nullptr;
    QComboBox *cmbGroup = nullptr;
    QLineEdit *edFileDir = nullptr;
    QPushButton *btSelFile = nullptr, *btPrev = nullptr, *btNextOrOk = nullptr, *btCancel = nullptr;
    QLabel *lblEditMapping = nullptr, *lbllProgressBar = nullptr;
    TImpStringgrid *strGridEditMapping = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QStackedWidget *PageControl = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    IUserNotices &m_notices;
    QList<QPair<QString, QString>> m_groups;
    CsvTable m_csv;
    QString m_csvError;
};

} // namespace zam::app
