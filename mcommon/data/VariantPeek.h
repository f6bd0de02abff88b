#pragma once
// QVariant's isNull() and typeId() are calls into Qt. Loops over every cell of a result (a fetch,
// a locate) ask them millions of times, so these read the variant's own header instead.

#include <QMetaType>
#include <QVariant>

inline bool variantIsNull(const QVariant &v)
{
    const QVariant::Private &d = v.data_ptr();
    return d.is_null || !d.typeInterface();
}

template <typename T>
inline bool variantHolds(const QVariant &v)
{
    const QVariant::Private &d = v.data_ptr();
    return !d.is_null && d.typeInterface() == QMetaType::fromType<T>().iface();
}
