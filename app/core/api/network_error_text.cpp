#include "network_error_text.h"

namespace tavrel::api {

QString networkErrorText(QNetworkReply::NetworkError error, const QString& platformText)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("连接被拒绝");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("服务器关闭了连接");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("找不到主机（域名无法解析）");
    case QNetworkReply::TimeoutError: return QStringLiteral("连接超时");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("已取消");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("安全连接失败（证书无效或不受信任）");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("网络暂时不可用");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError: return QStringLiteral("代理连接失败");
    case QNetworkReply::ProtocolUnknownError: return QStringLiteral("不支持的协议");
    case QNetworkReply::ProtocolFailure: return QStringLiteral("服务器的应答不符合 HTTP 协议");
    default: return platformText.isEmpty() ? QStringLiteral("网络错误") : QStringLiteral("网络错误: ") + platformText;
    }
}

QString socketErrorText(QAbstractSocket::SocketError error, const QString& platformText)
{
    using S = QAbstractSocket;
    using N = QNetworkReply;
    N::NetworkError same = N::UnknownNetworkError;
    switch (error) {
    case S::ConnectionRefusedError: same = N::ConnectionRefusedError; break;
    case S::RemoteHostClosedError: same = N::RemoteHostClosedError; break;
    case S::HostNotFoundError: same = N::HostNotFoundError; break;
    case S::SocketTimeoutError: same = N::TimeoutError; break;
    case S::SslHandshakeFailedError: same = N::SslHandshakeFailedError; break;
    case S::NetworkError:
    case S::TemporaryError: same = N::TemporaryNetworkFailureError; break;
    case S::ProxyAuthenticationRequiredError:
    case S::ProxyConnectionRefusedError:
    case S::ProxyConnectionClosedError:
    case S::ProxyConnectionTimeoutError:
    case S::ProxyNotFoundError:
    case S::ProxyProtocolError: same = N::ProxyConnectionRefusedError; break;
    default: break;
    }
    return networkErrorText(same, platformText);
}

QString hostLookupErrorText(QHostInfo::HostInfoError error, const QString& platformText)
{
    if (error == QHostInfo::HostNotFound) return networkErrorText(QNetworkReply::HostNotFoundError, platformText);
    return networkErrorText(QNetworkReply::UnknownNetworkError, platformText);
}

} // namespace tavrel::api
