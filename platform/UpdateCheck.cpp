/*
 * Turns the bytes of an appcast feed into items and picks the newest release above a given
 * version. ParseAppcast walks the document with a streaming reader and hands each item start tag
 * to ReadItem, which consumes that item's children up to its end tag. Items without a version are
 * dropped, and a parse error anywhere discards every item. CompareVersions compares the integer
 * parts that VersionParts produces, and NewestUpdate uses it to keep the greatest version above
 * the current one.
 */
#include "platform/UpdateCheck.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {
constexpr const char* kSparkleNs = "http://www.andymatuschak.org/xml-namespaces/sparkle";

bool IsSparkle(QStringView namespaceUri, QStringView qualifiedName, QStringView localName,
               const char* name) {
    if (localName != QLatin1String(name))
        return false;
    // A name counts as a sparkle name when its namespace resolves to the sparkle URI, or when its
    // qualified name carries the literal "sparkle:" prefix.
    return namespaceUri == QLatin1String(kSparkleNs) ||
           qualifiedName == QLatin1String("sparkle:") + QLatin1String(name);
}

QString SparkleAttribute(const QXmlStreamAttributes& attributes, const char* name) {
    for (const QXmlStreamAttribute& a : attributes)
        if (IsSparkle(a.namespaceUri(), a.qualifiedName(), a.name(), name))
            return a.value().toString().trimmed();
    return QString();
}

// Reads one <item> up to its end tag.
AppcastItem ReadItem(QXmlStreamReader& xml) {
    AppcastItem item;
    QString shortVersion;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        // Only a title with no namespace is taken, so a namespaced title inside the item is
        // skipped.
        if (name == QLatin1String("title") && xml.namespaceUri().isEmpty()) {
            item.title = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == QLatin1String("enclosure")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            item.url = attributes.value(QLatin1String("url")).toString().trimmed();
            // The version attribute fills only a still-empty version; a sparkle:version element
            // overwrites it unconditionally, so the element wins in either order.
            if (item.version.isEmpty())
                item.version = SparkleAttribute(attributes, "version");
            if (shortVersion.isEmpty())
                shortVersion = SparkleAttribute(attributes, "shortVersionString");
            xml.skipCurrentElement();
        } else if (IsSparkle(xml.namespaceUri(), xml.qualifiedName(), name, "version")) {
            item.version = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (IsSparkle(xml.namespaceUri(), xml.qualifiedName(), name, "shortVersionString")) {
            shortVersion = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else {
            xml.skipCurrentElement();
        }
    }
    // A shortVersionString is the fallback: an item with only "2.1" there gets version "2.1".
    if (item.version.isEmpty())
        item.version = shortVersion;
    return item;
}

QList<int> VersionParts(const QString& v) {
    QList<int> parts;
    for (const QString& p : v.split('.')) {
        bool ok = false;
        int n = p.trimmed().toInt(&ok);
        // Non-numeric and negative parts become 0, so "1.x.3" gives [1, 0, 3].
        parts << (ok && n >= 0 ? n : 0);
    }
    return parts;
}
}  // namespace

QList<AppcastItem> ParseAppcast(const QByteArray& data, QString* error) {
    QList<AppcastItem> items;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("item")) {
            AppcastItem item = ReadItem(xml);
            if (!item.version.isEmpty())
                items << item;
        }
    }
    if (xml.hasError()) {
        if (error)
            *error = xml.errorString();
        // Items read before the error are discarded too.
        return {};
    }
    return items;
}

int CompareVersions(const QString& a, const QString& b) {
    const QList<int> x = VersionParts(a);
    const QList<int> y = VersionParts(b);
    // The shorter list is padded with zeros: "2" against "2.0" gives 0, and "1.10" against "1.9"
    // compares 10 with 9 and gives 1.
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        int p = i < x.size() ? x[i] : 0;
        int q = i < y.size() ? y[i] : 0;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

std::optional<AppcastItem> NewestUpdate(const QList<AppcastItem>& items, const QString& current) {
    std::optional<AppcastItem> best;
    for (const AppcastItem& item : items) {
        if (CompareVersions(item.version, current) <= 0)
            continue;
        // Only a strictly greater version replaces the best, so among equal versions the earliest
        // item is kept.
        if (!best || CompareVersions(item.version, best->version) > 0)
            best = item;
    }
    return best;
}
