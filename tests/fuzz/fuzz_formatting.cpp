// Fuzz target for FormatFloat and FormatDateTime. Pictures come from form files and user
// settings, so no picture may crash, hang, or give output out of proportion to its length.
//
// Input layout: [8 bytes double][8 bytes msecs since epoch][picture as UTF-8]; a shorter input
// is padded with zero bytes.

#include "Formatting.h"

#include <QTimeZone>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Output bounds. A number adds at most 309 integer digits and their separators to what the
// picture itself spells; a date token spells at most a long date.
qsizetype floatBound(qsizetype pictureSize)
{
    return 2 * pictureSize + 450;
}

qsizetype dateBound(qsizetype pictureSize)
{
    return 64 * (pictureSize + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char head[16] = {};
    const size_t headSize = size < sizeof head ? size : sizeof head;
    if (headSize > 0)
        std::memcpy(head, data, headSize);
    double number;
    std::memcpy(&number, head, sizeof number);
    qint64 msecs;
    std::memcpy(&msecs, head + 8, sizeof msecs);
    const QString picture = QString::fromUtf8(reinterpret_cast<const char *>(data) + headSize,
                                              qsizetype(size - headSize));

    // Raw bits are mostly huge or tiny; an everyday amount from the same bits too.
    const double amount = double(qint32(msecs)) / 100.0;
    for (double value : {number, amount, -amount})
        require(FormatFloat(picture, value).size() <= floatBound(picture.size()));

    const QDateTime raw = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
    const qint64 day = qint64(quint64(msecs) % 200000);
    const QDateTime ordinary(QDate(1900, 1, 1).addDays(day),
                             QTime::fromMSecsSinceStartOfDay(int(quint64(msecs >> 20) % 86400000)),
                             QTimeZone::utc());
    for (const QDateTime &when : {raw, ordinary})
        require(FormatDateTime(picture, when).size() <= dateBound(picture.size()));

    // The same picture as the locale's own pictures: 'c', 't', 'ddddd' ... then expand it
    // inside itself, which must stop after one level.
    const QString inner = picture.left(64);
    TFormatSettings settings = defaultFormatSettings();
    settings.shortDateFormat = settings.longDateFormat = inner;
    settings.shortTimeFormat = settings.longTimeFormat = inner;
    require(FormatDateTime(inner, ordinary, settings).size()
            <= dateBound(inner.size()) * (inner.size() + 1));
    return 0;
}
