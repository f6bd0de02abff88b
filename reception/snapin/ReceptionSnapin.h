#pragma once
// What the host sees of the module: the snap-in (name, icon, data set, the options page), the
// viewer that puts the document list into the console and connects the data module, and the
// navigator that puts the search panel beside it.

#include "MSnapins.h"

class TReceptionSnapin : public TCustomSnapin, public IOptionsTab {
public:
    explicit TReceptionSnapin(std::shared_ptr<IConsole> console);
    ~TReceptionSnapin() override;

    // Besides its own interfaces, hands out the viewer for IViewer and the navigator for INavigable.
    std::shared_ptr<IInterface> queryInterface(const QUuid &iid) override;

    QWidget *CreateFrame() override;
    void DestroyFrame() override;
    bool CheckValues() override;
    void Update() override;
    QString GetTabCaption() override;

protected:
    bool Implements(const QUuid &iid) const override;

private:
    std::shared_ptr<IViewer> FViewer;
    std::shared_ptr<INavigable> FNavigator;
};

class TReceptionViewer : public TCustomViewer {
public:
    explicit TReceptionViewer(std::shared_ptr<IConsole> console);

    void Load(const std::shared_ptr<ISnapin> &snapin) override;
    void Show() override;
    void Hide() override;

protected:
    void InternalCreateFrame() override;
};

class TReceptionNavigator : public TCustomNavigator {
public:
    using TCustomNavigator::TCustomNavigator;

protected:
    void InternalCreateFrame() override;
};
