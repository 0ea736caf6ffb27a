/*
 * Runs one step so that no exception escapes it: any exception becomes false, a message for the
 * user and a log line with the exception's own text.
 */
#include "foundation/guarded.h"

#include "foundation/log.h"

#include <exception>
#include <new>

namespace fw {

bool RunGuarded(const QString &failed, QString *error, const std::function<bool(QString *error)> &work)
{
    QString what;
    QString message = failed;
    try {
        return work(error);
    } catch (const std::bad_alloc &) {
        what = QStringLiteral("内存不足");
        message = QStringLiteral("内存不足，%1").arg(failed);
    } catch (const std::exception &e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
        what = QStringLiteral("未知异常");
    }
    WriteToLog(QStringLiteral("%1（%2）").arg(failed, what));
    if (error)
        *error = message;
    return false;
}

} // namespace fw
