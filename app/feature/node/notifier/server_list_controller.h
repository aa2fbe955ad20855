#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/widgets/action_gate.h"
#include "app/core/widgets/page_views.h"
#include "base/di/container.h"
#include "app/core/node/node_models.h"
#include "app/core/vpn/vpn_connection_state.h"
#include "app/feature/node/notifier/node_notifier.h"

namespace tavrel::node {

/// What the region list page closes with after a choice; it carries nothing.
struct ServerSelectResult {
    bool operator==(const ServerSelectResult&) const = default;
};

/// One region as a section lists it: the region as loaded and its lines of that section's group.
struct SectionRegion {
    Region region;
    std::vector<Line> lines;
    bool operator==(const SectionRegion&) const = default;
};

/// One line group of the region list.
struct ServerSection {
    qint64 group = 0;
    /// The name of the first line of the group, scanning regions and lines in order.
    QString title;
    /// Every region with at least one line of the group, in list order.
    std::vector<SectionRegion> regions;
    bool operator==(const ServerSection&) const = default;
};

/// The list grouped by line group: groups ascending as numbers, a region once per group it has
/// lines in, with only that group's lines.
std::vector<ServerSection> groupServerSections(const std::vector<Region>& regions);

/// The dot colour of a line of `group`: cyan for 50, amber for 200, violet for any other.
QColor lineGroupColor(qint64 group);
/// The colour that marks what is selected on the page.
QColor commercialAccent(bool dark);
/// A line is selected when automatic mode is off and its id is the selected one; only the id
/// counts, so one id appearing in several places marks them all.
bool isLineSelected(bool isAuto, const std::optional<QString>& selectedLineId, const QString& lineId);
/// " 条线路可选" after the count for an open card, the line's name for a compact one.
QString regionSubtitle(const SectionRegion& entry);

/// The text under "加载失败" for a failed region list: an answer refused as larger than the
/// client takes says so; any other failure asks to check the network.
QString regionListFailureText(const api::ResponseFailure& failure);

/// Whether the region list must load anew as it opens: it never loaded, or the connection just
/// learnt from the service that a line the list still offers has been withdrawn.
bool regionListNeedsLoad(const NodeStateVariant& list, const vpn::VpnConnectionState& connection);

/// A row of the region list, for the rows' `kind`: the page compares it with
/// `ServerListRowKind.Section` (a section title), `.Header` (a card's header) and `.Line` (a
/// line of an open card).
class ServerListRowKind : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only its values are used")
public:
    enum class Value { Section, Header, Line };
    Q_ENUM(Value)
};

/// The grouped region list as the page's list view shows it, one row per section title, card
/// header and line of an open card, so that only the rows in view are ever made. What a row
/// shows is worked out once per list (flags, subtitles, colours); a change of the choice only
/// tells the view that the marks changed.
class ServerListRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, ///< a ServerListRowKind::Value
        KeyRole, ///< the card's region key ("section/region"), as chooseLine() takes it
        TitleRole, ///< section title, region name or line name
        SubtitleRole, ///< a header's subtitle
        FlagRole, ///< a header's flag image, empty for the neutral tile
        LineIdRole, ///< a line's id; a compact header's one line
        LineColorRole, ///< a line's group colour
        CompactRole, ///< a header of a card with one line
        LastRole, ///< the card's last row (its bottom edge)
        SelectedRole, ///< the line (or a compact header's line) is the chosen one
        CardSelectedRole, ///< one of the card's lines is the chosen one
    };

    explicit ServerListRows(QObject* parent = nullptr) : QAbstractListModel(parent) { }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Lays out the rows of `sections` (kept by the caller for as long as the rows show).
    void reset(const std::vector<ServerSection>* sections);
    /// The chosen line changed: the marks of the rows in view are drawn again.
    void setSelection(bool isAuto, std::optional<QString> lineId);

private:
    struct Row {
        ServerListRowKind::Value kind;
        int section = 0;
        int region = 0;
        int line = 0;
        bool last = false;
    };
    bool selected(const QString& lineId) const { return isLineSelected(m_isAuto, m_lineId, lineId); }

    const std::vector<ServerSection>* m_sections = nullptr;
    std::vector<Row> m_rows;
    /// Per region of a section: flag and subtitle, made once per list.
    std::vector<std::vector<std::pair<QString, QString>>> m_headers;
    bool m_isAuto = true;
    std::optional<QString> m_lineId;
};

/// A choice on the page: automatic selection, or one line of one region.
struct ServerChoice {
    bool isAuto = true;
    std::optional<QString> lineId;
    std::optional<Region> region;
};

/// Writes the choice into the selection providers and the preferences.
QCoro::Task<> _applySelection(QPointer<di::Container> container, ServerChoice choice);

/// The one entry for a choice: reads whether the VPN is connected and whether the choice is
/// unchanged, applies it, and (while `page` still exists) closes the page through `close` and
/// then switches a running connection when the choice changed. The switch is not awaited.
QCoro::Task<> _applyAndMaybeSwitch(QPointer<QObject> page, QPointer<di::Container> container, ServerChoice choice,
                                   std::function<void(ServerSelectResult)> close);

/// What the region list page decides: which view shows, the grouped list with its selection
/// marks and colours, the first load, and the choices.
class ServerListController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Which body the page shows.
    Q_PROPERTY(tavrel::widgets::ListPageView::Value view READ view NOTIFY viewChanged)
    /// True while the region list is initial or loading.
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    /// Sections: {group, title, regions: [{key, countryName, isoCode, compact, subtitle,
    /// lines: [{lineId, name, color}]}]}. Published only when the list itself changes, so a
    /// choice or an unrelated notification leaves the page's rows in place.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    /// The automatic-selection card is selected.
    Q_PROPERTY(bool autoSelected READ autoSelected NOTIFY selectionChanged)
    /// The region keys (as in `sections`) whose card is marked selected, each mapped to true.
    Q_PROPERTY(QVariantMap selectedRegions READ selectedRegions NOTIFY selectionChanged)
    /// The line ids marked selected, each mapped to true.
    Q_PROPERTY(QVariantMap selectedLines READ selectedLines NOTIFY selectionChanged)
    /// The list's rows for the page's list view (ServerListRows).
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    /// The error view's text: why the list could not be loaded.
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    /// Set by the page from the theme; picks the accent.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    /// The colour that marks what is selected.
    Q_PROPERTY(QColor accent READ accent NOTIFY darkChanged)
public:
    using View = widgets::ListPageView::Value;

    explicit ServerListController(QObject* parent = nullptr);

    View view() const;
    bool loading() const;
    QVariantList sections() const;
    bool autoSelected() const { return m_isAuto; }
    QVariantMap selectedRegions() const;
    QVariantMap selectedLines() const;
    QAbstractItemModel* rows() { return &m_rows; }
    QString errorText() const { return m_errorText; }
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QColor accent() const { return commercialAccent(m_dark); }

    /// Loads the list again (refresh action, retry button): nothing while a load runs or for a
    /// further click of the gesture that started one.
    Q_INVOKABLE void refresh();
    /// After the page's first frame: loads only when nothing was ever loaded.
    Q_INVOKABLE void firstFrame();
    /// The automatic card was tapped.
    Q_INVOKABLE void chooseAuto();
    /// A line was tapped in region `regionKey` ("section/region" as given in `sections`).
    Q_INVOKABLE void chooseLine(const QString& regionKey, const QString& lineId);
    /// The page is leaving the screen: a choice that completes later closes nothing.
    Q_INVOKABLE void detach();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);
    /// Reads the state at once, so the first frame shows a list that is already loaded.
    void classBegin() override;
    void componentComplete() override { }

signals:
    void viewChanged();
    void sectionsChanged();
    void selectionChanged();
    void darkChanged();
    /// The page closes itself with `result` (a ServerSelectResult).
    void closeRequested(const QVariant& result);

private:
    void attach();
    void update();
    /// Applies `choice` under the choice gate: the list closes with the first choice, so a
    /// further click of its gesture, or one while it is applied, chooses nothing.
    void choose(ServerChoice choice);

    QPointer<di::Container> m_container;
    di::Subscription m_nodes;
    di::Subscription m_auto;
    di::Subscription m_line;
    std::vector<ServerSection> m_sections;
    ServerListRows m_rows;
    /// The region-list state the sections were last grouped from.
    NodeState m_grouped;
    View m_view = View::Loading;
    QString m_errorText;
    bool m_isAuto = true;
    std::optional<QString> m_selectedLineId;
    bool m_dark = false;
    bool m_firstFrameDone = false;
    /// The list's loads: one at a time, and one for each gesture on the refresh or retry control.
    widgets::ActionGate m_loadGate;
    /// The choices: one at a time, and one for each gesture on the list.
    widgets::ActionGate m_choiceGate;
    /// Stands for the page being on screen; cleared by detach().
    std::unique_ptr<QObject> m_presence = std::make_unique<QObject>();
};

} // namespace tavrel::node

Q_DECLARE_METATYPE(tavrel::node::ServerSelectResult)
