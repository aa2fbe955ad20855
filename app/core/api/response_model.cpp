#include "response_model.h"

namespace tavrel::api {

EnvelopeHead EnvelopeHead::read(const Json& envelope)
{
    if (!envelope.is_object())
        throw json::JsonError(std::string("envelope: expected object, got ") + envelope.type_name());
    EnvelopeHead head;
    const auto code = envelope.find("errCode");
    if (code == envelope.end() || !code->is_number())
        throw json::JsonError(std::string("errCode: expected number, got ")
                              + (code == envelope.end() ? "nothing" : code->type_name()));
    if (code->is_number_float()) {
        const double value = code->get<double>();
        if (!std::isfinite(value) || std::fabs(value) > 9.0e15) throw json::JsonError("errCode: number out of range");
        head.errCode = qint64(std::trunc(value));
    } else if (code->is_number_unsigned()) {
        const auto value = code->get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw json::JsonError("errCode: number out of range");
        head.errCode = qint64(value);
    } else {
        head.errCode = code->get<qint64>();
    }
    const auto msg = envelope.find("msg");
    if (msg == envelope.end() || !msg->is_string())
        throw json::JsonError(std::string("msg: expected string, got ")
                              + (msg == envelope.end() ? "nothing" : msg->type_name()));
    head.msg = QString::fromStdString(msg->get<std::string>());
    return head;
}

ResponseFailure ResponseFailure::unexpected(const std::exception_ptr& error)
{
    return unexpected(QString::fromStdString(describeError(error)));
}

QString ResponseFailure::toString() const
{
    const auto trace = [](const std::optional<QString>& t) { return t ? *t : QStringLiteral("null"); };
    return when(
        [](const ApiFailure& f) {
            return QStringLiteral("ResponseFailure.api(code: %1, message: %2)").arg(QString::number(f.code), f.message);
        },
        [&](const DioErrorFailure& f) {
            return QStringLiteral("ResponseFailure.dioError(error: %1, stackTrace: %2)")
                .arg(f.error.toString(), trace(f.stackTrace));
        },
        [&](const UnexpectedFailure& f) {
            return QStringLiteral("ResponseFailure.unexpected(error: %1, stackTrace: %2)")
                .arg(f.error, trace(f.stackTrace));
        });
}

} // namespace tavrel::api
