/*
 * Converts between Qt strings and two Cyrillic code pages through iconv, with UTF-8 as the
 * intermediate form, so one byte-level loop serves both directions.
 */
#include "platform/Cp1251.h"

#include "platform/AppError.h"

#include <cerrno>
#include <iconv.h>

namespace {

QByteArray convert(const char* to, const char* from, const QByteArray& in)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw AppError(QString("Нет преобразования кодировки %1 → %2.").arg(from, to));
    // Ten input bytes get 56; the extra 16 keep the size above zero, so doubling it always gains
    // room.
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        // Even a failed call moves the pointers and counts past what it converted, so the next
        // pass resumes there.
        if (::iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            // Taken as an offset because resize may move the buffer.
            const auto used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
        } else {
            // EILSEQ or EINVAL: a byte sequence the source encoding cannot have. Skip one byte.
            ++src;
            --srcLeft;
        }
    }
    ::iconv_close(cd);
    // Drops the uninitialized tail.
    out.truncate(dst - out.data());
    return out;
}

}  // namespace

QByteArray toCp1251(const QString& text) { return convert("WINDOWS-1251//TRANSLIT", "UTF-8", text.toUtf8()); }

QString fromCp1251(const QByteArray& bytes) { return QString::fromUtf8(convert("UTF-8", "WINDOWS-1251", bytes)); }

QString fromCp866(const QByteArray& bytes) { return QString::fromUtf8(convert("UTF-8", "CP866", bytes)); }
