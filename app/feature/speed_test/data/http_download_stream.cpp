#include "http_download_stream.h"

#include <QList>
#include <cstring>
#include <limits>

namespace tavrel::speed_test {

namespace {

/// A run of decimal digits as a non-negative count, or -1.
qint64 decimal(QByteArrayView text)
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 18) return -1;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

/// A chunk-size line's size (extensions after ';' ignored), or -1.
qint64 chunkSize(QByteArrayView line)
{
    const qsizetype semicolon = line.indexOf(';');
    if (semicolon >= 0) line = line.first(semicolon);
    line = line.trimmed();
    if (line.isEmpty() || line.size() > 15) return -1;
    qint64 value = 0;
    for (char c : line) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool hasToken(QByteArrayView list, QByteArrayView token)
{
    for (QByteArrayView part : QByteArray(list.data(), list.size()).split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

std::expected<DownloadHead, QString> parseDownloadHead(QByteArrayView head)
{
    const QList<QByteArray> lines = QByteArray(head.data(), head.size()).split('\n');
    QByteArrayView status = lines.first();
    if (status.endsWith('\r')) status.chop(1);
    // HTTP/1.x NNN reason
    if (!status.startsWith("HTTP/1.") || status.size() < 12 || status[8] != ' ')
        return std::unexpected(QStringLiteral("not an HTTP/1 response"));
    const qint64 code = decimal(status.sliced(9, 3));
    if (code < 100 || code > 599 || (status.size() > 12 && status[12] != ' '))
        return std::unexpected(QStringLiteral("bad status line"));

    DownloadHead out;
    out.status = int(code);
    const bool http10 = status[7] == '0';
    out.keepAlive = !http10;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArrayView line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return std::unexpected(QStringLiteral("bad header line"));
        const QByteArrayView name = line.first(colon).trimmed();
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            const qint64 length = decimal(value);
            if (length < 0 || (out.contentLength >= 0 && out.contentLength != length))
                return std::unexpected(QStringLiteral("bad Content-Length"));
            out.contentLength = length;
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            if (hasToken(value, "chunked")) out.chunked = true;
            else if (!hasToken(value, "identity"))
                return std::unexpected(QStringLiteral("unsupported Transfer-Encoding"));
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            if (hasToken(value, "close")) out.keepAlive = false;
            else if (hasToken(value, "keep-alive")) out.keepAlive = true;
        } else if (name.compare("location", Qt::CaseInsensitive) == 0) {
            out.location = value.toByteArray();
        }
    }
    // Chunks decide the length where both are given.
    if (out.chunked) out.contentLength = -1;
    return out;
}

HttpDownloadStream::Step HttpDownloadStream::fail(Step step, QString reason)
{
    m_state = State::failed;
    step.error = std::move(reason);
    return step;
}

void HttpDownloadStream::restart()
{
    m_state = State::head;
    m_head = {};
    m_line.clear();
    m_left = 0;
}

bool HttpDownloadStream::takeLine(const char*& at, const char* end, qsizetype limit, bool& tooLong)
{
    const char* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
    const char* stop = lf ? lf + 1 : end;
    if (m_line.size() + (stop - at) > limit) {
        tooLong = true;
        return false;
    }
    m_line.append(at, stop - at);
    at = stop;
    return lf != nullptr;
}

HttpDownloadStream::Step HttpDownloadStream::feed(const char* data, qsizetype size)
{
    Step step;
    const char* at = data;
    const char* const end = data + size;
    const auto done = [&] {
        step.consumed = at - data;
        return step;
    };
    while (at < end || m_state == State::chunkDataEnd) {
        switch (m_state) {
        case State::failed: return fail(step, QStringLiteral("the stream has failed"));
        case State::ended: return done();
        case State::head: {
            // A head ends at its first empty line; lines may end in CRLF or LF.
            bool tooLong = false;
            while (at < end) {
                if (!takeLine(at, end, kMaxHead, tooLong)) break;
                if (m_line.endsWith("\n\n") || m_line.endsWith("\n\r\n")) {
                    auto head = parseDownloadHead(m_line);
                    m_line.clear();
                    if (!head) return fail(step, head.error());
                    m_head = *head;
                    if (m_head.status < 200) {
                        // An interim answer (100 Continue): the real one follows.
                        step.headReady = true;
                        return done();
                    }
                    if (!m_head.hasBody()) {
                        m_state = State::ended;
                        step.ended = true;
                    } else if (m_head.chunked) {
                        m_state = State::chunkSize;
                    } else if (m_head.contentLength >= 0) {
                        m_left = m_head.contentLength;
                        m_state = State::bodySized;
                        if (m_left == 0) {
                            m_state = State::ended;
                            step.ended = true;
                        }
                    } else {
                        m_state = State::bodyToClose;
                    }
                    step.headReady = true;
                    return done();
                }
                // A lone empty first line (a keep-alive's stray CRLF) is no head.
                if (m_line == "\r\n" || m_line == "\n") m_line.clear();
            }
            if (tooLong) return fail(step, QStringLiteral("response head too long"));
            return done();
        }
        case State::bodySized: {
            const qint64 n = std::min<qint64>(m_left, end - at);
            step.bodyBytes += n;
            at += n;
            m_left -= n;
            if (m_left == 0) {
                m_state = State::ended;
                step.ended = true;
                return done();
            }
            break;
        }
        case State::bodyToClose:
            step.bodyBytes += end - at;
            at = end;
            break;
        case State::chunkSize: {
            bool tooLong = false;
            if (!takeLine(at, end, kMaxLine, tooLong)) {
                if (tooLong) return fail(step, QStringLiteral("chunk size line too long"));
                return done();
            }
            const qint64 n = chunkSize(m_line);
            m_line.clear();
            if (n < 0) return fail(step, QStringLiteral("bad chunk size"));
            m_left = n;
            m_state = n == 0 ? State::trailer : State::chunkData;
            break;
        }
        case State::chunkData: {
            const qint64 n = std::min<qint64>(m_left, end - at);
            step.bodyBytes += n;
            at += n;
            m_left -= n;
            if (m_left == 0) m_state = State::chunkDataEnd;
            break;
        }
        case State::chunkDataEnd: {
            // CRLF (or a bare LF) closes each chunk's data.
            if (at == end) return done();
            if (m_line.isEmpty() && *at == '\r') {
                m_line = "\r";
                ++at;
                break;
            }
            if (*at != '\n') return fail(step, QStringLiteral("chunk not followed by CRLF"));
            ++at;
            m_line.clear();
            m_state = State::chunkSize;
            break;
        }
        case State::trailer: {
            bool tooLong = false;
            if (!takeLine(at, end, kMaxLine, tooLong)) {
                if (tooLong) return fail(step, QStringLiteral("trailer line too long"));
                return done();
            }
            const bool last = m_line == "\r\n" || m_line == "\n";
            m_line.clear();
            if (last) {
                m_state = State::ended;
                step.ended = true;
                return done();
            }
            break;
        }
        }
    }
    return done();
}

} // namespace tavrel::speed_test
