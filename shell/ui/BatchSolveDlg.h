// CBatchSolveDlg: Edit/Batch Solve's list of the open problems, sorted by
// title and all checked at first; Solve hands back the checked ones in list
// order.
#pragma once

#include <QDialog>

#include <vector>

class CProblemDoc;
class QListWidget;

class CBatchSolveDlg : public QDialog {
    Q_OBJECT

public:
    // Lists `problems` (the open problems, in the template's order).
    CBatchSolveDlg(const std::vector<CProblemDoc*>& problems, QWidget* parent = nullptr);

    QListWidget* ProblemList() const { return m_list; }
    // After Solve: the checked problems in list order.
    const std::vector<CProblemDoc*>& Chosen() const { return m_chosen; }

    void accept() override;  // OnOK

private:
    QListWidget* m_list = nullptr;
    std::vector<CProblemDoc*> m_chosen;
};
