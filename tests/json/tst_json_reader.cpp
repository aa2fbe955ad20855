#include <QTest>

#include "base/json/json_reader.h"

using namespace tavrel::json;

namespace {
struct Node {
    QString host;
    int port = 0;
    double load = 0;
    bool vip = false;
    QStringList tags;
    bool operator==(const Node&) const = default;
    static Node fromJson(const Reader& r)
    {
        return {r.get<QString>("host"), r.get<int>("port", 443), r.get<double>("load"), r.get<bool>("vip"),
                r.get<QStringList>("tags")};
    }
};
struct Line {
    QString name;
    std::vector<Node> nodes;
    std::optional<Node> best;
    static Line fromJson(const Reader& r)
    {
        return {r.get<QString>("name"), r.records("nodes", &Node::fromJson), r.record("best", &Node::fromJson)};
    }
};
} // namespace

class TestJsonReader : public QObject {
    Q_OBJECT
private slots:
    void readsRecordsWithDefaults()
    {
        const auto line = parse(
            R"({"name":"香港","nodes":[{"host":"a","port":8443,"load":1,"tags":["x"]},{"host":"b","port":null}],"best":null})",
            &Line::fromJson);
        QVERIFY(line.has_value());
        QCOMPARE(line->name, QStringLiteral("香港"));
        QCOMPARE(line->nodes.size(), size_t(2));
        QCOMPARE(line->nodes[0], (Node{"a", 8443, 1.0, false, {"x"}}));
        QCOMPARE(line->nodes[1].port, 443); // null takes the default
        QVERIFY(!line->best);
    }

    void wrongShapesFailTheWholeValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("not an object") << "[1]"
                                       << "value: expected object, got array";
        QTest::newRow("string for integer") << R"({"nodes":[{"port":"80"}]})"
                                            << "nodes[0].port: expected integer, got string";
        QTest::newRow("real for integer") << R"({"nodes":[{"port":80.5}]})"
                                          << "nodes[0].port: expected integer, got number";
        QTest::newRow("list item of wrong type") << R"({"nodes":[{"tags":["a",1]}]})"
                                                 << "nodes[0].tags[1]: expected string, got number";
        QTest::newRow("nested record not an object") << R"({"best":"fast"})"
                                                     << "best: expected object, got string";
        QTest::newRow("list not a list") << R"({"nodes":{}})"
                                         << "nodes: expected list, got object";
        QTest::newRow("integer above the 64-bit range") << R"({"nodes":[{"port":18446744073709551615}]})"
                                                        << "nodes[0].port: integer out of range";
    }
    void wrongShapesFailTheWholeValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const auto line = parse(text.toStdString(), &Line::fromJson);
        QVERIFY(!line.has_value());
        QCOMPARE(QString::fromStdString(line.error()), error);
    }

    void badTextIsAnErrorNotACrash()
    {
        QVERIFY(!parse("{\"name\":", &Line::fromJson).has_value());
        QVERIFY(!parse("", &Line::fromJson).has_value());
    }

    // Nesting is refused past the limit (a value thousands of levels deep overflows the stack
    // when copied); brackets inside texts are not nesting.
    void nestingIsLimited_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const auto nested = [](int depth, char open, char close, const QByteArray& inner = {}) {
            return QByteArray(depth, open) + inner + QByteArray(depth, close);
        };
        QTest::newRow("lists at the limit") << nested(kMaxDepth, '[', ']') << true;
        QTest::newRow("lists one past") << nested(kMaxDepth + 1, '[', ']') << false;
        QTest::newRow("twenty thousand, unclosed") << QByteArray(20000, '[') << false;
        QByteArray objects;
        for (int i = 0; i < kMaxDepth + 1; ++i) objects += "{\"a\":";
        QTest::newRow("objects one past") << objects + "1" + QByteArray(kMaxDepth + 1, '}') << false;
        QTest::newRow("brackets in a text") << QByteArray("{\"name\":\"") + QByteArray(20000, '[') + "\\\"{\"}" << true;
        QTest::newRow("siblings are not depth")
            << QByteArray("[") + QByteArray(kMaxDepth, '[').replace("[", "[],") + "1]" << true;
    }
    void nestingIsLimited()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        const std::string_view view(text.constData(), size_t(text.size()));
        QCOMPARE(tryParseText(view).has_value(), accepted);
        if (accepted) {
            QVERIFY(parseText(view).dump().size() > 0);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(JsonTooDeep, parseText(view));
        const auto record = parse(view, &Line::fromJson);
        QVERIFY(!record);
        QCOMPARE(QString::fromStdString(record.error()), QStringLiteral("JSON nested deeper than 256 levels"));
    }
};

QTEST_GUILESS_MAIN(TestJsonReader)
#include "tst_json_reader.moc"
