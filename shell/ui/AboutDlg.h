// CAboutDlg: Help/About.  The program's icon, name and version, a line about
// what it does and a pointer to Help.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
