/*
 * Runs an update check as one asynchronous GET of the configured feed. Check validates the address
 * and starts the request, a progress handler cuts off oversized replies, and Finished turns the
 * outcome into a log entry and a message box. Dismiss posts the update-stop code after every check
 * that ends, fails or cannot start. m_reply holds the single request in flight and is cleared
 * before it is handled, so Checking() turns false. Stop and the destructor disconnect the reply
 * before aborting it, so Finished never runs for a cancelled check.
 */
#include "ui/UpdateAgent.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QUrl>

#include "app/Globals.h"
#include "platform/Log.h"
#include "platform/MainHub.h"
#include "platform/MessageBox.h"
#include "platform/UpdateCheck.h"

namespace {
const QString kBoxTitle = QStringLiteral("Software Update");

void ShowResult(QMessageBox::Icon icon, const QString& text) {
    ShowMessageBox(icon, kBoxTitle, text, QMessageBox::Ok, QMessageBox::Ok);
}
}  // namespace

UpdateAgent::UpdateAgent(QObject* parent) : QObject(parent) {}

UpdateAgent::~UpdateAgent() {
    // Disconnecting first keeps the finished signal that abort emits from reaching Finished on an
    // object being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QString UpdateAgent::FeedUrl() const {
    // A null override means none was set. An override set to an empty string is still used, and it
    // makes Check give up.
    if (!m_feedOverride.isNull())
        return m_feedOverride;
    if (!app::settings)
        return QString();
    return app::settings->value(QStringLiteral("Application/UpdateFeed")).toString().trimmed();
}

void UpdateAgent::Check() {
    if (!m_started) {
        SystemLog(QtInfoMsg, "The WinSparkle software update agent is starting");
        SystemLog(QtDebugMsg,
                  "Update agent: company %1, application %2, version %3, automatic checks off",
                  QStringLiteral("Tarrowby"), app::productName, app::productVersion);
        m_started = true;
    }
    SystemLog(QtInfoMsg, "The WinSparkle agent is checking for software updates");
    // A second check while one is running only logs and returns, without dismissing, so the
    // running check still ends with its own Dismiss.
    if (m_reply) {
        SystemLog(QtInfoMsg, "A software update check is already running");
        return;
    }
    const QString feed = FeedUrl();
    if (feed.isEmpty()) {
        SystemLog(QtWarningMsg, "No software update feed is configured (Application/UpdateFeed)");
        Dismiss();
        return;
    }
    // StrictMode rejects addresses with invalid characters instead of repairing them, and only
    // http and https are fetched.
    const QUrl url(feed, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
        SystemLog(QtWarningMsg, "Invalid software update feed: %1", feed);
        Dismiss();
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    // This policy follows redirects except one from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("%1/%2").arg(app::productName, app::productVersion));
    m_tooLarge = false;
    m_reply = m_network->get(request);
    // Aborting makes the reply finish with an error. m_tooLarge is set first, which lets Finished
    // report the size instead of that error and prevents a second abort while progress keeps
    // arriving.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received <= kMaxAppcastBytes || !m_reply || m_tooLarge)
            return;
        m_tooLarge = true;
        m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateAgent::Finished);
}

void UpdateAgent::Finished() {
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    // Deleted later because Finished runs from the reply's own finished signal.
    reply->deleteLater();
    if (m_tooLarge) {
        SystemLog(QtWarningMsg, "Software update check failed: the feed is larger than %1 bytes",
                  kMaxAppcastBytes);
        ShowResult(QMessageBox::Warning, "The update information could not be retrieved.");
        Dismiss();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        SystemLog(QtWarningMsg, "Software update check failed: %1", reply->errorString());
        ShowResult(QMessageBox::Warning, QStringLiteral("The update information could not be "
                                                        "retrieved.\n\n%1")
                                             .arg(reply->errorString()));
        Dismiss();
        return;
    }
    Report(reply->read(kMaxAppcastBytes + 1));
    Dismiss();
}

void UpdateAgent::Report(const QByteArray& body) {
    QString error;
    const QList<AppcastItem> items = ParseAppcast(body, &error);
    if (!error.isEmpty()) {
        SystemLog(QtWarningMsg, "Invalid software update feed: %1", error);
        ShowResult(QMessageBox::Warning, "The update information could not be read.");
        return;
    }
    const std::optional<AppcastItem> update = NewestUpdate(items, app::productVersion);
    if (!update) {
        SystemLog(QtInfoMsg, "No software update is available");
        ShowResult(QMessageBox::Information,
                   QStringLiteral("%1 %2 is the newest version available.")
                       .arg(app::productName, app::productVersion));
        return;
    }
    SystemLog(QtInfoMsg, "Software update %1 is available", update->version);
    QString text = QStringLiteral("%1 %2 is available (this is version %3).")
                       .arg(app::productName, update->version, app::productVersion);
    if (!update->url.isEmpty())
        text += QStringLiteral("\n\nDownload: %1").arg(update->url);
    ShowResult(QMessageBox::Information, text);
}

void UpdateAgent::Dismiss() {
    PostMainWindow(code::UpdateStop);
}

void UpdateAgent::Stop() {
    // Clearing m_started makes the next Check log the start again.
    if (!m_started)
        return;
    SystemLog(QtInfoMsg, "The WinSparkle software update agent is stopping");
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_started = false;
}
