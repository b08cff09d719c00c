#pragma once
// Software update feeds: an appcast is an RSS document whose items name a
// release by its version (the "sparkle:version" attribute of the item's
// enclosure, or a "sparkle:version" element) and its download address.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct AppcastItem {
    QString title;
    QString version;
    QString url;  // download address; may be empty
};

// Largest feed document read (bytes).
constexpr qint64 kMaxAppcastBytes = 1024 * 1024;

// Items that carry a version, in document order. A document that is not
// well-formed XML gives no items and the parser's message in `error`.
QList<AppcastItem> ParseAppcast(const QByteArray& xml, QString* error = nullptr);

// Compares dotted version texts numerically part by part ("1.10" > "1.9");
// missing parts count as 0, a non-numeric part as 0. Negative, 0, positive.
int CompareVersions(const QString& a, const QString& b);

// The newest item whose version is above `current`, if any.
std::optional<AppcastItem> NewestUpdate(const QList<AppcastItem>& items, const QString& current);
