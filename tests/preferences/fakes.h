#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "base/platform/device_identifier.h"
#include "base/platform/device_info.h"
#include "base/platform/package_info.h"
#include "base/preferences/preference_store.h"
#include "base/time/clock.h"

namespace tavrel::test {

/// A memory store that remembers every operation and can refuse writes.
class RecordingStore final : public PreferenceStore {
public:
    std::optional<QVariant> get(const QString& key) const override { return m_inner.get(key); }
    bool set(const QString& key, const QVariant& value) override
    {
        ops << "set " + key;
        return !refuseWrites && m_inner.set(key, value);
    }
    bool remove(const QString& key) override
    {
        ops << "remove " + key;
        return !refuseWrites && m_inner.remove(key);
    }
    bool clear() override
    {
        ops << "clear";
        return !refuseWrites && m_inner.clear();
    }
    QStringList keys() const override { return m_inner.keys(); }

    QStringList ops;
    bool refuseWrites = false;

private:
    MemoryPreferenceStore m_inner;
};

/// Package information with fixed values.
class FakePackageInfo final : public platform::PackageInfoSource {
public:
    explicit FakePackageInfo(platform::PackageInfo info, bool fail = false) : m_info(std::move(info)), m_fail(fail) {}
    QCoro::Task<platform::PackageInfo> read() override
    {
        if (m_fail) throw std::runtime_error("package information unavailable");
        co_return platform::PackageInfo(m_info); // a copy: co_return would move from the member
    }

private:
    platform::PackageInfo m_info;
    bool m_fail;
};

class FakeDeviceInfo final : public platform::DeviceInfo {
public:
    QCoro::Task<QString> operatingSystemVersion() override { co_return QStringLiteral("Windows 10 Pro 10.0 (Build 19045)"); }
};

/// A device-identifier plug-in that answers after `delay` on `clock`, or fails.
class FakeDeviceIdentifier final : public platform::DeviceIdentifier {
public:
    FakeDeviceIdentifier(Clock& clock, Millis delay, std::optional<QString> answer)
        : m_clock(&clock), m_delay(delay), m_answer(std::move(answer))
    {
    }
    QCoro::Task<QString> consistentUdid() override
    {
        ++calls;
        if (m_delay.count() > 0) co_await m_clock->sleep(m_delay);
        if (!m_answer) throw std::runtime_error("getUDID failed");
        co_return QString(*m_answer);
    }
    int calls = 0;

private:
    Clock* m_clock;
    Millis m_delay;
    std::optional<QString> m_answer;
};

} // namespace tavrel::test
