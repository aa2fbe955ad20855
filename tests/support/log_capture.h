#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "base/logging/logger.h"

namespace tavrel::test {

/// Collects every record that passes the root filter, while it lives.
class LogCapture {
public:
    explicit LogCapture(logging::LogLevel minimum = logging::LogLevel::All) : m_printer(std::make_shared<Printer>())
    {
        logging::LogRoot::instance().setPrinter(m_printer, {minimum});
    }
    ~LogCapture() { logging::LoggerController::preInit(); }

    const std::vector<logging::LogRecord>& records() const { return m_printer->records; }
    /// Messages of the records, optionally only those of one logger.
    QStringList messages(const std::string& logger = {}) const
    {
        QStringList out;
        for (const auto& r : m_printer->records)
            if (logger.empty() || r.loggerName == logger) out << QString::fromStdString(r.message);
        return out;
    }
    void clear() { m_printer->records.clear(); }

private:
    struct Printer : logging::LogPrinter {
        std::vector<logging::LogRecord> records;
        void onLog(const logging::LogRecord& r) override { records.push_back(r); }
    };
    std::shared_ptr<Printer> m_printer;
};

} // namespace tavrel::test
