#pragma once

// Qt and UNO both hold texts as UTF-16: the conversion copies code units as they are.
#include <QString>
#include <rtl/ustring.hxx>

namespace office {

inline rtl::OUString toO(const QString& s)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size());
}

inline QString toQ(const rtl::OUString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

}  // namespace office
