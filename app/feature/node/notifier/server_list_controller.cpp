#include "server_list_controller.h"

#include <algorithm>
#include <set>

#include "base/async/async_value.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/core/api/http_types.h"
#include "app/core/widgets/country_flags.h"
#include "base/time/container_clock.h"

namespace tavrel::node {

std::vector<ServerSection> groupServerSections(const std::vector<Region>& regions)
{
    std::set<qint64> groups;
    for (const auto& region : regions)
        for (const auto& line : region.lines) groups.insert(line.group);

    std::vector<ServerSection> out;
    out.reserve(groups.size());
    for (const qint64 group : groups) {
        ServerSection section;
        section.group = group;
        bool titled = false;
        for (const auto& region : regions) {
            SectionRegion entry{region, {}};
            for (const auto& line : region.lines) {
                if (line.group != group) continue;
                if (!titled) {
                    section.title = line.name;
                    titled = true;
                }
                entry.lines.push_back(line);
            }
            if (!entry.lines.empty()) section.regions.push_back(std::move(entry));
        }
        out.push_back(std::move(section));
    }
    return out;
}

QColor lineGroupColor(qint64 group)
{
    if (group == 50) return QColor(0xFF06B6D4);
    if (group == 200) return QColor(0xFFF59E0B);
    return QColor(0xFF7C3AED);
}

QColor commercialAccent(bool dark)
{
    return dark ? QColor(0xFFCBD5E1) : QColor(0xFF526277);
}

bool isLineSelected(bool isAuto, const std::optional<QString>& selectedLineId, const QString& lineId)
{
    return !isAuto && selectedLineId && *selectedLineId == lineId;
}

QString regionSubtitle(const SectionRegion& entry)
{
    if (entry.lines.size() == 1) return entry.lines.front().name;
    return QString::number(entry.lines.size()) + QStringLiteral(" 条线路可选");
}

QString regionListFailureText(const api::ResponseFailure& failure)
{
    const auto* transport = std::get_if<api::DioErrorFailure>(&failure.variant());
    if (transport && transport->error.cause.type == api::FailureCause::Type::tooLarge)
        return QStringLiteral("地区列表过大（超过 %1 MiB），客户端无法加载").arg(api::kApiBodyLimit / (1024 * 1024));
    return QStringLiteral("请检查网络连接后重试");
}

// ---------------------------------------------------------------------------------------------

int ServerListRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> ServerListRows::roleNames() const
{
    return {{KindRole, "kind"},
            {KeyRole, "key"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {FlagRole, "flag"},
            {LineIdRole, "lineId"},
            {LineColorRole, "lineColor"},
            {CompactRole, "compact"},
            {LastRole, "last"},
            {SelectedRole, "selected"},
            {CardSelectedRole, "cardSelected"}};
}

void ServerListRows::reset(const std::vector<ServerSection>* sections)
{
    beginResetModel();
    m_sections = sections;
    m_rows.clear();
    m_headers.clear();
    if (sections) {
        const auto* flags = widgets::CountryFlags::create(nullptr, nullptr);
        m_headers.resize(sections->size());
        for (int s = 0; s < int(sections->size()); ++s) {
            const ServerSection& section = (*sections)[s];
            m_rows.push_back(Row{ServerListRowKind::Value::Section, s, 0, 0, false});
            m_headers[s].reserve(section.regions.size());
            for (int r = 0; r < int(section.regions.size()); ++r) {
                const SectionRegion& entry = section.regions[r];
                m_headers[s].emplace_back(flags->source(entry.region.isoCode.toUpper()), regionSubtitle(entry));
                const int lines = int(entry.lines.size());
                m_rows.push_back(Row{ServerListRowKind::Value::Header, s, r, 0, lines <= 1});
                if (lines > 1)
                    for (int l = 0; l < lines; ++l)
                        m_rows.push_back(Row{ServerListRowKind::Value::Line, s, r, l, l == lines - 1});
            }
        }
    }
    endResetModel();
}

void ServerListRows::setSelection(bool isAuto, std::optional<QString> lineId)
{
    m_isAuto = isAuto;
    m_lineId = std::move(lineId);
    if (!m_rows.empty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1), {SelectedRole, CardSelectedRole});
}

QVariant ServerListRows::data(const QModelIndex& index, int role) const
{
    if (!m_sections || !index.isValid() || index.row() >= int(m_rows.size())) return {};
    const Row& row = m_rows[size_t(index.row())];
    const ServerSection& section = (*m_sections)[size_t(row.section)];
    if (row.kind == ServerListRowKind::Value::Section) {
        // Every role has a value of its type: the view's rows take each as they are reused.
        switch (role) {
        case KindRole: return int(row.kind);
        case TitleRole: return section.title;
        case KeyRole:
        case SubtitleRole:
        case FlagRole:
        case LineIdRole: return QString();
        case LineColorRole: return QColor(Qt::transparent);
        case CompactRole:
        case LastRole:
        case SelectedRole:
        case CardSelectedRole: return false;
        default: return {};
        }
    }
    const SectionRegion& entry = section.regions[size_t(row.region)];
    const Line* line = entry.lines.empty() ? nullptr : &entry.lines[size_t(row.line)];
    const bool header = row.kind == ServerListRowKind::Value::Header;
    switch (role) {
    case KindRole: return int(row.kind);
    case KeyRole: return QString::number(row.section) + u'/' + QString::number(row.region);
    case TitleRole: return header ? entry.region.countryName : line->name;
    case SubtitleRole: return header ? m_headers[size_t(row.section)][size_t(row.region)].second : QString();
    case FlagRole: return header ? m_headers[size_t(row.section)][size_t(row.region)].first : QString();
    case LineIdRole: return line && (!header || entry.lines.size() == 1) ? line->lineId : QString();
    case LineColorRole: return line ? lineGroupColor(line->group) : QColor(Qt::transparent);
    case CompactRole: return entry.lines.size() == 1;
    case LastRole: return row.last;
    case SelectedRole: return line && (!header || entry.lines.size() == 1) && selected(line->lineId);
    case CardSelectedRole:
        return std::any_of(entry.lines.begin(), entry.lines.end(),
                           [this](const Line& l) { return selected(l.lineId); });
    default: return {};
    }
}

// ---------------------------------------------------------------------------------------------

QCoro::Task<> _applySelection(QPointer<di::Container> container, ServerChoice choice)
{
    if (!container) co_return;
    const auto service = container->read(vpn::vpnPersistenceServiceProvider);
    if (choice.isAuto) {
        container->notifier(vpn::isAutoConnectModeProvider)->set(true);
        container->notifier(vpn::selectedRegionProvider)->set(std::nullopt);
        container->notifier(vpn::selectedLineIdProvider)->set(std::nullopt);
        co_await service->saveAutoMode();
        co_return;
    }
    container->notifier(vpn::isAutoConnectModeProvider)->set(false);
    container->notifier(vpn::selectedRegionProvider)->set(choice.region);
    container->notifier(vpn::selectedLineIdProvider)->set(choice.lineId);
    // Named first: g++ 12 mishandles temporaries in a statement that awaits.
    const QString countryName = choice.region ? choice.region->countryName : QString();
    const QString isoCode = choice.region ? choice.region->isoCode : QString();
    const QString lineId = choice.lineId.value_or(QString());
    auto save = service->saveSelectedServer(countryName, isoCode, lineId);
    co_await std::move(save);
}

QCoro::Task<> _applyAndMaybeSwitch(QPointer<QObject> page, QPointer<di::Container> container, ServerChoice choice,
                                   std::function<void(ServerSelectResult)> close)
{
    if (!container) co_return;
    const bool wasConnected =
        container->read(vpn::vpnConnectionNotifierProvider).is<vpn::VpnConnectionState::Connected>();
    // Both read before anything is written: the write below makes every choice look unchanged.
    const bool autoNow = container->read(vpn::isAutoConnectModeProvider);
    const std::optional<QString> lineNow = container->read(vpn::selectedLineIdProvider);
    const bool unchanged = choice.isAuto ? autoNow : (!autoNow && lineNow == choice.lineId);

    auto apply = _applySelection(container, choice);
    co_await std::move(apply);
    if (!page || !container) co_return;
    if (close) close(ServerSelectResult{});
    if (wasConnected && !unchanged && container) {
        // Not awaited: the page is gone and the home page shows how the switch goes.
        container->notifier(vpn::vpnConnectionNotifierProvider)->switchConnection();
    }
}

// ---------------------------------------------------------------------------------------------

ServerListController::ServerListController(QObject* parent) : QObject(parent)
{ }

void ServerListController::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void ServerListController::classBegin()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

void ServerListController::attach()
{
    if (!m_container) return;
    const auto refresh = [this](const auto&) { update(); };
    m_nodes = m_container->listen(nodeNotifierProvider, std::function<void(const NodeState&)>(refresh));
    m_auto = m_container->listen(vpn::isAutoConnectModeProvider, std::function<void(const bool&)>(refresh));
    m_line =
        m_container->listen(vpn::selectedLineIdProvider, std::function<void(const std::optional<QString>&)>(refresh));
    update();
}

void ServerListController::update()
{
    if (!m_container) return;
    const NodeState state = m_container->read(nodeNotifierProvider);
    const bool isAuto = m_container->read(vpn::isAutoConnectModeProvider);
    const std::optional<QString> selectedLineId = m_container->read(vpn::selectedLineIdProvider);
    const View view =
        std::visit(overloaded{[](const NodeStateInitial&) { return View::Loading; },
                              [](const NodeStateLoading&) { return View::Loading; },
                              [](const NodeStateSuccess& s) { return s.regions.empty() ? View::Empty : View::List; },
                              [](const NodeStateError&) { return View::Error; }},
                   *state);
    // The list is grouped again only when the region list itself changed (a choice notifies up
    // to three providers, and a list of thousands of regions is not grouped for each). A reload
    // keeps the rows it had (hidden behind the loading view), so the same list coming back
    // changes nothing.
    if (state != m_grouped) {
        m_grouped = state;
        std::vector<ServerSection> sections;
        if (const auto* success = std::get_if<NodeStateSuccess>(state.get()))
            sections = groupServerSections(success->regions);
        else if (std::holds_alternative<NodeStateLoading>(*state)) sections = m_sections;
        if (sections != m_sections) {
            m_sections = std::move(sections);
            m_rows.reset(&m_sections);
            emit sectionsChanged();
        }
    }
    const auto* failed = std::get_if<NodeStateError>(state.get());
    const QString errorText = failed ? regionListFailureText(failed->failure) : QString();
    if (view != m_view || errorText != m_errorText) {
        m_view = view;
        m_errorText = errorText;
        emit viewChanged();
    }
    // In automatic mode the stored line marks nothing, so it is not a change of its own.
    const auto marked = [](bool automatic, const std::optional<QString>& id) {
        return automatic ? std::optional<QString>() : id;
    };
    const bool selectionMoved =
        isAuto != m_isAuto || marked(isAuto, selectedLineId) != marked(m_isAuto, m_selectedLineId);
    m_isAuto = isAuto;
    m_selectedLineId = selectedLineId;
    if (selectionMoved) {
        m_rows.setSelection(m_isAuto, m_selectedLineId);
        emit selectionChanged();
    }
}

ServerListController::View ServerListController::view() const
{
    return m_view;
}

bool ServerListController::loading() const
{
    return m_view == View::Loading;
}

QVariantList ServerListController::sections() const
{
    QVariantList out;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const auto& section = m_sections[s];
        QVariantList regions;
        for (size_t r = 0; r < section.regions.size(); ++r) {
            const auto& entry = section.regions[r];
            QVariantList lines;
            for (const auto& line : entry.lines)
                lines << QVariantMap{
                    {"lineId", line.lineId}, {"name", line.name}, {"color", lineGroupColor(line.group)}};
            regions << QVariantMap{{"key", QString::number(s) + u'/' + QString::number(r)},
                                   {"countryName", entry.region.countryName},
                                   {"isoCode", entry.region.isoCode},
                                   {"compact", entry.lines.size() == 1},
                                   {"subtitle", regionSubtitle(entry)},
                                   {"lines", lines}};
        }
        out << QVariantMap{{"group", section.group}, {"title", section.title}, {"regions", regions}};
    }
    return out;
}

QVariantMap ServerListController::selectedRegions() const
{
    QVariantMap out;
    for (size_t s = 0; s < m_sections.size(); ++s)
        for (size_t r = 0; r < m_sections[s].regions.size(); ++r)
            for (const auto& line : m_sections[s].regions[r].lines)
                if (isLineSelected(m_isAuto, m_selectedLineId, line.lineId))
                    out.insert(QString::number(s) + u'/' + QString::number(r), true);
    return out;
}

QVariantMap ServerListController::selectedLines() const
{
    QVariantMap out;
    for (const auto& section : m_sections)
        for (const auto& entry : section.regions)
            for (const auto& line : entry.lines)
                if (isLineSelected(m_isAuto, m_selectedLineId, line.lineId)) out.insert(line.lineId, true);
    return out;
}

void ServerListController::setDark(bool dark)
{
    if (m_dark == dark) return;
    m_dark = dark;
    emit darkChanged();
}

void ServerListController::refresh()
{
    if (!m_container) return;
    auto ticket = m_loadGate.enter(clockOf(m_container));
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket), m_container->notifier(nodeNotifierProvider)->loadNodeList());
}

bool regionListNeedsLoad(const NodeStateVariant& list, const vpn::VpnConnectionState& connection)
{
    if (std::holds_alternative<NodeStateInitial>(list)) return true;
    const auto* error = connection.as<vpn::VpnConnectionState::Error>();
    const auto* gone = error ? std::get_if<vpn::failure::LineGone>(&error->failure.kind()) : nullptr;
    const auto* loaded = std::get_if<NodeStateSuccess>(&list);
    if (!gone || !loaded) return false;
    return std::any_of(loaded->regions.begin(), loaded->regions.end(), [&](const Region& region) {
        return std::any_of(region.lines.begin(), region.lines.end(),
                           [&](const Line& line) { return line.lineId == gone->lineId; });
    });
}

void ServerListController::firstFrame()
{
    if (m_firstFrameDone || !m_container) return;
    m_firstFrameDone = true;
    // A list loaded earlier (home page start-up, an earlier visit) shows at once, not reloaded,
    // unless the service has withdrawn one of its lines since: that line is neither listed nor
    // chosen again.
    // The connection lives for the whole run once anything connected; none means no failure.
    const vpn::VpnConnectionState connection = m_container->exists(vpn::vpnConnectionNotifierProvider)
        ? m_container->read(vpn::vpnConnectionNotifierProvider)
        : vpn::VpnConnectionState(vpn::VpnConnectionState::Disconnected{});
    // No click: no gesture to wait out, only a load already running.
    if (!regionListNeedsLoad(*m_container->read(nodeNotifierProvider), connection)) return;
    if (auto ticket = m_loadGate.hold())
        widgets::ActionGate::holdDuring(std::move(ticket), m_container->notifier(nodeNotifierProvider)->loadNodeList());
}

void ServerListController::chooseAuto()
{
    choose(ServerChoice{true, std::nullopt, std::nullopt});
}

void ServerListController::chooseLine(const QString& regionKey, const QString& lineId)
{
    const int s = regionKey.section(u'/', 0, 0).toInt();
    const int r = regionKey.section(u'/', 1, 1).toInt();
    if (s < 0 || size_t(s) >= m_sections.size() || r < 0 || size_t(r) >= m_sections[s].regions.size()) return;
    const SectionRegion& entry = m_sections[s].regions[r];
    if (std::none_of(entry.lines.begin(), entry.lines.end(), [&](const Line& l) { return l.lineId == lineId; })) return;
    choose(ServerChoice{false, lineId, entry.region});
}

void ServerListController::choose(ServerChoice choice)
{
    if (!m_container) return;
    auto ticket = m_choiceGate.enter(clockOf(m_container));
    if (!ticket) return;
    QPointer<ServerListController> self(this);
    widgets::ActionGate::holdDuring(
        std::move(ticket),
        _applyAndMaybeSwitch(m_presence.get(), m_container, std::move(choice), [self](ServerSelectResult result) {
            if (self) emit self->closeRequested(QVariant::fromValue(result));
        }));
}

void ServerListController::detach()
{
    m_presence.reset();
}

} // namespace tavrel::node
