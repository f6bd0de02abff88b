#pragma once
// What the console shows of a module: the snap-in factory, the snap-in that describes the
// module, its viewer (the frame in the centre of the module's page) and its navigator (the
// panel beside it), and a page of the host's options dialog. The base classes keep what the
// interfaces report; a module overrides the Internal* operations to make and free its frames.
//
// Lifetimes: everything here is held by std::shared_ptr. The factory keeps the snap-in, the
// snap-in keeps its viewer and navigator, and each of them keeps the console. The host drops
// its own references, frees the frames (FreeFrame) and only then stops the package.

#include "MInterfaces.h"
#include "TActionList.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class TDataSet;

class ISnapin : public virtual IInterface {
public:
    static constexpr QUuid IID{0x5C0B7A31, 0x2E64, 0x4F1D, 0x9A, 0x3B, 0x71, 0xD2, 0x0C, 0x4E, 0x88, 0x15};
    virtual TDataSet *GetDataSet() = 0;
    virtual QString GetDescription() = 0;
    virtual QImage GetImage() = 0;
    virtual QString GetName() = 0;
    virtual int GetSnapinType() = 0;
};

class ISnapinFactory : public virtual IInterface {
public:
    static constexpr QUuid IID{0x9E41F0C2, 0x6A3D, 0x4B57, 0xB0, 0x1E, 0x2F, 0x93, 0x6C, 0x5A, 0xD4, 0x07};
    // The snap-in for the host's console.
    virtual std::shared_ptr<ISnapin> CreateSnapin(const std::shared_ptr<IConsole> &console) = 0;
};

class IViewer : public virtual IInterface {
public:
    static constexpr QUuid IID{0x308DC058, 0x773F, 0x4EB7, 0xA0, 0x4E, 0x67, 0x72, 0xC8, 0xA3, 0x5D, 0x60};
    // Makes the module ready to show its data; snapin may be null.
    virtual void Load(const std::shared_ptr<ISnapin> &snapin) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The frame's actions (the page's tool bar and menu), or null while there is no frame.
    virtual TActionList *GetActionList() = 0;
    // The frame, made on the first request; the host embeds it and never deletes it.
    virtual QWidget *GetFrame() = 0;
    // Frees the frame, if there is one. The host calls it before it stops the package.
    virtual void FreeFrame() = 0;
};

class INavigable : public virtual IInterface {
public:
    static constexpr QUuid IID{0xAAFF7BDF, 0x545F, 0x48E3, 0x94, 0x86, 0x96, 0x55, 0x67, 0x89, 0x06, 0xC3};
    virtual void ShowNavigator() = 0;
    virtual void HideNavigator() = 0;
    virtual QWidget *GetFrame() = 0;
    virtual void FreeFrame() = 0;
};

// A page of the host's options dialog.
class IOptionsTab : public virtual IInterface {
public:
    static constexpr QUuid IID{0x29280858, 0x1CC9, 0x415D, 0xB0, 0xE5, 0x46, 0x68, 0xE3, 0xCC, 0xEC, 0x11};
    // A new frame without an owner; the host shows it on a tab until DestroyFrame.
    virtual QWidget *CreateFrame() = 0;
    virtual void DestroyFrame() = 0;
    // True when the page's values may be stored.
    virtual bool CheckValues() = 0;
    // Stores the page's values.
    virtual void Update() = 0;
    virtual QString GetTabCaption() = 0;
};

class TCustomSnapinFactory : public TInterfacedObject, public ISnapinFactory {
public:
    TCustomSnapinFactory() = default;
    // The base hands out the snap-in it keeps, or null.
    std::shared_ptr<ISnapin> CreateSnapin(const std::shared_ptr<IConsole> &console) override;

protected:
    bool Implements(const QUuid &iid) const override { return iid == ISnapinFactory::IID; }
    std::shared_ptr<ISnapin> FSnapin;
};

class TCustomSnapin : public TInterfacedObject, public ISnapin {
public:
    // dataSet is set before anything else, so a subclass can hand over its data set first.
    explicit TCustomSnapin(std::shared_ptr<IConsole> console, TDataSet *dataSet = nullptr);

    virtual TDataSet *GetDataSet() override { return FDataSet; }
    virtual QString GetDescription() override { return FDescription; }
    virtual QImage GetImage() override { return FImage; }
    virtual QString GetName() override { return FName; }
    virtual int GetSnapinType() override { return FSnapinType; }
    const std::shared_ptr<IConsole> &Console() const { return FConsole; }

protected:
    bool Implements(const QUuid &iid) const override { return iid == ISnapin::IID; }

    TDataSet *FDataSet = nullptr;
    std::shared_ptr<IConsole> FConsole;
    QString FDescription;
    QImage FImage;
    QString FName;
    int FSnapinType = 0;
};

// Makes and frees one frame through the subclass's Internal* operations; the frame is null
// while there is none, also when the host's window deleted it first.
class TFrameHolder {
protected:
    explicit TFrameHolder(std::shared_ptr<IConsole> console) : FConsole(std::move(console)) {}
    virtual ~TFrameHolder();
    // Sets FFrame.
    virtual void InternalCreateFrame() {}
    virtual void InternalDestroyFrame();
    QWidget *frame();
    void freeFrame();
    void showFrame();
    void hideFrame();

    std::shared_ptr<IConsole> FConsole;
    QPointer<QWidget> FFrame;
};

class TCustomViewer : public TInterfacedObject, public IViewer, protected TFrameHolder {
public:
    explicit TCustomViewer(std::shared_ptr<IConsole> console) : TFrameHolder(std::move(console)) {}

    void Load(const std::shared_ptr<ISnapin> &snapin) override { Q_UNUSED(snapin) }
    // Makes the frame if there is none yet, then shows it.
    void Show() override { showFrame(); }
    void Hide() override { hideFrame(); }
    TActionList *GetActionList() override { return FActionList; }
    QWidget *GetFrame() override { return frame(); }
    void FreeFrame() override;

    int Tag() const { return FTag; }
    const std::shared_ptr<IConsole> &Console() const { return FConsole; }

protected:
    bool Implements(const QUuid &iid) const override { return iid == IViewer::IID; }

    QPointer<TActionList> FActionList; // set with FFrame
    int FTag = 0;
};

class TCustomNavigator : public TInterfacedObject, public INavigable, protected TFrameHolder {
public:
    explicit TCustomNavigator(std::shared_ptr<IConsole> console) : TFrameHolder(std::move(console)) {}

    void ShowNavigator() override { showFrame(); }
    void HideNavigator() override { hideFrame(); }
    QWidget *GetFrame() override { return frame(); }
    void FreeFrame() override { freeFrame(); }
    const std::shared_ptr<IConsole> &Console() const { return FConsole; }

protected:
    bool Implements(const QUuid &iid) const override { return iid == INavigable::IID; }
};

// A package says it is one in its Qt plugin metadata, with this IID; the host reads it from the
// file before loading the library: Q_PLUGIN_METADATA(IID "rs.morvane.Package/1" FILE "package.json").
inline constexpr char kMorvanePackageIid[] = "rs.morvane.Package/1";

// What a package exports, as plain C symbols the host resolves by name.
extern "C" {
typedef void (*TUnitProc)();
struct TPackageUnitEntry {
    const char *Name;
    TUnitProc Init;  // null: nothing to do at start
    TUnitProc FInit; // null: nothing to do at stop
};
struct TPackageInfoTable {
    int UnitCount;
    const TPackageUnitEntry *UnitInfo;
};
typedef void (*TPackageInitializeProc)();
typedef void (*TPackageFinalizeProc)();
typedef const TPackageInfoTable *(*TGetPackageInfoTableProc)();
}
// Returns a C++ reference; the host and the packages are built by one compiler.
using TGetSnapinFactoryProc = std::shared_ptr<ISnapinFactory> (*)();
