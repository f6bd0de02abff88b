/*
 * Passes the signals of one dataset on as the source's own, so listeners connected to the source
 * keep their connections when its dataset is swapped.
 */
#include "TDataSource.h"

TDataSource::TDataSource(QObject *parent, TDataSet *dataSet) : QObject(parent)
{
    SetDataSet(dataSet);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // Dropped before the new links are made, or the former dataset would still be heard.
    for (const auto &link : m_links)
        disconnect(link);
    m_links.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_links << connect(dataSet, &TDataSet::activeChanged, this, &TDataSource::activeChanged)
                << connect(dataSet, &TDataSet::stateChanged, this, &TDataSource::stateChanged)
                << connect(dataSet, &TDataSet::recordChanged, this, &TDataSource::recordChanged)
                << connect(dataSet, &TDataSet::dataSetChanged, this, &TDataSource::dataSetChanged)
                << connect(dataSet, &TDataSet::scrolled, this, &TDataSource::scrolled)
                << connect(dataSet, &TDataSet::rowInserted, this, &TDataSource::rowInserted)
                << connect(dataSet, &TDataSet::rowRemoved, this, &TDataSource::rowRemoved);
    }
    // Sent for a null dataset too: after any swap, listeners must re-read everything.
    emit dataSetChanged();
}
