#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <expected>

namespace tavrel::speed_test {

/// The head of one HTTP/1.1 response on a download connection.
struct DownloadHead {
    int status = 0;
    /// The body's length; -1 when the head gives none.
    qint64 contentLength = -1;
    bool chunked = false;
    /// False when the server closes the connection after this response.
    bool keepAlive = true;
    /// Where a redirect points.
    QByteArray location;

    /// Whether a body follows the head (a reply to GET).
    bool hasBody() const { return status != 204 && status != 304 && (status < 100 || status >= 200); }
};

/// The head of a response, from its status line to the empty line (excluded): the reason when
/// it is not one.
std::expected<DownloadHead, QString> parseDownloadHead(QByteArrayView head);

/// Reads the responses a download connection brings, in pieces of any size: each head whole,
/// then the body, whose bytes it only counts (chunk framing not included).
class HttpDownloadStream {
public:
    /// A head longer than this is refused.
    static constexpr qsizetype kMaxHead = 64 * 1024;
    /// A chunk-size or trailer line longer than this is refused.
    static constexpr qsizetype kMaxLine = 4 * 1024;

    /// What one piece brought.
    struct Step {
        /// Body bytes in the piece.
        qint64 bodyBytes = 0;
        /// The piece completed a head: read it with head(). The piece's rest was not read; feed
        /// it again (after `consumed`) once the head is dealt with. An interim head (1xx) is
        /// followed by the real one on its own.
        bool headReady = false;
        /// The response ended (with `consumed` bytes of the piece): restart() before the next.
        bool ended = false;
        /// How much of the piece was read.
        qsizetype consumed = 0;
        /// Not empty when the stream cannot be read on; nothing more may be fed.
        QString error;
    };

    /// Reads the next bytes of the connection.
    Step feed(const char* data, qsizetype size);
    /// The head of the response being read, once a step reported it.
    const DownloadHead& head() const { return m_head; }
    /// Ready for the next response on the same connection.
    void restart();
    /// Whether the connection's close is the body's end (a head with neither length nor chunks).
    bool endsWithClose() const { return m_state == State::bodyToClose; }
    /// Whether nothing of a response has arrived since the last restart().
    bool idle() const { return m_state == State::head && m_line.isEmpty(); }

private:
    enum class State { head, bodySized, bodyToClose, chunkSize, chunkData, chunkDataEnd, trailer, ended, failed };

    Step fail(Step step, QString reason);
    /// Collects one line (to its LF) into m_line; true once it is whole. Refuses long lines.
    bool takeLine(const char*& at, const char* end, qsizetype limit, bool& tooLong);

    State m_state = State::head;
    DownloadHead m_head;
    QByteArray m_line;
    qint64 m_left = 0;
};

} // namespace tavrel::speed_test
