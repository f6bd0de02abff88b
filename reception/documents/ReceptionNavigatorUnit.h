#pragma once
// The search panel beside the document list: eight search keys (type, number, arrival and
// departure ranges, visitor names). Find rebuilds the condition of ReceptionDM's documents
// query from the filled keys, with every typed value bound, and reopens it newest first.

#include "TCustomNavigatorForm.h"

#include <QList>
#include <QPair>
#include <QVariant>

class TReceptionNavigatorForm : public TCustomNavigatorForm {
    Q_OBJECT
public:
    explicit TReceptionNavigatorForm(QWidget *owner = nullptr);

    void SetSearchProps() override;
    // The documents statement with the condition of the filled keys; keeps their values
    // for FindButtonClick to bind.
    QString ParseSQL() override;
    void FindButtonClick(QObject *sender) override;
    void SearchVLEEditButtonClick(QObject *sender);
    void SearchVLEKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;

private:
    QList<QPair<QString, QVariant>> m_params; // name -> value, of the last ParseSQL
};
