#pragma once
// The mark that makes this library a Morvane package: Qt plugin metadata, which the host reads
// from the file before it loads the library (and so before any of its code runs).

#include <QObject>

class TReceptionPackageMark : public QObject {
    Q_OBJECT
    // The IID is the host's kMorvanePackageIid (MSnapins.h).
    Q_PLUGIN_METADATA(IID "rs.morvane.Package/1" FILE "package.json")
};
