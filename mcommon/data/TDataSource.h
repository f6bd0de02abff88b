#pragma once
// What controls bind to: one dataset at a time, its notifications passed on. A control that
// binds to the source instead of the dataset follows a dataset swapped under it.

#include "TDataSet.h"

#include <QObject>
#include <QPointer>

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr, TDataSet *dataSet = nullptr);

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    TDataSetState State() const { return m_dataSet ? m_dataSet->State() : TDataSetState::Inactive; }

signals:
    void activeChanged(bool active);
    void stateChanged(TDataSetState state);
    void recordChanged(TField *field);
    void dataSetChanged();
    void scrolled();
    void rowInserted(int position);
    void rowRemoved(int position);

private:
    QPointer<TDataSet> m_dataSet;
    QList<QMetaObject::Connection> m_links;
};
