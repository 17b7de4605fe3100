#pragma once

#include <QListWidget>

// A list of check boxes laid out in columns, one item per member.
class CheckList : public QListWidget {
    Q_OBJECT
public:
    CheckList(const QString& name, int columns, QWidget* parent = nullptr);

    void addName(const QString& text);
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    void setAllChecked(bool checked);
    QString itemText(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_columns;
};
