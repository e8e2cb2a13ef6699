/*
 * Turns a QVariant into the small set of types a channel carries, or checks that it already is
 * one. Both functions switch on the stored type and descend into lists and maps, so one
 * unsupported value at any depth rejects the whole tree. Converted output passes the check, while
 * the check turns away types that the conversion would still accept and widen, such as a plain
 * int.
 */
#include "engine/codec.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <limits>

namespace engine {

std::optional<QVariant> toCodecValue(const QVariant &value)
{
    // An invalid variant is the codec's null, so it succeeds with an empty QVariant; the empty
    // optional is kept for refusal.
    if (!value.isValid())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return QVariant();
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // Signed 64 bits end at 9223372036854775807. A cast of 9223372036854775808 would come out
        // negative, so it is refused instead.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(qint64(u));
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return QVariant(value.toDouble());
    case QMetaType::QString:
        return QVariant(value.toString());
    case QMetaType::QByteArray:
        return QVariant(value.toByteArray());
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant &item : value.toList()) {
            auto converted = toCodecValue(item);
            if (!converted)
                return std::nullopt;
            out.append(*converted);
        }
        return QVariant(out);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap out;
        // A hash becomes a map here too, so its entries come out in key order.
        const QVariantMap in = value.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it) {
            auto converted = toCodecValue(it.value());
            if (!converted)
                return std::nullopt;
            out.insert(it.key(), *converted);
        }
        return QVariant(out);
    }
    default:
        return std::nullopt;
    }
}

bool isCodecValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant &item : value.toList())
            if (!isCodecValue(item))
                return false;
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!isCodecValue(it.value()))
                return false;
        return true;
    }
    // Int, Float, QStringList and QVariantHash end here: they need converting first.
    default:
        return false;
    }
}

}  // namespace engine
