#include "TDataLinks.h"

#include "TDataSet.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TDataLink *> &links()
{
    static std::vector<TDataLink *> all;
    return all;
}

bool registered(const TDataLink *link)
{
    const auto &all = links();
    return std::find(all.begin(), all.end(), link) != all.end();
}

} // namespace

TDataLink::TDataLink()
{
    TDataSet::SetPendingEditsFlusher(&FlushEdits); // every post and row change writes typed text first
    links().push_back(this);
}

TDataLink::~TDataLink()
{
    auto &all = links();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void FlushEdits(TDataSet &dataSet)
{
    // A copy: writing a field notifies controls, and one may be destroyed on the way.
    const std::vector<TDataLink *> snapshot = links();
    for (TDataLink *link : snapshot)
        if (registered(link) && link->LinkedDataSet() == &dataSet && link->HasPendingEdit())
            link->UpdateRecord();
}

