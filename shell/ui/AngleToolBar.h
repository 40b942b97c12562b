// CAngleToolBar: the model and postprocessor toolbars with their arc-angle
// box.  The model window reads the model toolbar's angle for new edges, the
// postprocessor the postprocessor toolbar's for new contour lines.
//
// The box offers 0, 90, 180 and 270 degrees and takes any typed angle: when
// it loses the focus (or an entry is picked) the text is read as a number
// optionally followed by the degree sign, reduced modulo 360 keeping its sign
// (-90 stays -90), and shown again: as the matching entry, or as "<n>°".
// Text that is no finite number keeps the previous angle.
#pragma once

#include <QComboBox>
#include <QToolBar>

#include <string>

class CAngleComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CAngleComboBox(QWidget* parent = nullptr);

signals:
    // The entry is finished: focus left the box, or an entry was picked.
    void committed();

protected:
    // Esc empties the text, then like Enter gives the focus back to the main
    // window (which commits the entry); Up and Down open the list.
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class CAngleToolBar : public QToolBar {
    Q_OBJECT

public:
    // `commandId` is the box's command (32821 or 35499).
    CAngleToolBar(const QString& title, int commandId, QWidget* parent = nullptr);
    ~CAngleToolBar() override;

    double GetAngle() const { return m_dAngle; }
    // Sets the angle and shows it (the matching entry or the number).
    void SetAngle(double angle);
    CAngleComboBox* AngleBox() const { return m_pAngleBox; }
    int CommandId() const { return m_nCommandId; }

    // The lost-focus handling of the box.
    void OnAngleKillFocus();

    // The angle reduced into (-360, 360) with the sign of `angle`.
    static double ReduceAngle(double angle);

private:
    void ShowAngle();

    double m_dAngle = 0.0;  // degrees
    CAngleComboBox* m_pAngleBox = nullptr;
    int m_nCommandId;
};
