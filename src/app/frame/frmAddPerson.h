#pragma once

#include <QDialog>

class QLineEdit;

// The member dialog: a name and a mail address. The caller sets the caption, fills and reads the boxes.
class TfrmAddPerson : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddPerson(QWidget* parent = nullptr);

    QLineEdit* edName;
    QLineEdit* edMail;
};
