#pragma once
// QVariant's isNull() and typeId() are calls into Qt. Loops over every cell of a result (a fetch,
// a locate) ask them millions of times, so these read the variant's own header instead.

#include <QMetaType>
#include <QVariant>

#include <initializer_list>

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

// A native handle a Qt SQL driver or result hands out (QSqlDriver::handle(), QSqlResult::handle()),
// when it is of one of the named types (a driver may name a struct by its typedef or its tag);
// null otherwise.
template <typename Handle>
Handle nativeHandle(const QVariant &handle, std::initializer_list<const char *> typeNames)
{
    if (!handle.isValid())
        return nullptr;
    for (const char *name : typeNames)
        if (qstrcmp(handle.typeName(), name) == 0)
            return *static_cast<const Handle *>(handle.constData());
    return nullptr;
}
